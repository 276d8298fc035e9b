// The Model pack in a running application, and the Model text verbs of
// kalvanectl against it.

#include <sys/stat.h>

#include <fstream>

#include "E2ESteps.h"
#include "app/Message.h"

namespace {

// Takes the first "ModelList" message out of a flattened settings or built file and flattens it
// again by itself, so two files can be compared by their Model alone, whatever else they hold.
// Contents that don't unflatten, or that have no Model, give an empty string; a caller has to rule
// that out before it compares two results.
std::string ModelBytes(const std::string& Path) {
  BMessage File, Model;
  std::string Contents = ReadFile(Path), Bytes;
  if (File.Unflatten(Contents.data(), Contents.size()) != B_OK) return "";
  if (File.FindMessage("ModelList", 0, &Model) != B_OK) return "";
  Model.Flatten(&Bytes);
  return Bytes;
}

TEST(ModelPack, ListedBesideTheBuiltInsAndTheChainRuns) {
  KalvaneSession Session;
  std::string Home = Session.Home();
  mkdir((Home + "/Downloads").c_str(), 0755);
  mkdir((Home + "/site").c_str(), 0755);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes
  // page.txt, so the page is complete before anything fetches it.
  std::ofstream(Home + "/site/page.txt") << "hello\n";
  ASSERT_TRUE(Session.Start()) << Session.Stderr();

  CtlResult Models = Session.Ctl({"get", "Model"});
  // The quotes are part of what is searched for, so a longer name that merely contains one of
  // these doesn't count as a match.
  for (const char* Name : {"Alert", "Play Sound", "Desktop Notification", "Play a Sound File",
                           "Download a File", "Mirror a Web Site", "Dated Backup",
                           "Mirror a Folder", "Clean Out Old Files", "Check a Web Address",
                           "List a Folder", "Download Then List"})
    EXPECT_NE(Models.Output.find(std::string("\"") + Name + "\""), std::string::npos) << Name;

  // The chain: its subsidiary step lists the folder the file went into,
  // in the same log.
  RunSteps(Session, {
      {{"create", "Command", "with", "name=Fetch", "and", "model=Download Then List"}},
      {{"set", "Value", "of", "Field", "Web Address", "of", "Command", "Fetch", "to",
        "file://" + Home + "/site/page.txt"}},
      {{"set", "LogFileEnable", "of", "Command", "Fetch", "to", "true"}},
      {{"do", "Edit", "of", "Command", "Fetch"}},
      {{"get", "Trigger", "of", "Command", "Fetch.001.List What Arrived"}, StringReply("Fetch")},
      {{"do", "Run", "of", "Command", "Fetch"}},
  });
  std::string LogFile = Home + "/config/QORVKalvane/Logs/Fetch";
  // The request to run returns before the work is over, so the log file is polled. The checks
  // below look for the subsidiary step's output too, so they rely on this line being written after
  // that output.
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFile(LogFile).find("Command \"Fetch\" finished") != std::string::npos;
  })) << ReadFile(LogFile);
  std::string Log = ReadFile(LogFile);
  EXPECT_NE(Log.find("What is in " + Home + "/Downloads now:"), std::string::npos) << Log;
  EXPECT_NE(Log.find("page.txt"), std::string::npos) << Log;
  EXPECT_NE(Log.find("It provided an exit code of 0 "), std::string::npos) << Log;

  // A Command of the application, printed with its subsidiary child.
  CtlResult Text = Session.Ctl({"model-text", "--command", "Fetch"});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Output;
  EXPECT_NE(Text.Output.find("\"Name\": \"Fetch.001.List What Arrived\""), std::string::npos)
      << Text.Output;
  EXPECT_NE(Text.Output.find("\"Subsidiary\": true"), std::string::npos) << Text.Output;

  // A Model of the application prints as the text it was built from.
  Text = Session.Ctl({"model-text", "--model", "List a Folder"});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Output;
  // The whole output is compared with the source file byte for byte, so a change to the printer's
  // spacing or key order means the JSON files of the pack have to change with it.
  EXPECT_EQ(Text.Output, ReadFile(std::string(KALVANE_SOURCE_DIR) + "/models/list-folder.json"));
  Text = Session.Ctl({"model-text", "--model", "Nope"});
  EXPECT_EQ(Text.ExitCode, 1);
  EXPECT_NE(Text.Output.find("the Model named \"Nope\" doesn't exist"), std::string::npos)
      << Text.Output;
  // The Command it was read through is gone again.
  EXPECT_NE(Session.Ctl({"count", "Command"}).Output.find("2 (0x00000002)"), std::string::npos);
}

// A Model made by scripting and saved with the settings prints as text
// that builds the same bytes; bad text writes no file.
TEST(ModelPack, SavedModelComesBackFromItsText) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start()) << Session.Stderr();
  // The Edit is ended before the Model is created, and the quit comes last, so the settings file
  // read below already holds the new Model.
  RunSteps(Session, {
      {{"create", "Command", "with", "name=Mine", "and", "model=Copy a Web Site"}},
      {{"set", "UserData", "HelpText", "of", "Command", "Mine", "to", "Mine, all mine"}},
      {{"set", "UserData", "DisplayType", "of", "Field", "URL", "of", "Command", "Mine", "to",
        "URL"}},
      {{"do", "Edit", "of", "Command", "Mine"}},
      {{"create", "Model", "with", "name=Mine"}},
      {{"quit"}},
  });
  // The application has to be gone before its settings file is read: from here on nothing writes
  // it, and model-text and ModelBytes see the same contents.
  ASSERT_EQ(Session.WaitForExit(), 0);

  std::string TextPath = Session.Home() + "/mine.json", Built = Session.Home() + "/Mine";
  CtlResult Text = Session.Ctl({"model-text", Session.SettingsFile()});
  ASSERT_EQ(Text.ExitCode, 0) << Text.Output;
  std::ofstream(TextPath) << Text.Output;
  CtlResult Build = Session.Ctl({"model-build", TextPath, Built});
  ASSERT_EQ(Build.ExitCode, 0) << Build.Output;
  // ModelBytes gives an empty string for a file it can't read, so without this check two failures
  // would pass as equal in the next line.
  EXPECT_FALSE(ModelBytes(Built).empty());
  EXPECT_EQ(ModelBytes(Built), ModelBytes(Session.SettingsFile()));

  std::ofstream(TextPath) << "{\n  \"Name\": \"Mine\",\n  \"Trigger\": [1]\n}\n";
  std::string Refused = Session.Home() + "/Refused";
  Build = Session.Ctl({"model-build", TextPath, Refused});
  EXPECT_EQ(Build.ExitCode, 1);
  EXPECT_EQ(Build.Output, "kalvanectl: " + TextPath + ":3:14: \"Trigger\" must be a string\n");
  // Neither the target nor its ".new" neighbour may be left behind when the text is refused.
  EXPECT_FALSE(FileExists(Refused));
  EXPECT_FALSE(FileExists(Refused + ".new"));
}

}  // namespace
