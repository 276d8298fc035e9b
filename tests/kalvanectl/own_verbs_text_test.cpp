// What kalvanectl's own verbs print for people: Triggers in words, the
// signs of crontab's order, times from now, tables, and the verbs' words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvanectl/Table.h"
#include "kalvanectl/TimeText.h"
#include "kalvanectl/TriggerWords.h"
#include "kalvanectl/VerbArguments.h"

namespace {

// Checks the helpers that turn Triggers, times, tables and typed words into text or parsed values,
// each against a table of exact strings. The tests share no state, and what depends on the
// surroundings is passed in: the present time, whether a Command exists, whether a text is a valid
// time. A change of wording in a helper has to be matched here letter by letter.
TEST(OwnVerbsText, TriggersInWords) {
  struct Case {
    const char* kind;
    const char* text;  // a time as the application prints it back
    // Matters for the kind "command", where false adds the warning that the name is no Command's.
    // The other kinds pass false and get no warning.
    bool exists;
    const char* words;
  };
  // The fields run weekday, month, day, hour, minute, so "* January 6 02 00" is 02:00 on 6
  // January. Listed hours and minutes are combined into clock times: 09,17 with 00,30 gives four.
  // A range of hours is put in words instead.
  const Case cases[] = {
      // Times as the application prints them back after reading them.
      {"cron", "* January 6 02 00", false, "02:00, on 6 January"},
      {"cron", "Monday-Friday * * 23 30", false, "23:30, Monday to Friday"},
      {"cron", "* * * 12-16 00,15,30,45", false, "at :00, :15, :30 and :45 past hours 12 to 16"},
      {"cron", "Friday * 1-7 00 00", false, "00:00, Friday, on days 1 to 7 of the month"},
      {"cron", "* * * * 00,15,30,45", false, "every hour at :00, :15, :30 and :45"},
      {"cron", "Sunday,Saturday * * 09 00", false, "09:00, Sunday and Saturday"},
      {"cron", "* * * * *", false, "every minute"},
      {"cron", "* * * 03 00", false, "03:00, every day"},
      {"cron", "* * * 09,17 00,30", false, "09:00, 09:30, 17:00 and 17:30, every day"},
      {"cron", "Sunday March * * *", false, "every minute, Sunday, in March"},
      {"cron", "* * 1 08 *", false, "every minute of hour 08, on day 1 of the month"},
      {"cron", "* ? * * *", false, "a field allows no value: never runs"},
      {"launch", "@Launch", false, "at launch"},
      {"manual", "", false, "only when asked"},
      {"command", "Listing", true, "after Listing succeeds"},
      {"command", "Lisitng", false, "after Lisitng succeeds; names no Command: never runs"},
  };
  for (const Case& c : cases) EXPECT_EQ(TriggerInWords(c.kind, c.text, c.exists), c.words) << c.text;
}

TEST(OwnVerbsText, CrontabOrderIsRecognised) {
  struct Case {
    const char* text;
    // Whether the text is a time as it stands, and whether it is one with its fields reversed. The
    // caller supplies both answers. They do not settle the matter alone: "0 3 * * *" and "* * * 3
    // 0" both have true twice, yet only the first is taken for crontab's order.
    bool textIsTime, reversedIsTime;
    bool crontab;
  };
  const Case cases[] = {
      {"0 3 * * *", true, true, true},          // every minute of March's Sundays here
      {"30 23 * * 1-5", false, true, true},     // not a time in this order at all
      {"0,30 8 * * *", true, true, true},
      {"* * * 3 0", true, true, false},         // already in this order
      {"Mon-Fri * * 23 30", true, true, false},
      {"1 * * * 5", true, true, false},         // a weekday and a minute: could be meant
      {"*/5 * * * *", false, false, false},     // neither order
      {"Backup", false, false, false},
      {"0 3 * *", false, false, false},         // four fields
  };
  for (const Case& c : cases)
    EXPECT_EQ(LooksLikeCrontabOrder(c.text, c.textIsTime, c.reversedIsTime), c.crontab) << c.text;
  // Whole fields change places; the inside of a field, such as 1-5, stays as it is.
  EXPECT_EQ(ReversedFields("30 23 * * 1-5"), "1-5 * * 23 30");
  // Blanks around and between the fields shrink to single separators.
  EXPECT_EQ(ReversedFields("  0   3 * * *  "), "* * * 3 0");
  // Four fields cannot be reversed into a time, and the answer is an empty string.
  EXPECT_EQ(ReversedFields("0 3 * *"), "");
}

TEST(OwnVerbsText, TimesFromNow) {
  // A fixed present keeps the expected words independent of the clock.
  const int64 now = 1700000000;
  struct Case {
    int64 offset;
    const char* relative;
  };
  // At most two units are shown and the rest is cut off, not rounded: 3 h 12 min 59 s gives "in 3
  // h 12 min". Seconds go from the minutes on, and hours from two days on, so 2 days 7 h ago is "2
  // days ago".
  const Case cases[] = {
      {0, "now"},
      {45, "in 45 s"},
      {-45, "45 s ago"},
      {12 * 60 + 30, "in 12 min"},
      {3 * 3600 + 12 * 60 + 59, "in 3 h 12 min"},
      {5 * 3600, "in 5 h"},
      {-(26 * 3600), "1 day 2 h ago"},
      {-(2 * 86400 + 7 * 3600), "2 days ago"},
      {40 * 86400, "in 40 days"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeTime(now + c.offset, now), c.relative) << c.offset;

  // Unlike RelativeTime, Duration keeps the seconds beside minutes: 65 gives "1 min 5 s". A second
  // unit of zero is left out, and a negative length counts as 0.
  const std::pair<int64, const char*> durations[] = {
      {0, "0 s"}, {59, "59 s"}, {65, "1 min 5 s"}, {120, "2 min"},
      {2 * 3600 + 3 * 60 + 9, "2 h 3 min"}, {26 * 3600, "1 day 2 h"}, {-3, "0 s"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(Duration(seconds), text) << seconds;
}

TEST(OwnVerbsText, TablesAlignByCharactersAndColourOnlyWhenAsked) {
  // "Sauvegarde é" is 12 characters but 13 bytes in UTF-8. The second column must start after 12
  // plus two blanks; padding by bytes would shift the other rows by one.
  Table table({"NAME", "EXIT"});
  table.AddRow({{"Sauvegarde é"}, {"0 ok", Tone::Good}});
  table.AddRow({{"B"}, {"2 failed", Tone::Bad}});
  EXPECT_EQ(table.Render(Painter(false)),
            "NAME          EXIT\n"
            "Sauvegarde é  0 ok\n"
            "B             2 failed\n");
  // The escape codes must not count towards the width, and the padding comes after the reset. The
  // second argument is put before each line, the heading included.
  EXPECT_EQ(table.Render(Painter(true), "  "),
            "  \033[1mNAME\033[0m          \033[1mEXIT\033[0m\n"
            "  Sauvegarde é  \033[32m0 ok\033[0m\n"
            "  B             \033[1;31m2 failed\033[0m\n");
}

TEST(OwnVerbsText, VerbWords) {
  struct Case {
    const char* verb;
    std::vector<std::string> words;
    const char* error;  // empty: accepted
    std::string name = "";
    // These are the values expected when an option is not typed. -1 marks lines and killAfter as
    // not given, which keeps a typed "--kill-after 0" distinct. The option -n fills lines for log
    // but count for calendar.
    int32 count = 5, lines = -1, killAfter = -1;
    bool follow = false;
  };
  // "--" ends the options, so "-odd name" can be a name. An empty word is refused as a NAME by run
  // but accepted as a Trigger by calendar.
  const Case cases[] = {
      {"list", {}, ""},
      {"show", {"Backup"}, "", "Backup"},
      {"log", {"Backup", "-f", "-n", "20"}, "", "Backup", 5, 20, -1, true},
      {"log", {"-n", "3", "--", "-odd name"}, "", "-odd name", 5, 3},
      {"stop", {"Backup", "--kill-after", "0"}, "", "Backup", 5, -1, 0},
      {"calendar", {"Mon-Fri * * 23 30", "-n", "100"}, "", "Mon-Fri * * 23 30", 100},
      {"calendar", {""}, "", ""},  // the empty Trigger: only when asked
      {"list", {"extra"}, "list takes no further word \"extra\" (usage: kalvanectl list)"},
      {"show", {}, "show needs NAME (usage: kalvanectl show NAME)"},
      {"run", {""}, "run needs NAME (usage: kalvanectl run NAME)"},
      {"history", {"A", "B"}, "history takes no further word \"B\" (usage: kalvanectl history NAME)"},
      {"log", {"A", "-x"}, "log has no option -x (usage: kalvanectl log NAME [-f] [-n LINES])"},
      {"log", {"A", "-n"}, "-n needs a number from 1 to 1000000 (usage: kalvanectl log NAME [-f] [-n LINES])"},
      {"log", {"A", "-n", "0"}, "-n needs a number from 1 to 1000000 (usage: kalvanectl log NAME [-f] [-n LINES])"},
      {"calendar", {"* * * * *", "-n", "101"}, "-n needs a number from 1 to 100 (usage: kalvanectl calendar TRIGGER [-n N])"},
      {"stop", {"A", "--kill-after", "soon"},
       "--kill-after needs a number of seconds from 0 to 86400 (usage: kalvanectl stop NAME [--kill-after SECONDS])"},
      {"run", {"A", "-f"}, "run has no option -f (usage: kalvanectl run NAME)"},
  };
  for (const Case& c : cases) {
    VerbArguments arguments;
    std::string error;
    status_t status = ParseVerbArguments(c.verb, c.words, &arguments, &error);
    EXPECT_EQ(error, c.error) << c.verb;
    // The status and the error text must agree: B_OK goes with an empty text, and a refusal with a
    // message.
    EXPECT_EQ(status == B_OK, std::string(c.error).empty()) << c.verb;
    // What a refused command line leaves in the arguments is not checked.
    if (status != B_OK) continue;
    EXPECT_EQ(arguments.name, c.name) << c.verb;
    EXPECT_EQ(arguments.count, c.count) << c.verb;
    EXPECT_EQ(arguments.lines, c.lines) << c.verb;
    EXPECT_EQ(arguments.killAfter, c.killAfter) << c.verb;
    EXPECT_EQ(arguments.follow, c.follow) << c.verb;
  }
}

}  // namespace
