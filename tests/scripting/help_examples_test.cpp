// The Trigger example in the help of the Command suite schedules what the
// help says it does.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "exec/CronBitset.h"
#include "scripting/PropertyTables.h"

namespace {

std::string TriggerSetUsage() {
  // The table ends with a row whose name is null. A property can have several rows, so the first
  // operation code is compared too, to get the row about setting.
  for (const property_info* Row = g_CommandScriptingPropertyList; Row->name; ++Row)
    if (strcmp(Row->name, "Trigger") == 0 && Row->commands[0] == B_SET_PROPERTY)
      return Row->usage;
  // An empty text makes the first assertion of the test fail, so a missing row is reported there.
  return "";
}

TEST(HelpExamples, TriggerExampleRunsEveryDayAtThree) {
  std::string Usage = TriggerSetUsage();
  ASSERT_NE(Usage.find("day of week, month, day of month, hour, minute"), std::string::npos)
      << Usage;
  size_t Start = Usage.find("every day at 3:00: ");
  ASSERT_NE(Start, std::string::npos) << Usage;
  // The search goes on from the phrase just found, so an earlier quoted value in the help can't be
  // picked up by mistake.
  Start = Usage.find(" to \"", Start);
  ASSERT_NE(Start, std::string::npos) << Usage;
  // Skips the five characters of the search text, which leaves Start on the first character inside
  // the quotes.
  Start += 5;
  std::string Example = Usage.substr(Start, Usage.find('"', Start) - Start);

  CronBitset Bits;
  // FromString returns nullptr when it succeeds.
  ASSERT_EQ(Bits.FromString(Example.c_str()), nullptr) << Example;
  // The values follow struct tm, where months count from 0: 2 is March and 10 is November. The
  // last row, 0:03, would match if hour and minute were swapped.
  const struct {
    int WeekDay, Month, Day, Hour, Minute;
    bool Matches;
  } Cases[] = {
      {0, 2, 1, 3, 0, true},    // Sunday, 1 March, 3:00
      {3, 10, 17, 3, 0, true},  // a Wednesday in November
      {0, 2, 1, 3, 1, false},
      {0, 2, 1, 4, 0, false},
      {0, 2, 1, 0, 3, false},
  };
  for (const auto& Case : Cases) {
    tm Time{};
    Time.tm_wday = Case.WeekDay;
    Time.tm_mon = Case.Month;
    Time.tm_mday = Case.Day;
    Time.tm_hour = Case.Hour;
    Time.tm_min = Case.Minute;
    EXPECT_EQ(Bits.TimeMatches(&Time), Case.Matches)
        << Example << " at " << Case.Hour << ":" << Case.Minute << " on day " << Case.WeekDay;
  }
}

}  // namespace
