#include "util/LocalTimeCache.h"

#include <gtest/gtest.h>

#include "support/TimeZone.h"

namespace {

std::string Text(const tm& Time) {
  char Buffer[96];
  snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d off %ld",
           Time.tm_year + 1900, Time.tm_mon + 1, Time.tm_mday, Time.tm_hour, Time.tm_min,
           Time.tm_sec, Time.tm_wday, Time.tm_yday, Time.tm_isdst, Time.tm_gmtoff);
  return Buffer;
}

std::string Expected(time_t Instant) {
  tm Time{};
  localtime_r(&Instant, &Time);
  return Text(Time);
}

// Every reading agrees with localtime_r, second by second in steps that
// land on every second of a minute, across changes of offset: daylight
// saving time starting and ending, zones of whole and of odd minutes, a
// zone of odd seconds, and the clock set back.
TEST(LocalTimeCache, AgreesWithLocaltimeAcrossOffsetChanges) {
  struct Case {
    const char* Zone;
    time_t Around;  // an instant where the offset changes
  };
  const Case Cases[] = {
      {"Europe/Berlin", 1774746000},       // 2026-03-29 01:00 UTC: summer time starts
      {"Europe/Berlin", 1792890000},       // 2026-10-25 01:00 UTC: it ends
      {"America/St_Johns", 1772947800},    // 2026-03-08, in a zone of -3:30
      {"Asia/Kathmandu", 504901800},       // 1986-01-01: +5:30 to +5:45
      {"Europe/Amsterdam", -1025745572},   // 1937-07-01: +1:19:32 to +1:20, at second 28
      {"Europe/Amsterdam", -1029190772},   // 1937-05-22: +0:19:32 to +1:19:32
      {"UTC", 1774746000},
  };
  for (const Case& Each : Cases) {
    ScopedTimeZone Zone(Each.Zone);
    LocalTimeCache Cache;
    for (time_t At = Each.Around - 300; At < Each.Around + 300; At += 7)
      ASSERT_EQ(Text(Cache.LocalTimeOf(At)), Expected(At)) << Each.Zone << " at " << At;
    for (time_t At : {Each.Around + 30, Each.Around - 3600, Each.Around - 3599, Each.Around + 1})
      ASSERT_EQ(Text(Cache.LocalTimeOf(At)), Expected(At)) << Each.Zone << " set back to " << At;
  }
}

// A change of zone within a minute is read at once.
TEST(LocalTimeCache, ReadsAgainWhenTheZoneChanges) {
  LocalTimeCache Cache;
  const time_t At = 1774746000 + 600;
  for (const char* Zone : {"Europe/Berlin", "Asia/Tokyo", "America/New_York", "Europe/Berlin"}) {
    ScopedTimeZone Scoped(Zone);
    EXPECT_EQ(Text(Cache.LocalTimeOf(At)), Expected(At)) << Zone;
    EXPECT_EQ(Text(Cache.LocalTimeOf(At + 1)), Expected(At + 1)) << Zone;
  }
}

}  // namespace
