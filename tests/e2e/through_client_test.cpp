// Application and UserData scripting as a user does it: kalvanectl
// against a running kalvane in an isolated environment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KalvaneSession.h"

namespace {

// GoogleTest builds a new fixture object for every test, so each test starts its own session. The
// tests rely on beginning without Commands: the first one counts 0, and the last one addresses the
// Command it has just made by index 0.
class ThroughClient : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no request goes to a session that
  // did not start.
  void SetUp() override { ASSERT_TRUE(m_Session.Start()) << m_Session.Stderr(); }

  // Runs kalvanectl with these words and returns its exit code and output.
  CtlResult Client(const std::vector<std::string>& Words) { return m_Session.Ctl(Words); }

  KalvaneSession m_Session;
};

TEST_F(ThroughClient, ApplicationAndUserDataRequestsGetTheirReplies) {
  // One session answers all the rows in turn, so their order matters. "backup" is refused because
  // "Backup" exists and names differ by more than case; index 5 is measured against 0 to 1 because
  // Backup and Fetch exist by then. Deleting the Model Backup succeeds once and is refused the
  // second time. Values can come back in another form than they were set: "/var/tmp///" is read as
  // "/var/tmp", and the key "DisplayType" as "displaytype".
  const struct {
    std::vector<std::string> Words;
    // A refusal that arrives as a "message" text still exits with 0, as for the duplicate name.
    // The index out of range is the row that exits with 1.
    int ExitCode;
    std::string Output;  // what the output holds
  } Cases[] = {
      {{"count", "Command"}, 0, "\"result\" (B_INT32_TYPE) : 0 (0x00000000)\n"},
      {{"create", "Command", "with", "name=Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"create", "Command", "with", "name=backup"},
       0,
       "\"message\" (B_STRING_TYPE) : \"Can't create a Command named \"backup\" because it "
       "already exists\"\n"},
      {{"-o", "count", "Command"}, 0, "1\n"},
      {{"create", "Command", "with", "name=Fetch", "and", "model=Download File(s)"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "Name", "of", "Command", "5"},
       1,
       "\"index\" field for property \"Command\" is 5, which is not between 0 and 1 (error "
       "0x80000003)\n"},
      {{"create", "Model", "with", "name=Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "Model"}, 0, "\"result\" (B_STRING_TYPE) : \"Backup\"\n"},
      {{"delete", "Model", "Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"delete", "Model", "Backup"},
       0,
       "\"message\" (B_STRING_TYPE) : \"Unable to delete Model named \"Backup\" because it "
       "doesn't exist\"\n"},
      {{"-o", "get", "Model"}, 0, "Alert\n"},
      {{"set", "UserTempDir", "to", "/var/tmp///"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"-o", "get", "UserTempDir"}, 0, "/var/tmp\n"},
      {{"set", "UserData", "DisplayType", "of", "Command", "Backup", "to", "URL"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "UserData", "displaytype", "of", "Command", "Backup"},
       0,
       "Reply BMessage(B_REPLY):\n   \"key\" (B_STRING_TYPE) : \"displaytype\"\n"
       "   \"result\" (B_STRING_TYPE) : \"URL\"\n\n"},
      {{"set", "UserData", "Choices", "of", "Field", "URL", "of", "Command", "Fetch", "with",
        "data=a", "and", "data=b"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "UserData", "choices", "of", "Field", "1", "of", "Command", "Fetch"},
       0,
       "   \"result\" (B_STRING_TYPE) : \"a\"\n   \"result\" (B_STRING_TYPE) : \"b\"\n"},
  };
  // The checks in the loop are not fatal, so a wrong row is reported and the rest still run. Rows
  // that build on it may then fail too, so read the first failure first.
  for (const auto& Case : Cases) {
    std::string Label;
    for (const std::string& Word : Case.Words) Label += Word + " ";
    CtlResult Result = Client(Case.Words);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Label;
    EXPECT_NE(Result.Output.find(Case.Output), std::string::npos) << Label << "\n"
                                                                    << Result.Output;
  }
}

// The words of each request, and what its output holds.
struct Step {
  std::vector<std::string> Words;
  // Searched for inside the whole output, so a fragment is enough, such as the start of a command
  // line. The exit code is not part of a Step.
  std::string Output;
};

// A user's day with Commands and Fields: made from a Model and by hand,
// edited, chained, run with real shells, stopped, renamed, restored and
// deleted.
TEST_F(ThroughClient, ACommandsDayFromModelToTrash) {
  // The reply without any fields: its heading and then an empty line. A field would stand right
  // after the heading, so finding this text also shows that no "message" with a refusal came
  // along.
  const std::string Ok = "Reply BMessage(B_REPLY):\n\n";
  // The common end of the three refusals for Fetch. The closing quote and line end make sure that
  // the message stops there.
  const std::string NotEditing = "isn't in edit mode\"\n";
  // A new Command accepts changes until "do Edit" ends its edit; the three Field changes after
  // that are refused for Fetch. Greet's Template "echo Hello Who" will run as "echo Hello World",
  // because its Field Who has the value World. Part is a subsidiary and cannot end its own edit,
  // but ending Greet's edit ends Part's too, which the "false" row checks. The run comes last,
  // when the whole family has left edit mode.
  const Step Setup[] = {
      {{"create", "Command", "with", "name=Fetch", "and", "model=Download File(s)"}, Ok},
      {{"set", "Value", "of", "Field", "DestDir", "of", "Command", "Fetch", "to", "/tmp/in"}, Ok},
      {{"-o", "get", "CommandLine", "of", "Command", "Fetch"}, "cd ; cd \"/tmp/in\" ; wget "},
      {{"do", "Edit", "of", "Command", "Fetch"}, Ok},
      {{"set", "Value", "of", "Field", "DestDir", "of", "Command", "Fetch", "to", "/x"},
       "\"Can't change Value of Field named \"DestDir\" to \"/x\" because the related Command "
       "named \"Fetch\" " + NotEditing},
      {{"delete", "Field", "URL", "of", "Command", "Fetch"},
       "\"Can't delete Field named \"URL\" because the related Command named \"Fetch\" " +
           NotEditing},
      {{"set", "Name", "of", "Field", "0", "of", "Command", "Fetch", "to", "Dest"},
       "\"Can't change name of Field named \"DestDir\" to \"Dest\" because the related Command "
       "named \"Fetch\" " + NotEditing},
      // A Command of its own, a regular child and a subsidiary one.
      {{"create", "Command", "with", "name=Greet"}, Ok},
      {{"PCRT", "Field", "of", "Command", "Greet", "with", "name=Who"}, Ok},
      {{"set", "Value", "of", "Field", "Who", "of", "Command", "Greet", "to", "World"}, Ok},
      {{"set", "Template", "of", "Command", "Greet", "to", "echo Hello Who"}, Ok},
      {{"create", "Command", "with", "name=After"}, Ok},
      {{"set", "Template", "of", "Command", "After", "to", "echo after"}, Ok},
      {{"set", "Trigger", "of", "Command", "After", "to", "Greet"}, Ok},
      {{"set", "LogFileEnable", "of", "Command", "After", "to", "true"}, Ok},
      {{"do", "Edit", "of", "Command", "After"}, Ok},
      {{"create", "Command", "with", "name=Part"}, Ok},
      {{"set", "Template", "of", "Command", "Part", "to", "sleep 1; echo part"}, Ok},
      {{"set", "Trigger", "of", "Command", "Part", "to", "Greet"}, Ok},
      {{"set", "Subsidiary", "of", "Command", "Part", "to", "true"}, Ok},
      {{"do", "Edit", "of", "Command", "Part"},
       "\"Can't change edit state of Command named \"Part\" because it is a subsidiary.  Edit "
       "the ancestor \"Greet\" instead or make it non-subsidiary\"\n"},
      {{"do", "Edit", "of", "Command", "Greet"}, Ok},
      {{"-o", "get", "Edit", "of", "Command", "Part"}, "false\n"},
      {{"do", "Run", "of", "Command", "Greet"}, Ok},
  };
  for (const Step& Each : Setup) {
    std::string Label;
    for (const std::string& Word : Each.Words) Label += Word + " ";
    std::string Output = Client(Each.Words).Output;
    EXPECT_NE(Output.find(Each.Output), std::string::npos) << Label << "\n" << Output;
  }

  // The family finishes in order: the subsidiary before its ancestor, the
  // child started by the parent's success on its own.
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Greet"));
  ASSERT_TRUE(WaitUntilIdle(m_Session, "After"));
  // Kept in a string because reading the Log property also empties it, as the second read of
  // After's log below shows. All the searches must use this one copy.
  std::string GreetLog = Client({"-o", "get", "Log", "of", "Command", "Greet"}).Output;
  // The log repeats the command line "echo Hello World" before its output. The leading line end
  // makes the search match the output line and not that echo.
  size_t Hello = GreetLog.find("\nHello World\n");
  size_t PartDone = GreetLog.find("Subcommand \"Part\" finished on ");
  size_t GreetDone = GreetLog.find("Command \"Greet\" finished on ");
  // These checks are needed besides the comparisons below: npos is the largest size_t, so a
  // missing finish of Greet would still compare as later than Part's.
  EXPECT_NE(Hello, std::string::npos) << GreetLog;
  EXPECT_NE(PartDone, std::string::npos) << GreetLog;
  EXPECT_NE(GreetDone, std::string::npos) << GreetLog;
  EXPECT_LT(Hello, PartDone);
  EXPECT_LT(PartDone, GreetDone);
  EXPECT_NE(Client({"-o", "get", "Log", "of", "Command", "After"}).Output.find("\nafter\n"),
            std::string::npos);
  // The read just before took the text, so only the line end that the client prints after a value
  // is left.
  EXPECT_EQ(Client({"-o", "get", "Log", "of", "Command", "After"}).Output, "\n");

  // A long run is stopped; its end is logged with the signal's status.
  const Step Later[] = {
      {{"create", "Command", "with", "name=Sleeper"}, Ok},
      {{"set", "Template", "of", "Command", "Sleeper", "to", "sleep 30"}, Ok},
      {{"do", "Edit", "of", "Command", "Sleeper"}, Ok},
      {{"do", "Run", "of", "Command", "Sleeper"}, Ok},
      {{"-o", "get", "Run", "of", "Command", "Sleeper"}, "true\n"},
      {{"delete", "Run", "of", "Command", "Sleeper"}, Ok},
  };
  // The sleep of 30 seconds keeps Sleeper running while its state is read as "true" and until
  // "delete Run" stops it.
  for (const Step& Each : Later)
    EXPECT_NE(Client(Each.Words).Output.find(Each.Output), std::string::npos) << Each.Words[0];
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Sleeper"));
  // A shell ended by a signal is logged as 128 plus the signal number: SIGTERM is 15, so 143.
  EXPECT_NE(Client({"-o", "get", "Log", "of", "Command", "Sleeper"})
                .Output.find("It provided an exit code of 143"),
            std::string::npos);

  // Renaming takes the subsidiary along; a cancelled edit restores the
  // Template; deleting puts the log file in the Trash.
  const Step Last[] = {
      {{"set", "Name", "of", "Command", "After", "to", "Later"}, Ok},
      {{"set", "Name", "of", "Command", "Greet", "to", "Hello"}, Ok},
      {{"-o", "get", "Children", "of", "Command", "Hello"}, "Hello.001\n"},
      {{"get", "Paths", "of", "Command", "Hello.001"}, "\"KLVName\" (B_STRING_TYPE) : \"Hello\"\n"},
      {{"PCRT", "Edit", "of", "Command", "Hello"}, Ok},
      {{"set", "Template", "of", "Command", "Hello", "to", "echo changed"}, Ok},
      {{"delete", "Edit", "of", "Command", "Hello"}, Ok},
      {{"-o", "get", "Template", "of", "Command", "Hello"}, "echo Hello Who\n"},
      {{"PCRT", "Edit", "of", "Command", "Later"}, Ok},
      {{"delete", "Command", "Later"}, Ok},
      {{"-o", "count", "Command"}, "4\n"},
  };
  // The rows build on each other. Renaming Greet to Hello turns Part into "Hello.001", so the
  // later rows must use the new names. "PCRT Edit" opens an edit again and "delete Edit" drops it,
  // which brings "echo Hello Who" back. Five Commands were made and Later is deleted, so 4 remain:
  // Fetch, Hello, Hello.001 and Sleeper.
  for (const Step& Each : Last) {
    std::string Label;
    for (const std::string& Word : Each.Words) Label += Word + " ";
    std::string Output = Client(Each.Words).Output;
    EXPECT_NE(Output.find(Each.Output), std::string::npos) << Label << "\n" << Output;
  }
  // The log file was enabled while the Command was still called After. Finding it as "Later" shows
  // that the rename took the file along before the delete moved it.
  EXPECT_TRUE(FileExists(m_Session.TrashDirectory() + "/files/Later"));
}

// Quitting stops the Commands that still run: their shells get the signal.
TEST_F(ThroughClient, QuittingStopsRunningCommands) {
  // Marker files written by the shell itself: the first once its trap is in place, the second when
  // the trap runs.
  std::string Trapped = m_Session.Home() + "/trapped", Stopped = m_Session.Home() + "/stopped";
  // The sleep runs in the background and the shell sits in "wait", because a shell handles a trap
  // at once during "wait" but holds it back until a foreground program ends. With a plain "sleep
  // 30" the second marker could come up to 30 seconds late.
  const std::vector<std::string> Requests[] = {
      {"create", "Command", "with", "name=Long"},
      {"set", "Template", "of", "Command", "Long", "to",
       "trap 'echo stopped > " + Stopped + "; exit 3' TERM; echo > " + Trapped +
           "; sleep 30 & wait"},
      {"do", "Edit", "of", "Command", "Long"},
      {"do", "Run", "of", "Command", "Long"},
  };
  // Fatal, since each request needs the one before it: there is nothing to run if the Command was
  // not made or its edit not ended.
  for (const auto& Words : Requests) ASSERT_EQ(Client(Words).ExitCode, 0) << Words[0];
  ASSERT_EQ(Client({"-o", "get", "Run", "of", "Command", "Long"}).Output, "true\n");
  // A running state alone is not enough. A SIGTERM that came before the trap was set would end the
  // shell without writing the second marker.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(Trapped); }));  // the shell has set its trap

  Client({"quit"});
  EXPECT_EQ(m_Session.WaitForExit(), 0);
  // Polled, because the shell writes this file on its own and need not be done at the moment the
  // application has exited.
  EXPECT_TRUE(WaitUntil([&] { return FileExists(Stopped); }));
}

TEST_F(ThroughClient, SuitesOfTheApplicationAndOfACommand) {
  ASSERT_EQ(Client({"create", "Command", "with", "name=Backup"}).ExitCode, 0);
  std::string App = Client({"getsuites"}).Output;
  EXPECT_NE(App.find("\"suites\" (B_STRING_TYPE) : \"suite/vnd.hollins.kalvane.application\""),
            std::string::npos)
      << App;
  // Index 0 is Backup, the one Command of this session. Its own suite must be listed before the
  // UserData suite, and the reply must also carry the usage texts of the properties.
  std::string OfCommand = Client({"getsuites", "of", "Command", "0"}).Output;
  size_t CommandSuite = OfCommand.find("\"suite/vnd.hollins.kalvane.command\"");
  size_t UserDataSuite = OfCommand.find("\"suite/vnd.hollins.kalvane.userdata\"");
  EXPECT_NE(CommandSuite, std::string::npos) << OfCommand;
  EXPECT_NE(UserDataSuite, std::string::npos) << OfCommand;
  EXPECT_LT(CommandSuite, UserDataSuite);
  EXPECT_NE(OfCommand.find("Usage: Specify a particular Field sub-object"), std::string::npos);
}

}  // namespace
