/*
 * Checks the search for the next minute a cron trigger matches, mostly across daylight-saving
 * changes. Triggers and local times are given as text, turned into a CronBitset and an instant,
 * and the answers go back to text with the zone's abbreviation. A second check runs the same
 * search against a plain minute-by-minute poll and wants identical instants. The conversions
 * depend on the process's current zone, so a ScopedTimeZone must be in place before a local time
 * is converted either way.
 */
#include "exec/CronNextStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TimeZone.h"

namespace {

// "2024-03-30 12:00" in the local zone (an unambiguous local time).
time_t LocalInstant(const char* Text) {
  // Zeroed because the format sets no seconds, which mktime would otherwise read uninitialised.
  tm Local{};
  EXPECT_NE(strptime(Text, "%Y-%m-%d %H:%M", &Local), nullptr) << Text;
  // -1 lets mktime work out whether daylight saving applies. Left at 0, "2024-06-01 10:15" in
  // Berlin would be read as standard time and come out as 11:15 CEST.
  Local.tm_isdst = -1;
  return mktime(&Local);
}

std::string LocalText(time_t Instant) {
  tm Local;
  localtime_r(&Instant, &Local);
  char Buffer[64];
  // %Z is what tells the two 02:30 of 2024-10-27 in Berlin apart, CEST and then CET.
  strftime(Buffer, sizeof Buffer, "%Y-%m-%d %H:%M %Z", &Local);
  return Buffer;
}

CronBitset Parse(const char* Trigger) {
  CronBitset Bits;
  // FromString returns null on success, so a non-null result fails the test.
  EXPECT_EQ(Bits.FromString(Trigger), nullptr) << Trigger;
  return Bits;
}

// Feeds each start back in as the next After, so a result that was not strictly later would repeat
// in the list. The list is shorter than Count when NextCronStart finds no further start.
std::vector<std::string> Starts(const char* Trigger, time_t After, size_t Count) {
  CronBitset Bits = Parse(Trigger);
  std::vector<std::string> Texts;
  time_t Start = 0;
  while (Texts.size() < Count && NextCronStart(Bits, After, &Start)) {
    Texts.push_back(LocalText(Start));
    After = Start;
  }
  return Texts;
}

// Trigger fields run weekday, month, day of month, hour, minute, and all must match: "Fri * 13 9
// 0" is 09:00 on a Friday the 13th.
struct StartCase {
  const char* Zone;
  const char* Trigger;
  const char* After;
  std::vector<std::string> Expected;
};

TEST(CronNextStartTest, ListsTheMinutesThePollStartsIn) {
  const StartCase Cases[] = {
      // 02:30 does not exist on the day clocks go forward...
      {"Europe/Berlin", "* * * 2 30", "2024-03-30 12:00",
       {"2024-04-01 02:30 CEST", "2024-04-02 02:30 CEST"}},
      // ...and happens twice on the day they go back.
      {"Europe/Berlin", "* * * 2 30", "2024-10-26 12:00",
       {"2024-10-27 02:30 CEST", "2024-10-27 02:30 CET", "2024-10-28 02:30 CET"}},
      {"Europe/Berlin", "* * * 1-3 59", "2024-03-31 00:00",
       {"2024-03-31 01:59 CET", "2024-03-31 03:59 CEST", "2024-04-01 01:59 CEST"}},
      {"America/New_York", "* * * 2 30", "2024-03-09 12:00",
       {"2024-03-11 02:30 EDT"}},
      {"America/New_York", "* * * 1 30", "2024-11-02 12:00",
       {"2024-11-03 01:30 EDT", "2024-11-03 01:30 EST", "2024-11-04 01:30 EST"}},
      // A crontab line pasted as is: every minute of the Sundays of March.
      {"Europe/Berlin", "0 3 * * *", "2025-01-10 12:00",
       {"2025-03-02 00:00 CET", "2025-03-02 00:01 CET"}},
      {"Europe/Berlin", "Fri * 13 9 0", "2024-01-01 00:00",
       {"2024-09-13 09:00 CEST", "2024-12-13 09:00 CET"}},
      {"Europe/Berlin", "* 2 29 12 0", "2025-01-01 00:00", {"2028-02-29 12:00 CET"}},
      // Clocks that go forward at midnight, inside a run of days left in one jump.
      {"America/Sao_Paulo", "* 11 4,6 * 0", "2018-11-01 12:00",
       {"2018-11-04 01:00 -02", "2018-11-04 02:00 -02"}},
      {"America/Sao_Paulo", "* 11 4 0 30", "2018-11-01 12:00", {"2019-11-04 00:30 -03"}},
      {"UTC", "* * * * *", "2025-12-31 23:58", {"2025-12-31 23:59 UTC", "2026-01-01 00:00 UTC"}},
      // Never (one start asked for): a day that does not exist, an empty field.
      {"Europe/Berlin", "* 2 30 * *", "2024-01-01 00:00", {}},
      {"Europe/Berlin", "? * * * *", "2024-01-01 00:00", {}},
  };
  for (const StartCase& Case : Cases) {
    ScopedTimeZone Zone(Case.Zone);
    // At least one start is requested, since a Count of 0 would end the loop in Starts before
    // NextCronStart was called and an empty expectation would pass untested.
    EXPECT_EQ(Starts(Case.Trigger, LocalInstant(Case.After), std::max<size_t>(Case.Expected.size(), 1)),
              Case.Expected)
        << Case.Zone << " " << Case.Trigger;
  }
}

TEST(CronNextStartTest, StartsStrictlyAfterTheGivenInstantOnWholeMinutes) {
  ScopedTimeZone Zone("UTC");
  CronBitset Bits = Parse("* * * * 0,30");
  time_t Start = 0;
  ASSERT_TRUE(NextCronStart(Bits, LocalInstant("2025-05-05 10:30"), &Start));
  EXPECT_EQ(LocalText(Start), "2025-05-05 11:00 UTC");
  // One second earlier, 10:29:59, makes 10:30 itself the next start.
  ASSERT_TRUE(NextCronStart(Bits, LocalInstant("2025-05-05 10:30") - 1, &Start));
  EXPECT_EQ(LocalText(Start), "2025-05-05 10:30 UTC");
}

// The poll's rule applied minute by minute: what the skipping walk must
// agree with, around every kind of clock change.
std::vector<time_t> PollStarts(const CronBitset& Bits, time_t From, time_t To) {
  std::vector<time_t> Started;
  // All zero means a minute in 1900, which equals none in the window, so the first match is never
  // taken for a repeat.
  tm LastStart{};
  // Steps through real instants, so a skipped local hour is never visited and a repeated one is
  // visited twice.
  for (time_t Instant = From; Instant <= To; Instant += 60) {
    tm Local;
    localtime_r(&Instant, &Local);
    if (!SameLocalMinute(Local, LastStart) && Bits.TimeMatches(&Local)) {
      Started.push_back(Instant);
      LastStart = Local;
    }
  }
  return Started;
}

std::vector<time_t> WalkStarts(const CronBitset& Bits, time_t From, time_t To) {
  std::vector<time_t> Started;
  time_t Start = 0;
  // From - 1 lets a start at From itself count, as the poll's first step does; "* * * 0 0" matches
  // there.
  for (time_t After = From - 1; NextCronStart(Bits, After, &Start) && Start <= To; After = Start)
    Started.push_back(Start);
  return Started;
}

TEST(CronNextStartTest, AgreesWithThePollAroundClockChanges) {
  struct Window {
    const char* Zone;
    const char* From;
  };
  // Lord Howe Island moves its clocks by half an hour.
  const Window Windows[] = {
      {"Europe/Berlin", "2024-03-30 00:00"},    {"Europe/Berlin", "2024-10-26 00:00"},
      {"America/New_York", "2024-03-09 00:00"}, {"America/New_York", "2024-11-02 00:00"},
      {"Australia/Lord_Howe", "2024-04-06 00:00"}, {"Australia/Lord_Howe", "2024-10-05 00:00"},
  };
  const char* Triggers[] = {"* * * * *",         "* * * 2 30",       "* * * 1-3 0,15,30,45",
                            "Sun * * 0-4 59",    "* * * 2 *",        "* * * 0 0",
                            "Sat,Sun * * 1,2 1"};
  for (const Window& Each : Windows) {
    ScopedTimeZone Zone(Each.Zone);
    time_t From = LocalInstant(Each.From);
    // 72 real hours from the midnight before the change, enough to run well past it on both sides.
    time_t To = From + 3 * 86400;
    for (const char* Trigger : Triggers) {
      CronBitset Bits = Parse(Trigger);
      EXPECT_EQ(WalkStarts(Bits, From, To), PollStarts(Bits, From, To))
          << Each.Zone << " from " << Each.From << ": " << Trigger;
    }
  }
}

TEST(CronNextStartTest, ACommandCountsTheCurrentMinuteUntilItStartedInIt) {
  ScopedTimeZone Zone("Europe/Berlin");
  CronBitset Bits = Parse("* * * * *");
  // Twenty seconds into the minute, so 10:15:00 already lies in the past when it is expected as
  // the answer.
  time_t Now = LocalInstant("2024-06-01 10:15") + 20;
  tm NowLocal;
  localtime_r(&Now, &NowLocal);
  tm Earlier = NowLocal;
  Earlier.tm_min = 14;
  time_t Start = 0;

  ASSERT_TRUE(NextCommandStart(Bits, Earlier, Now, &Start));
  EXPECT_EQ(LocalText(Start), "2024-06-01 10:15 CEST");
  ASSERT_TRUE(NextCommandStart(Bits, NowLocal, Now, &Start));
  EXPECT_EQ(LocalText(Start), "2024-06-01 10:16 CEST");

  // In the repeated hour the same clock minute under the other flag starts
  // again.
  CronBitset HalfPast = Parse("* * * 2 30");
  time_t FirstHalfPast = 0;
  ASSERT_TRUE(NextCronStart(HalfPast, LocalInstant("2024-10-27 00:00"), &FirstHalfPast));
  tm FirstLocal;
  localtime_r(&FirstHalfPast, &FirstLocal);
  // An hour and 20 seconds on, the clock reads 02:30:20 CET. The last start was in 02:30 CEST, so
  // the current minute still counts.
  ASSERT_TRUE(NextCommandStart(HalfPast, FirstLocal, FirstHalfPast + 3600 + 20, &Start));
  EXPECT_EQ(LocalText(Start), "2024-10-27 02:30 CET");
  // Here the current minute is the one already started in, so the answer is the later 02:30, an
  // hour ahead.
  ASSERT_TRUE(NextCommandStart(HalfPast, FirstLocal, FirstHalfPast + 20, &Start));
  EXPECT_EQ(LocalText(Start), "2024-10-27 02:30 CET");
}

}  // namespace
