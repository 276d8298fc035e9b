// kalvanectl's own verbs against a real kalvane: what a person types, what
// is printed, and the exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "E2ESteps.h"
#include "KalvaneSession.h"
#include "kalvanectl/TimeText.h"

namespace {

// Both directories are macros set by the build. The completion test uses them to find the bash
// script in the sources and the kalvanectl that was just built.
const std::string kSourceDir = KALVANE_SOURCE_DIR;
const std::string kBinDir = KALVANE_BIN_DIR;

// A Command made and finished editing in one go.
std::vector<CtlStep> MakeCommand(const std::string& Name, const std::string& Template,
                                 const std::string& Trigger = "") {
  // The order matters: the Template and the Trigger are set while the new Command is still being
  // edited, and ending the Edit comes last. Once a Command is ready, setting its Template is
  // refused, as the "-e" step further down shows.
  std::vector<CtlStep> Steps = {{{"create", "Command", "with", "name=" + Name}},
                                {{"set", "Template", "of", "Command", Name, "to", Template}}};
  // With no Trigger given the step is left out altogether, and the Command is listed as "only when
  // asked".
  if (!Trigger.empty()) Steps.push_back({{"set", "Trigger", "of", "Command", Name, "to", Trigger}});
  Steps.push_back({{"do", "Edit", "of", "Command", Name}});
  return Steps;
}

// GoogleTest builds a new fixture for each test, so each one starts its own application and makes
// these seven Commands afresh; nothing a test runs or deletes reaches the next one.
class OwnVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Session.Start());
    // Several expectations hang on this list: the count of 7, the names bash completes, and the
    // column widths of the listing, where the longest names have 8 letters and so the next column
    // starts after 10. Orphan's Trigger names a Command that doesn't exist, so that the "never
    // runs" wording can be seen. A Command added or renamed here means changes there.
    for (const auto& Steps : {MakeCommand("Listing", "echo listed"),
                              MakeCommand("Announce", "echo announced", "Listing"),
                              MakeCommand("Nightly", "echo night", "Mon-Fri * * 23 30"),
                              MakeCommand("Orphan", "exit 0", "Lisitng"),
                              MakeCommand("AtStart", "exit 0", "@Launch"),
                              MakeCommand("Fails", "echo oops; exit 3"),
                              MakeCommand("Stubborn", "trap '' TERM; sleep 60")})
      RunSteps(m_Session, Steps);
  }

  KalvaneSession m_Session;
};

TEST_F(OwnVerbs, CommandLinesAndWhatTheyPrint) {
  // The Command made with the launch Trigger starts when its edit ends: its
  // one run is over before the listing is read (being idle alone could be
  // seen before it started).
  ASSERT_TRUE(WaitUntil([&] {
    std::string List = m_Session.Ctl({"list"}).Output;
    // The newline before and the space after the name tie the match to the start of a row and to
    // the whole name. Until the row is there the lambda returns false and is asked again.
    size_t Line = List.find("\nAtStart ");
    if (Line == std::string::npos) return false;
    // Line is the position of the newline in front of the row, so the search for the row's end
    // starts one further on; from Line itself it would find that same newline and the row would
    // come out empty.
    std::string Row = List.substr(Line, List.find('\n', Line + 1) - Line);
    // A row that still says "never" belongs to a Command that has not run yet, so "ready" alone
    // isn't enough.
    return Row.find(" ready ") != std::string::npos && Row.find("never") == std::string::npos;
  }, 20));
  // The steps run in order and later ones build on earlier ones: the two runs started at the end
  // are what the history and log steps below read. The runs of spaces in the expected texts are
  // the column padding, so they change with the longest name.
  RunSteps(m_Session, {
      // The library at a glance, each Trigger in words.
      {{"list"}, "NAME      STATE  TRIGGER"},
      {{"list"}, "Announce  ready  after Listing succeeds"},
      {{"list"}, "23:30, Monday to Friday"},
      {{"list"}, "Orphan    ready  after Lisitng succeeds; names no Command: never runs"},
      {{"list"}, "AtStart   ready  at launch"},
      {{"list"}, "Listing   ready  only when asked"},
      {{"-j", "list"}, "{\"what\":\"RPLY\",\"fields\":{\"result\":{\"type\":\"B_MESSAGE_TYPE\""},
      // Starting, and what the runs left behind.
      {{"run", "Listing"}, "Started Listing"},
      {{"run", "Fails"}, "Started Fails"},
  });
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Listing"));
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Fails"));
  // Announce is waited for last because it starts only when Listing has succeeded; its log is read
  // below.
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Announce"));
  // A number at the end of a step is the exit status expected. An error in the application's reply
  // leaves the status at 0 unless "-e" is given, which is why the same refused set is tried both
  // ways. The crontab line "30 23 * * 1-5" read backwards, field by field, gives "1-5 * * 23 30".
  // The count of 7 after the unreadable "[x" is the number SetUp made, which shows that the delete
  // was not carried out on anything.
  RunSteps(m_Session, {
      {{"history", "Listing"}, "0 ok"},
      {{"history", "Fails"}, "3 failed"},
      {{"list"}, "Fails     ready  only when asked"},
      {{"log", "Fails"}, "oops\n"},
      {{"log", "Fails", "-n", "1"}, "It provided an exit code of 3 (by convention zero means OK).\n"},
      {{"log", "Announce"}, "announced\n"},  // run after Listing succeeded
      {{"-j", "log", "Fails"}, "\"running\":{\"type\":\"B_BOOL_TYPE\",\"values\":[false]}"},
      {{"show", "Listing"}, "Trigger     only when asked"},
      {{"show", "Listing"}, "Last runs\n  START"},
      {{"show", "Nightly"}, "Next starts\n  START                 FROM NOW\n"},
      {{"show", "Nightly"}, "No runs yet."},
      {{"-j", "show", "Listing"}, "{\"Status\":{\"what\":\"STAT\""},
      // Stopping: a run that ignores SIGTERM needs --kill-after.
      {{"stop", "Listing"}, "kalvanectl: Listing is not running", 1},
      {{"run", "Stubborn"}, "Started Stubborn"},
      {{"stop", "Stubborn", "--kill-after", "1"}, "Stopped Stubborn: it ended: stopped."},
      {{"history", "Stubborn"}, "stopped"},
      // Calendars, and a crontab line in crontab's order.
      {{"calendar", "* * * 3 0", "-n", "2"}, "Meaning     03:00, every day\n"},
      {{"calendar", "0 3 * * *"},
       "kalvanectl: warning: this looks like a crontab line, whose fields run the other way; in kalvane's"
       " order (day of week, month, day of month, hour, minute) it is \"* * * 3 0\": 03:00, every day"},
      {{"calendar", "30 23 * * 1-5"}, "it is \"1-5 * * 23 30\": 23:30, Monday to Friday"},
      {{"calendar", "Lisitng"}, "Meaning     after Lisitng succeeds; names no Command: never runs"},
      {{"calendar", "*/5 * * * *"}, "steps such as */5 are not understood"},
      {{"calendar", ""}, "Meaning     only when asked"},
      {{"-j", "calendar", "@Launch"}, "\"trigger kind\":{\"type\":\"B_STRING_TYPE\",\"values\":[\"launch\"]}"},
      // Bad input: one line, exit 1 (2 for a misused command line).
      {{"show", "Nope"}, "kalvanectl: no Command is named \"Nope\" (kalvanectl list shows them)\n", 1},
      {{"log", "Nope", "-f"}, "no Command is named \"Nope\"", 1},
      {{"show"}, "kalvanectl: show needs NAME (usage: kalvanectl show NAME)\n", 2},
      {{"log", "Listing", "-n", "x"}, "-n needs a number from 1 to 1000000", 2},
      {{"stop", "Stubborn", "--kill-after"}, "--kill-after needs a number of seconds", 2},
      {{"list", "all"}, "list takes no further word \"all\"", 2},
      {{"--frob", "list"}, "kalvanectl: unknown option --frob", 2},
      {{"lsit"}, "kalvanectl: unknown verb \"lsit\" (did you mean \"list\"?)", 1},
      {{"help"}, "(did you mean \"--help\"?)", 1},
      // The mends of hey's syntax.
      {{"delete", "Command", "[x"}, "kalvanectl: Bad specifier syntax! (could not read \"[x\")", 1},
      {{"count", "Command"}, "\"result\" (B_INT32_TYPE) : 7 (0x00000007)"},  // nothing was deleted
      {{"create", "Edit", "of", "Command", "Listing"}},
      {{"create", "Field", "of", "Command", "Listing", "with", "name=Target"}},
      {{"show", "Listing"}, "FIELD   VALUE  DESCRIPTION\nTarget"},
      {{"delete", "Edit", "of", "Command", "Listing"}},
      {{"-e", "set", "Template", "of", "Command", "Listing", "to", "x"},
       "kalvanectl: Can't set Template of Command named \"Listing\" because it is Ready to Run", 1},
      {{"set", "Template", "of", "Command", "Listing", "to", "x"}, "\"error\" (B_INT32_TYPE)", 0},
      {{"--version"}, "kalvanectl 1.0.0\n"},
      {{"--help"}, "The objects:\n  Command"},
  });
  ASSERT_EQ(m_Session.Ctl({"quit"}).ExitCode, 0);
  // The verbs below must find no application at all, so its exit is awaited and not just
  // requested.
  ASSERT_EQ(m_Session.WaitForExit(), 0);
  // The first list spells out its type because the element type of the outer braces is deduced
  // from it; the second, bare list is then converted to that type.
  for (std::vector<std::string> Words : {std::vector<std::string>{"list"}, {"show", "Listing"}}) {
    CtlResult Gone = m_Session.Ctl(Words);
    EXPECT_EQ(Gone.ExitCode, 1) << Words[0];
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix: nothing may be printed before the message.
    EXPECT_EQ(Gone.Output.rfind("kalvanectl: kalvane is not running", 0), 0u) << Gone.Output;
  }
}

// The start times that calendar prints are the application's NextStarts,
// and the words are those of the times a Trigger is most often given as.
TEST_F(OwnVerbs, CalendarAgreesWithNextStarts) {
  // The fields run day of week, month, day of month, hour, minute. "* 1 6 2 0" is thus month 1,
  // day 6, hour 2, minute 0: 02:00 on 6 January. The words come out normalised, so "00" reads like
  // "0" and "Sat,Sun" is told as Sunday and Saturday.
  const std::pair<const char*, const char*> Examples[] = {
      {"* 1 6 2 0", "02:00, on 6 January"},
      {"Mon-Fri * * 23 30", "23:30, Monday to Friday"},
      {"* * * 12-16 0,15,30,45", "at :00, :15, :30 and :45 past hours 12 to 16"},
      {"Fri * 1-7 0 0", "00:00, Friday, on days 1 to 7 of the month"},
      {"* * * * 00,15,30,45", "every hour at :00, :15, :30 and :45"},
      {"Sat,Sun * * 9 0", "09:00, Sunday and Saturday"},
  };
  for (const auto& [Trigger, Words] : Examples) {
    SCOPED_TRACE(Trigger);
    // Declared outside the lambda so that the failure message can show what the last attempt saw.
    std::string Calendar, Expected;
    // Both ask for the starts after now: asked again should a minute turn
    // between them.
    bool Agreed = WaitUntil(
        [&] {
          // Five starts are asked for here while calendar gets no "-n", so the comparison holds
          // only as long as calendar prints five by default.
          CtlResult Starts = m_Session.Ctl({"-j", "get", "NextStarts", "to", "-", "with",
                                            std::string("data=") + Trigger, "and", "count=5"});
          Calendar = m_Session.Ctl({"calendar", Trigger}).Output;
          // With exceptions turned off, output that isn't JSON gives a discarded value instead of
          // a throw, and the attempt counts as not agreed yet.
          auto Json = nlohmann::json::parse(Starts.Output, nullptr, false);
          if (Json.is_discarded()) return false;
          // Each attempt appends to this string, so what an earlier attempt left has to be cleared
          // first.
          Expected = "";
          for (const auto& Start : Json["fields"]["result"]["values"])
            Expected += "  " + LocalTime(Start.get<int64>()) + "  ";
          std::string Printed;
          // Finds each line that begins with two spaces and leaves out the heading, whose START
          // stands right after them. The 24 characters taken are those two spaces, the time and
          // the two spaces that follow it, the same shape Expected is built in; the time must
          // therefore be 20 characters wide.
          for (size_t At = Calendar.find("\n  "); At != std::string::npos; At = Calendar.find("\n  ", At + 1))
            if (Calendar.compare(At + 3, 5, "START") != 0) Printed += Calendar.substr(At + 1, 24);
          // Two empty lists would be equal as well, so at least one start is required.
          return Printed == Expected && !Expected.empty();
        },
        10);
    EXPECT_TRUE(Agreed) << Calendar << "\nexpected the starts:\n" << Expected;
    // The closing newline makes the words the whole rest of the line, so further text after them
    // fails.
    EXPECT_NE(Calendar.find(std::string("Meaning     ") + Words + "\n"), std::string::npos) << Calendar;
  }
}

TEST_F(OwnVerbs, LogFollowsNewOutput) {
  // The pauses spread the output over more than half a second, so the follower has to pick it up
  // while the run is still going on.
  RunSteps(m_Session, MakeCommand("Ticker", "for i in 1 2 3; do echo tick$i; sleep 0.2; done"));
  std::string File = m_Session.Home() + "/follow.out";
  // The follower is started before the Command, and its output goes to a file that this test can
  // poll while it runs.
  pid_t Follower = m_Session.StartCtl({"log", "Ticker", "-f"}, File);
  ASSERT_GT(Follower, 0);
  RunSteps(m_Session, {{{"run", "Ticker"}, "Started Ticker"}});
  bool Followed = WaitUntil([&] { return ReadFile(File).find("It provided an exit code of 0") != std::string::npos; }, 20);
  // The follower is ended by the test, and before the checks, so a failed check doesn't leave it
  // running. It is also waited for before its file is read for the last time.
  kill(Follower, SIGTERM);
  WaitForExit(Follower, 5);
  std::string Text = ReadFile(File);
  EXPECT_TRUE(Followed) << Text;
  // The three lines are searched for as one piece, so a tick that is lost, repeated or out of
  // order fails.
  EXPECT_NE(Text.find("tick1\ntick2\ntick3\n"), std::string::npos) << Text;
  // Reading the output never empties the Log.
  EXPECT_NE(ResultString(m_Session.Ctl({"get", "Log", "of", "Command", "Ticker"})).find("tick3"), std::string::npos);
}

TEST_F(OwnVerbs, BashCompletesVerbsPropertiesAndNames) {
  if (RunProgram({"/bin/bash", "-c", "true"}).ExitCode != 0) GTEST_SKIP() << "no bash";
  // Where several names are expected they stand in byte order, as the "LC_ALL=C sort" at the end
  // of the script puts them.
  const std::pair<std::string, std::string> Cases[] = {
      {"kalvanectl li", "list"},
      {"kalvanectl -j hi", "history"},
      {"kalvanectl show ", "Announce\nAtStart\nFails\nListing\nNightly\nOrphan\nStubborn"},
      {"kalvanectl log Li", "Listing"},
      {"kalvanectl get Tri", "Trigger"},
      {"kalvanectl get Name of Command N", "Nightly"},
  };
  for (const auto& [Line, Expected] : Cases) {
    // Sets by hand what bash would set before it calls a completion function. "read" drops a
    // trailing blank, so an empty last word is added for it: "kalvanectl show " becomes three
    // words, the last one empty, and COMP_CWORD is 3 - 1 = 2. The line is put in single quotes, so
    // a case must not contain one.
    std::string Script = "source " + kSourceDir + "/dist/kalvanectl.bash; PATH=" + kBinDir + ":$PATH; "
                         "COMP_LINE='" + Line + "'; read -ra COMP_WORDS <<< \"$COMP_LINE\"; "
                         "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                         "_kalvanectl; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    ProgramResult Result = m_Session.RunInSession({"/bin/bash", "-c", Script});
    // printf ends each name with a newline, the last one too. With no completions at all it still
    // prints one empty line, which matches none of the cases.
    EXPECT_EQ(Result.Output, Expected + "\n") << Line << "\n" << Result.Errors;
  }
}

}  // namespace
