// The first session of README.md, step by step: Models listed, a Command
// made from "List Subdirectories" and run on a real folder, an "echo"
// Command chained to it, a Command with a cron Trigger, a quit through the
// client, and the library found again after a restart.

#include <sys/stat.h>

#include "E2ESteps.h"

namespace {

TEST(Walkthrough, FromFirstRequestToTheLibraryBackAfterARestart) {
  KalvaneSession Session;
  std::string Folder = Session.Home() + "/docs";
  for (const char* Sub : {"", "/alpha", "/beta"}) mkdir((Folder + Sub).c_str(), 0755);
  ASSERT_TRUE(Session.Start()) << Session.Stderr();

  // The Models, then a Command made from one, pointed at the folder.
  RunSteps(Session, {
      {{"get", "Model"}, "\"result\" (B_STRING_TYPE) : \"List Subdirectories\""},
      {{"create", "Command", "with", "name=Listing", "and", "model=List Subdirectories"}},
      {{"get", "Edit", "of", "Command", "Listing"}, "(B_BOOL_TYPE) : TRUE"},
      {{"set", "Value", "of", "Field", "Directory", "of", "Command", "Listing", "to", Folder}},
      {{"get", "CommandLine", "of", "Command", "Listing"}, "cd \"" + Folder + "\""},
      {{"set", "LogFileEnable", "of", "Command", "Listing", "to", "true"}},
      {{"do", "Edit", "of", "Command", "Listing"}},
      {{"get", "Edit", "of", "Command", "Listing"}, "(B_BOOL_TYPE) : FALSE"},
      {{"run", "Listing"}, "Started Listing"},
  });
  ASSERT_TRUE(WaitUntilIdle(Session, "Listing"));
  RunSteps(Session, {{{"history", "Listing"}, "0 ok"}, {{"log", "Listing"}, "alpha"}});
  std::string Log = ResultString(Session.Ctl({"get", "Log", "of", "Command", "Listing"}));
  EXPECT_NE(Log.find("Command \"Listing\" started on "), std::string::npos) << Log;
  // The client prints only the first 512 bytes of a text, so the rest is
  // read from the log file.
  std::string LogFile = ReadFile(Session.Home() + "/config/QORVKalvane/Logs/Listing");
  for (const std::string& Piece :
       {"Listing of directory and subdirectories starting at " + Folder + ":", std::string("alpha"),
        std::string("beta"), std::string("Command \"Listing\" finished on "),
        std::string("It provided an exit code of 0 (by convention zero means OK).")})
    EXPECT_NE(LogFile.find(Piece), std::string::npos) << Piece << "\n" << LogFile;

  // An "echo" Command chained to it runs after it succeeds.
  RunSteps(Session, {
      {{"create", "Command", "with", "name=Announce"}},
      {{"set", "Template", "of", "Command", "Announce", "to", "echo \"The listing is done\""}},
      {{"set", "Trigger", "of", "Command", "Announce", "to", "Listing"}},
      {{"do", "Edit", "of", "Command", "Announce"}},
      {{"get", "Children", "of", "Command", "Listing"},
       "\"result\" (B_STRING_TYPE) : \"Announce\""},
      {{"do", "Run", "of", "Command", "Listing"}},
  });
  std::string Chained = CollectLog(Session, "Announce", "by convention zero means OK");
  EXPECT_NE(Chained.find("echo \"The listing is done\"\nThe listing is done\n"), std::string::npos)
      << Chained;
  EXPECT_NE(Chained.find("It provided an exit code of 0"), std::string::npos) << Chained;

  // A Command with a cron Trigger that matches every minute: it starts in
  // the minute its edit is finished, and is ready to run again afterwards.
  RunSteps(Session, {
      {{"create", "Command", "with", "name=Clock"}},
      {{"set", "Template", "of", "Command", "Clock", "to", "date"}},
      {{"set", "Trigger", "of", "Command", "Clock", "to", "* * * * *"}},
      {{"do", "Edit", "of", "Command", "Clock"}},
      {{"get", "Trigger", "of", "Command", "Clock"}, StringReply("* * * * *")},
      {{"get", "Edit", "of", "Command", "Clock"}, "(B_BOOL_TYPE) : FALSE"},
      {{"get", "Disable", "of", "Command", "Clock"}, "(B_BOOL_TYPE) : FALSE"},
      {{"count", "Command"}, "\"result\" (B_INT32_TYPE) : 3 (0x00000003)"},
  });
  std::string Clock = CollectLog(Session, "Clock", "exit code of 0");
  EXPECT_NE(Clock.find("Command \"Clock\" started on "), std::string::npos) << Clock;
  ASSERT_TRUE(WaitUntilIdle(Session, "Clock")) << Session.Stderr();

  // Quit through the client: the reply grants it and the countdown runs.
  CtlResult Quit = Session.Ctl({"quit"});
  EXPECT_EQ(Quit.ExitCode, 0);
  EXPECT_NE(Quit.Output.find("\"result\" (B_BOOL_TYPE) : TRUE"), std::string::npos) << Quit.Output;
  ASSERT_EQ(Session.WaitForExit(), 0);
  // (The clock may have started again in a new minute and been stopped.)
  EXPECT_EQ(WithoutLinesStarting(Session.Stderr(), "Stopping running Command "), QuitLines());

  // Started again, the library is back, ready to run.
  ASSERT_TRUE(Session.Start()) << Session.Stderr();
  RunSteps(Session, {
      {{"count", "Command"}, "\"result\" (B_INT32_TYPE) : 3 (0x00000003)"},
      {{"get", "Trigger", "of", "Command", "Clock"}, StringReply("* * * * *")},
      {{"get", "Trigger", "of", "Command", "Announce"}, StringReply("Listing")},
      {{"get", "Value", "of", "Field", "Directory", "of", "Command", "Listing"},
       StringReply(Folder)},
      {{"get", "LogFileEnable", "of", "Command", "Listing"}, "(B_BOOL_TYPE) : TRUE"},
      {{"get", "Edit", "of", "Command", "Listing"}, "(B_BOOL_TYPE) : FALSE"},
      {{"do", "Run", "of", "Command", "Announce"}},
  });
  EXPECT_NE(CollectLog(Session, "Announce", "exit code of 0").find("The listing is done"),
            std::string::npos);
}

}  // namespace
