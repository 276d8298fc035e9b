// The library survives restarts: the settings file with its ".backup" of
// how it was before the first save of a run, and settings files written on
// other machines (Haiku's format in big-endian order, BeOS R5's format).

#include <signal.h>
#include <sys/stat.h>


#include "E2ESteps.h"
#include "app/AppDefs.h"
#include "app/settings_foreign_format.h"

namespace {

const uint32_t kSettingsWhat = 0x514B4C56;  // 'QKLV'

// Reads the file at Path rather than the running library, so it can be used after Quit, and on the
// ".backup" as well.
std::string Dump(const KalvaneSession& Session, const std::string& Path) {
  return Session.Ctl({"dump", Path}).Output;
}

// The Template echoes the Command's own name, so a later run of the application can tell from
// "echo Second" that the right Command was loaded.
void MakeCommand(const KalvaneSession& Session, const std::string& Name) {
  RunSteps(Session, {
      {{"create", "Command", "with", "name=" + Name}},
      {{"set", "Template", "of", "Command", Name, "to", "echo " + Name}},
      {{"do", "Edit", "of", "Command", Name}},
  });
}

// Returns after the application has exited, so callers can read the settings file without racing
// its last save.
void Quit(KalvaneSession& Session) {
  EXPECT_EQ(Session.Ctl({"quit"}).ExitCode, 0);
  EXPECT_EQ(Session.WaitForExit(), 0) << Session.Stderr();
}

TEST(Persistence, FirstSaveOfEachRunKeepsTheFileOfTheRunBeforeAsBackup) {
  // The one Session is started three times on the same home directory; that is what carries the
  // settings file from run to run.
  KalvaneSession Session;
  std::string Settings = Session.SettingsFile();

  // First run: no file to back up.
  ASSERT_TRUE(Session.Start());
  MakeCommand(Session, "First");
  Quit(Session);
  std::string AfterFirstRun = ReadFile(Settings);
  // An empty string here would make the later comparisons with the backup worthless, so the test
  // stops at once.
  ASSERT_NE(AfterFirstRun, "");
  EXPECT_FALSE(FileExists(Settings + ".backup"));
  EXPECT_FALSE(FileExists(Settings + ".new"));

  // Second run: its save moves the first run's file to ".backup".
  ASSERT_TRUE(Session.Start());
  // The count of 1 shows that the first run's Command was loaded before anything is added to it.
  RunSteps(Session, {{{"count", "Command"}, "(B_INT32_TYPE) : 1 (0x00000001)"}});
  MakeCommand(Session, "Second");
  Quit(Session);
  std::string AfterSecondRun = ReadFile(Settings);
  // The backup must equal the first run's file byte for byte. Had a later save of the second run
  // moved the file again, "Second" would turn up in the backup.
  EXPECT_EQ(ReadFile(Settings + ".backup"), AfterFirstRun);
  EXPECT_FALSE(FileExists(Settings + ".new"));
  EXPECT_NE(Dump(Session, Settings).find("\"_name\" (B_STRING_TYPE) : \"Second\""),
            std::string::npos);
  EXPECT_EQ(Dump(Session, Settings + ".backup").find("\"Second\""), std::string::npos);

  // A run that changes nothing saves nothing and leaves the backup alone;
  // Ctrl-C quits it like the client does.
  ASSERT_TRUE(Session.Start());
  // These steps only read, so there is nothing to save. "second" in lower case finds the Command
  // "Second": the case of a name doesn't matter when it is looked up.
  RunSteps(Session, {
      {{"count", "Command"}, "(B_INT32_TYPE) : 2 (0x00000002)"},
      {{"get", "Template", "of", "Command", "second"}, StringReply("echo Second")},
  });
  EXPECT_EQ(Session.SignalAndWait(SIGINT), 0);
  // Compared byte for byte, so even a rewrite that changed nothing but the form of the file would
  // be noticed.
  EXPECT_EQ(ReadFile(Settings), AfterSecondRun);
  EXPECT_EQ(ReadFile(Settings + ".backup"), AfterFirstRun);
}

TEST(Persistence, LaunchCommandsRunAtEachStartUnlessDisabled) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  // Both Commands are left in editing here, and so neither can start yet.
  for (std::string Name : {"Greeter", "Sleepy"})
    RunSteps(Session, {
        {{"create", "Command", "with", "name=" + Name}},
        {{"set", "Template", "of", "Command", Name, "to", "echo hello from " + Name}},
        {{"set", "Trigger", "of", "Command", Name, "to", "@Launch"}},
    });
  // Disable has to be set before the Edit ends, because a Command with the "@Launch" Trigger
  // starts as soon as it becomes ready; Sleepy would otherwise run once.
  RunSteps(Session, {
      {{"set", "Disable", "of", "Command", "Sleepy", "to", "true"}},
      {{"do", "Edit", "of", "Command", "Greeter"}},
      {{"do", "Edit", "of", "Command", "Sleepy"}},
  });
  // A new "@Launch" Command runs once when it is first ready.
  EXPECT_NE(CollectLog(Session, "Greeter", "exit code of 0").find("hello from Greeter"),
            std::string::npos);
  Quit(Session);

  ASSERT_TRUE(Session.Start());
  EXPECT_NE(CollectLog(Session, "Greeter", "exit code of 0").find("hello from Greeter"),
            std::string::npos);
  EXPECT_TRUE(WaitUntilIdle(Session, "Greeter"));
  // Nothing may have been logged for Sleepy. In the line after, Greeter's Log is empty because
  // CollectLog has already taken the output of its run; a second run would have left new text.
  EXPECT_EQ(ResultString(Session.Ctl({"get", "Log", "of", "Command", "Sleepy"})), "");
  EXPECT_EQ(ResultString(Session.Ctl({"get", "Log", "of", "Command", "Greeter"})), "");  // once
}

// A library as another machine saved it: a Command with a Field and
// UserData, its subsidiary child, a Model of the user's and a temporary
// directory.
ForeignMessage ForeignLibrary() {
  // A piece of UserData is a message of its own that pairs a key with its result. The test later
  // asks for it by the key "Description".
  ForeignMessage Description{B_SIMPLE_DATA, {}};
  Description.String("key", {"Description"}).String("result", {"Where the files go"});
  ForeignMessage DestDir{B_ARCHIVED_OBJECT, {}};
  DestDir.String("class", {"Field"})
      .String("_name", {"DestDir"})
      .Messages("UserData", {Description})
      .String("Value", {"/boot/home/Downloads"});

  // Commands, subsidiary children and Models are all archived in this one shape; what tells them
  // apart is the list they are put in and the Subsidiary flag.
  auto Command = [](const std::string& Name, bool Subsidiary, const std::string& Template,
                    const std::string& Trigger) {
    ForeignMessage Archive{B_ARCHIVED_OBJECT, {}};
    Archive.String("class", {"Command"})
        .String("_name", {Name})
        .Bool("Disabled", false)
        .Bool("LogFileEnabled", true)
        .Bool("Subsidiary", Subsidiary)
        .String("Template", {Template})
        .String("Trigger", {Trigger});
    return Archive;
  };
  // The leading zeros of "03 00" are deliberate input: the Trigger is expected back as the text
  // that was saved, not as a rewritten form of it.
  ForeignMessage Backup = Command("Night Backup", false, "cd \"DestDir\"", "* * * 03 00");
  Backup.Messages("FieldList", {DestDir});

  ForeignMessage Settings{kSettingsWhat, {}};
  // The child's Trigger is its parent's name, and it is listed among the Commands, so a count
  // gives 2. The Model sits in a list of its own and isn't counted with them.
  Settings.String("UserSpecifiedTemporaryDirectory", {"/var/tmp/from-afar"})
      .Messages("CommandList",
                {Backup, Command("Night Backup.001", true, "echo done", "Night Backup")})
      .Messages("ModelList", {Command("My Model", false, "echo mine", "")});
  return Settings;
}

// Between them the three cases cover both byte orders, both file formats, and the short and long
// forms of R5.
const struct {
  const char* Name;
  ForeignFormat Format;
} kForeignFormats[] = {
    {"Haiku, big-endian", ForeignFormat::HaikuBigEndian},
    {"BeOS R5, little-endian, short forms", ForeignFormat::R5LittleEndianShort},
    {"BeOS R5, big-endian, long forms", ForeignFormat::R5BigEndianLong},
};

TEST(Persistence, SettingsFileFromAnotherMachineLoads) {
  for (const auto& Case : kForeignFormats) {
    SCOPED_TRACE(Case.Name);
    // A new Session for each case gives each file its own application and settings, so nothing
    // loaded for one format can stand in for the next.
    KalvaneSession Session;
    // The settings directory is made by the test because the application hasn't run here yet. The
    // file must be in place before Start, which is when the library is loaded.
    mkdir((Session.Home() + "/config/QORVKalvane").c_str(), 0750);
    WriteFile(Session.SettingsFile(), ForeignWriter(Case.Format).Flatten(ForeignLibrary()));
    ASSERT_TRUE(Session.Start()) << Session.Stderr();
    // One library is expected from all three formats, so the same steps serve each of them.
    // Between them they read strings, booleans and messages nested in messages.
    RunSteps(Session, {
        {{"count", "Command"}, "(B_INT32_TYPE) : 2 (0x00000002)"},
        {{"get", "Trigger", "of", "Command", "Night Backup"}, StringReply("* * * 03 00")},
        {{"get", "Value", "of", "Field", "DestDir", "of", "Command", "Night Backup"},
         StringReply("/boot/home/Downloads")},
        {{"get", "UserData", "Description", "of", "Field", "DestDir", "of", "Command",
          "Night Backup"},
         "\"result\" (B_STRING_TYPE) : \"Where the files go\""},
        {{"get", "LogFileEnable", "of", "Command", "Night Backup"}, "(B_BOOL_TYPE) : TRUE"},
        {{"get", "Children", "of", "Command", "Night Backup"},
         "\"result\" (B_STRING_TYPE) : \"Night Backup.001\""},
        {{"get", "Subsidiary", "of", "Command", "Night Backup.001"}, "(B_BOOL_TYPE) : TRUE"},
        {{"get", "Model"}, "\"result\" (B_STRING_TYPE) : \"My Model\""},
        {{"get", "UserTempDir"}, "\"result\" (B_STRING_TYPE) : \"/var/tmp/from-afar\""},
    });
    // Loading must also be quiet: a file that is read correctly but with a complaint on standard
    // error fails.
    EXPECT_EQ(Session.Stderr(), "");
  }
}

}  // namespace
