/*
 * Checks how cron triggers are parsed, printed and matched against a local time. A trigger has
 * five fields in the order day of week, month, day of month, hour, minute. FromString returns null
 * on success or a pointer to where it stopped, and the printed text then shows which values are
 * set, so most checks go from text to set and back to text. CronElementSet is one such field and
 * is also tested directly, for ranges and name tables that the five fixed fields don't have. The
 * tests share no state.
 */
#include "exec/CronBitset.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

std::string Print(const CronBitset& Bits) {
  char Buffer[256];
  // A fatal ASSERT needs a function returning void, so a failed print is recorded here and the
  // caller's comparison still runs.
  EXPECT_TRUE(Bits.ToString(Buffer, sizeof Buffer));
  return Buffer;
}

// A local time from its parts (tm_wday given, as the matcher reads it).
tm MakeTime(int WeekDay, int Month, int Day, int Hour, int Minute) {
  tm Time{};
  Time.tm_wday = WeekDay;
  // tm_mon counts from 0, so January is 0, while triggers count months from 1.
  Time.tm_mon = Month - 1;
  Time.tm_mday = Day;
  Time.tm_hour = Hour;
  Time.tm_min = Minute;
  Time.tm_year = 126;
  return Time;
}

// Printed is the normalised form: full names, ascending values, two digits for hours and minutes,
// and a hyphen for runs of three or more. "Jun,Jul,Mar,May" sets 3, 5, 6 and 7 and prints as
// "March,May-July".
struct RoundTrip {
  const char* Trigger;
  const char* Printed;
};

TEST(CronBitsetTest, ParsesAndPrintsBack) {
  const RoundTrip Cases[] = {
      {"* 1 6 2 0", "* January 6 02 00"},
      {"Mon-Fri * * 23 30", "Monday-Friday * * 23 30"},
      {"mon-fri * * 23 30", "Monday-Friday * * 23 30"},
      {"* * * 12-16 0,15,30,45", "* * * 12-16 00,15,30,45"},
      {"Fri * 1-7 0 0", "Friday * 1-7 00 00"},
      {"* * * * 00,15,30,45", "* * * * 00,15,30,45"},
      {"Sat,Sun * * 9 0", "Sunday,Saturday * * 09 00"},
      {"* * * * *", "* * * * *"},
      {"  *   1 6 2 0", "* January 6 02 00"},
      {"* Jun,Jul,Mar,May * * *", "* March,May-July * * *"},
      {"Wed,wednes,WEDNESDAY * * * *", "Wednesday * * * *"},
      // Items need no separator; a run of two prints as a pair.
      {"Mon5 * * * *", "Monday,Friday * * * *"},
      {"MonFri * * * *", "Monday,Friday * * * *"},
      {"MonTue * * * *", "Monday,Tuesday * * * *"},
      // The previous value survives a comma; a lone hyphen adds one value.
      {"* * 1,-5 * *", "* * 1-5 * *"},
      {"* * -5 * *", "* * 5 * *"},
      {"* * 3- * *", "* * 3 * *"},
      // Ranges never wrap: a backwards one keeps its two ends.
      {"* * 5-3 * *", "* * 3,5 * *"},
      {"* * 3-* * *", "* * * * *"},
      {"* * *-3 * *", "* * * * *"},
      {"* * +07 * *", "* * 7 * *"},
      {"? * * * *", "? * * * *"},
      {"* * * 0-5,7,9-11 *", "* * * 00-05,07,09-11 *"},
      {"* * * * * anything", "* * * * *"},
  };
  for (const RoundTrip& Case : Cases) {
    CronBitset Bits;
    EXPECT_EQ(Bits.FromString(Case.Trigger), nullptr) << Case.Trigger;
    EXPECT_EQ(Print(Bits), Case.Printed) << Case.Trigger;
  }
}

struct Failure {
  const char* Trigger;
  // Counted from the start of the trigger to the item that could not be read. In "* * * * 5x" the
  // 5 is accepted and the x at 9 fails as a new item; in "* * *" it is the terminating NUL at 5.
  int FailOffset;
};

TEST(CronBitsetTest, ReportsWhereParsingFailed) {
  const Failure Cases[] = {
      {"Mo * * * *", 0},           // two letters name nothing
      {"* * * * 60", 8},           // minute out of range
      {"* * * 24 0", 6},           // hour
      {"* * 0 0 0", 4},            // day of month
      {"* * 32 0 0", 4},
      {"* 13 1 0 0", 2},           // month
      {"7 * * * *", 0},            // day of week: Sunday is only 0
      {"* * *", 5},                // too few fields: fails at the end
      {"   ", 3},
      {"", 0},
      {"* * * * 5x", 9},
      {"Wednesdays * * * *", 9},   // the "s" is read as a further item
      {"* * 99999999999999999999 * *", 4},
      {"* * +-5 * *", 4},
      {"Backup Job", 0},
  };
  for (const Failure& Case : Cases) {
    CronBitset Bits;
    // The pointers themselves are compared: the result points into the caller's own text, so a
    // caller can work out the position.
    EXPECT_EQ(Bits.FromString(Case.Trigger), Case.Trigger + Case.FailOffset) << Case.Trigger;
  }
}

TEST(CronBitsetTest, NullBufferSucceedsAndTouchesNothing) {
  CronBitset Bits;
  ASSERT_EQ(Bits.FromString("* * * * 5"), nullptr);
  // This null result looks the same as a successful parse, but the set still holds its earlier
  // contents.
  EXPECT_EQ(Bits.FromString(nullptr), nullptr);
  EXPECT_EQ(Print(Bits), "* * * * 05");
}

TEST(CronBitsetTest, FailedParseKeepsEarlierFieldsAndLaterOldContents) {
  CronBitset Bits;
  ASSERT_EQ(Bits.FromString("Mon 2 3 4 5"), nullptr);
  const char* Text = "Tue 6 1,2,99 4 5";
  EXPECT_EQ(Bits.FromString(Text), Text + 10);
  // Parsing stops at the 99, which begins at index 10. Its field had already been emptied, so the
  // old 3 is gone while 1 and 2 remain. After a failure the set is a mixture and no longer the old
  // trigger.
  EXPECT_EQ(Print(Bits), "Tuesday June 1,2 04 05");
}

struct MatchCase {
  const char* Trigger;
  tm Time;
  bool Matches;
};

// Because both day fields must agree, "Fri * 1-7 0 0" means midnight on the first Friday of a
// month: Friday the 6th matches, Friday the 13th does not.
TEST(CronBitsetTest, MatchesOnlyWhenAllFiveFieldsAgree) {
  const tm NewYearsEve = MakeTime(0, 12, 31, 23, 59);  // a Sunday
  const MatchCase Cases[] = {
      {"Sun Dec 31 23 59", NewYearsEve, true},
      {"0 12 31 23 59", NewYearsEve, true},
      {"* * * * *", NewYearsEve, true},
      {"Mon Dec 31 23 59", NewYearsEve, false},  // day of week and day of month both count
      {"Sun Nov 31 23 59", NewYearsEve, false},
      {"Sun Dec 30 23 59", NewYearsEve, false},
      {"Sun Dec 31 22 59", NewYearsEve, false},
      {"Sun Dec 31 23 58", NewYearsEve, false},
      {"? * * * *", NewYearsEve, false},
      {"Fri * 1-7 0 0", MakeTime(5, 3, 6, 0, 0), true},
      {"Fri * 1-7 0 0", MakeTime(5, 3, 13, 0, 0), false},
      {"* 1 6 2 0", MakeTime(3, 1, 6, 2, 0), true},
      {"* 1 6 2 0", MakeTime(3, 1, 6, 2, 1), false},
  };
  for (const MatchCase& Case : Cases) {
    CronBitset Bits;
    ASSERT_EQ(Bits.FromString(Case.Trigger), nullptr) << Case.Trigger;
    EXPECT_EQ(Bits.TimeMatches(&Case.Time), Case.Matches) << Case.Trigger;
  }
}

// A field with no value set matches no time, so a set that was not parsed can't cause a run.
TEST(CronBitsetTest, FreshSetMatchesNothingAndPrintsQuestionMarks) {
  CronBitset Bits;
  tm Time = MakeTime(1, 1, 1, 0, 0);
  EXPECT_FALSE(Bits.TimeMatches(&Time));
  EXPECT_EQ(Print(Bits), "? ? ? ? ?");
}

TEST(CronBitsetTest, CopyIsIndependentOfTheOriginal) {
  CronBitset Original;
  ASSERT_EQ(Original.FromString("Mon * * 1 2"), nullptr);
  CronBitset Copy(Original);
  CronBitset Assigned;
  Assigned = Original;
  // The original is changed after both copies were made; storage shared with either copy would
  // show Tuesday there.
  ASSERT_EQ(Original.FromString("Tue * * 3 4"), nullptr);
  EXPECT_EQ(Print(Copy), "Monday * * 01 02");
  EXPECT_EQ(Print(Assigned), "Monday * * 01 02");
}

TEST(CronBitsetTest, ElementAccessForwardsAndIgnoresBadElements) {
  CronBitset Bits;
  Bits.SetAll(CronBitset::CET_MONTH, true);
  Bits.SetValue(CronBitset::CET_HOUR, 7, true);
  Bits.SetValue(CronBitset::CET_HOUR, 24, true);  // out of range: ignored
  EXPECT_TRUE(Bits.GetAllSet(CronBitset::CET_MONTH));
  EXPECT_TRUE(Bits.GetValue(CronBitset::CET_HOUR, 7));
  EXPECT_FALSE(Bits.GetValue(CronBitset::CET_HOUR, 24));
  EXPECT_FALSE(Bits.GetAllSet(CronBitset::CET_HOUR));

  // The valid elements are 0 to 4, so 5 and -1 are the nearest values outside on either side.
  auto Bad = static_cast<CronBitset::CronElementTypeEnum>(5);
  auto Negative = static_cast<CronBitset::CronElementTypeEnum>(-1);
  Bits.SetAll(Bad, true);
  Bits.SetValue(Negative, 1, true);
  EXPECT_FALSE(Bits.GetAllSet(Bad));
  EXPECT_FALSE(Bits.GetValue(Negative, 1));
  // The ignored calls must not spill into a neighbouring field, so the whole set is printed: only
  // the month and hour 7 appear.
  EXPECT_EQ(Print(Bits), "? * ? 07 ?");
}

TEST(CronElementSetTest, RangeLimitsAndEmptyField) {
  CronElementSet Backwards(5, 2, nullptr, false);
  EXPECT_EQ(Backwards.GetSize(), 0);
  // With no values there is none missing, so the field counts as fully set. It still prints "?"
  // instead of "*", so the printer has to tell this case apart.
  EXPECT_TRUE(Backwards.GetAllSet());
  char Buffer[8];
  EXPECT_TRUE(Backwards.ToString(Buffer, sizeof Buffer));
  EXPECT_STREQ(Buffer, "?");

  CronElementSet Wide(0, 63, nullptr, false);
  EXPECT_EQ(Wide.GetHighestValue(), 63);
  // For a single field the result points at the first unread character; a NUL there means that the
  // whole text was used.
  EXPECT_EQ(*Wide.FromString("62-63"), 0);
  EXPECT_TRUE(Wide.GetValue(63));
  EXPECT_FALSE(Wide.GetValue(64));
  EXPECT_FALSE(Wide.GetValue(-1));
}

TEST(CronElementSetTest, ValueWithoutNameFallsBackToNumber) {
  const char* Names[3] = {"Zero", nullptr, "Two"};
  CronElementSet Set(0, 2, Names, false);
  // Three letters are enough for a name, so "zer" gives 0. Value 1 has no name and can be given
  // only as a number.
  EXPECT_EQ(*Set.FromString("zer,1,two"), 0);
  char Buffer[32];
  EXPECT_TRUE(Set.ToString(Buffer, sizeof Buffer));
  EXPECT_STREQ(Buffer, "*");
  Set.SetValue(2, false);
  EXPECT_TRUE(Set.ToString(Buffer, sizeof Buffer));
  EXPECT_STREQ(Buffer, "Zero,1");
}

TEST(CronBitsetTest, PrintingFailsWhenTheBufferIsTooSmall) {
  CronBitset Bits;
  ASSERT_EQ(Bits.FromString("Mon-Fri * * 23 30"), nullptr);
  const std::string Full = "Monday-Friday * * 23 30";
  char Buffer[64];
  // Size counts the terminating NUL. The text has 23 characters, so sizes from -1 to 23 fail and
  // 24 is the first that works.
  for (int Size = -1; Size <= (int)Full.size(); Size++)
    EXPECT_FALSE(Bits.ToString(Buffer, Size)) << Size;
  EXPECT_TRUE(Bits.ToString(Buffer, (int)Full.size() + 1));
  EXPECT_EQ(Buffer, Full);

  CronElementSet Hour(0, 23, nullptr, true);
  Hour.SetValue(5, true);
  // The last constructor argument asks for two digits, so 5 prints as "05" and needs 3 bytes with
  // its NUL.
  EXPECT_FALSE(Hour.ValueToString(Buffer, 2, 5));
  EXPECT_TRUE(Hour.ValueToString(Buffer, 3, 5));
  EXPECT_STREQ(Buffer, "05");
}

}  // namespace
