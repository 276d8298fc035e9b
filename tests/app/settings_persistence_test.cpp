// The settings file across restarts: first run, the backup rotation, the
// temporary directory, unreadable files, failed saves, and when the
// application saves.

#include <sys/stat.h>

#include <filesystem>

#include "settings_sandbox.h"

namespace {

using Persistence = SettingsSandbox;

// Names come back in the order the list holds them and in their stored letter case, so comparing
// the result also checks the order in which a save writes the Commands.
std::vector<std::string> CommandNamesInFile(const std::string& Path) {
  return ArchiveNames(ReadMessageFile(Path), kCommandListFieldName);
}

TEST_F(Persistence, FirstRunIsSilentAndItsFirstSaveHoldsOnlyTheTemporaryDirectory) {
  // A backup without a settings file (the file was deleted) stays as it is.
  WriteFile(SettingsPath(kSettingsBackupFileName), "an earlier backup");
  // Both the load and the save run under one capture: a missing settings file is a normal first
  // run, so neither step may print anything.
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_App->LoadSaveSettings(true), B_OK);
  EXPECT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_TRUE(m_App->m_CommandMap.empty());
  EXPECT_EQ(m_App->m_ModelMap.size(), 5u);  // the built-in ones
  EXPECT_FALSE(FileExists(SettingsPath(kSettingsNewFileName)));
  EXPECT_EQ(ReadFile(SettingsPath(kSettingsBackupFileName)), "an earlier backup");

  BMessage Saved = ReadMessageFile(SettingsPath());
  EXPECT_EQ(Saved.what, kSettingsWhatCode);
  // One field name in all means that the built-in Models, the empty Command list and the default
  // log file limit each leave no field behind.
  EXPECT_EQ(Saved.CountNames(B_ANY_TYPE), 1);
  // The fallback "absent" differs from the expected empty string, so a missing field can't pass
  // for one stored as empty.
  EXPECT_STREQ(Saved.GetString(kTemporaryDirectoryFieldName, "absent"), "");

  struct stat Info;
  ASSERT_EQ(stat(SettingsPath().c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0600u);  // Values may hold passwords
}

TEST_F(Persistence, LibrarySurvivesRestartsAndTheBackupIsTheFileFoundAtStart) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  AddCommand("Alpha", "echo \"Word\"", {{"Word", "hello"}})->UserDataAddString("Note", "kept");
  m_App->m_UserSpecifiedTemporaryDirectory = "/var/tmp/mine";
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);

  // Restart gives the status of the new application's load. Command pointers from before it belong
  // to the old application, which is why Alpha is looked up again below.
  ASSERT_EQ(Restart(), B_OK);
  ASSERT_EQ(CommandNames(), std::vector<std::string>{"Alpha"});
  // Looked up in lower case on purpose: finding a Command ignores letter case, while the name
  // listed above keeps its own.
  Command* Alpha = m_App->InternalFindCommand("alpha");
  EXPECT_EQ(Alpha->m_Template, "echo \"Word\"");
  // Asserted rather than expected, because the next line dereferences begin(), which an empty map
  // doesn't allow.
  ASSERT_EQ(Alpha->m_FieldMap.size(), 1u);
  EXPECT_EQ(Alpha->m_FieldMap.begin()->second->m_Value, "hello");
  EXPECT_STREQ(Alpha->UserDataGetString("Note", "", 0), "kept");
  EXPECT_EQ(Alpha->m_CommandState, CS_READY_TO_RUN);
  EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectory, "/var/tmp/mine");

  // The first save of the run keeps the file found at start as the backup;
  // later saves of the same run leave the backup alone.
  AddCommand("Beta");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_EQ(CommandNamesInFile(SettingsPath(kSettingsBackupFileName)),
            std::vector<std::string>{"Alpha"});
  AddCommand("gamma");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  // Had this second save rotated as well, the backup would now hold Alpha and Beta.
  EXPECT_EQ(CommandNamesInFile(SettingsPath(kSettingsBackupFileName)),
            std::vector<std::string>{"Alpha"});
  EXPECT_EQ(CommandNamesInFile(SettingsPath()),
            (std::vector<std::string>{"Alpha", "Beta", "gamma"}));
  // The home folder began without a backup, so the rotation displaced none and had nothing to keep
  // under the older name.
  EXPECT_FALSE(FileExists(SettingsPath(kSettingsOldBackupFileName)));
}

TEST_F(Persistence, LogFileLimitIsStoredOnlyWhenItIsNotTheDefault) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  m_App->m_LogFileLimit = 1000;
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  int64 Stored = 0;
  EXPECT_EQ(ReadMessageFile(SettingsPath()).FindInt64(kLogFileLimitFieldName, &Stored), B_OK);
  EXPECT_EQ(Stored, 1000);
  ASSERT_EQ(Restart(), B_OK);
  EXPECT_EQ(m_App->m_LogFileLimit, 1000);

  // Back to the default, the file is as one that never had the field.
  m_App->m_LogFileLimit = kDefaultLogFileLimit;
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_FALSE(ReadMessageFile(SettingsPath()).HasData(kLogFileLimitFieldName, B_INT64_TYPE));
  // With the field gone from the file, the limit can only come from the default; the 1000 of the
  // earlier run must not linger.
  ASSERT_EQ(Restart(), B_OK);
  EXPECT_EQ(m_App->m_LogFileLimit, kDefaultLogFileLimit);
}

TEST_F(Persistence, AFileWithoutTheTemporaryDirectoryLoadsWithTheDefault) {
  // A fresh application already has an empty directory here, so without this leftover value a load
  // that never touched the member would pass too.
  m_App->m_UserSpecifiedTemporaryDirectory = "/left/over";
  BMessage Settings(kSettingsWhatCode);
  WriteFile(SettingsPath(), FlattenToString(Settings));
  EXPECT_EQ(m_App->LoadSaveSettings(true), B_OK);
  EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectory, "");
}

TEST_F(Persistence, CommandListKeepsTheLaterOfTwoNamesAndDropsWhatDoesNotRebuild) {
  BMessage Settings(kSettingsWhatCode);
  // Builds an archive by hand with just a class, a name and a Template, which allows entries that
  // no save would write.
  auto AddArchive = [&](const char* Class, const char* Name, const char* Template) {
    BMessage Archive(B_ARCHIVED_OBJECT);
    Archive.AddString("class", Class);
    Archive.AddString("_name", Name);
    Archive.AddString("Template", Template);
    Settings.AddMessage(kCommandListFieldName, &Archive);
  };
  AddArchive("Command", "Backup", "first");
  AddArchive("Field", "NotACommand", "");
  AddArchive("NoSuchClass", "Nothing", "");
  // Equal to "Backup" but for letter case, so it takes that Command's place: one entry remains,
  // with the later spelling and the later Template.
  AddArchive("Command", "BACKUP", "second");
  AddArchive("Command", "Other", "");
  WriteFile(SettingsPath(), FlattenToString(Settings));

  testing::internal::CaptureStderr();
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  // Entries that are dropped or replaced are not errors: the load succeeds and prints nothing
  // about them.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CommandNames(), (std::vector<std::string>{"BACKUP", "Other"}));
  EXPECT_EQ(m_App->InternalFindCommand("backup")->m_Template, "second");
}

// An unreadable settings file is reported, and the first save puts it in
// the backup; the backup it displaces, the last good library, is kept.
TEST_F(Persistence, UnreadableSettingsFileIsReportedAndMovedAsideKeepingTheOlderBackup) {
  BMessage Good(kSettingsWhatCode);
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", "Precious");
  Good.AddMessage(kCommandListFieldName, &Archive);
  std::string GoodBytes = FlattenToString(Good);
  // A copy that differs in its what code alone: its bytes read as a message, and the load must
  // still refuse it.
  BMessage OtherWhat = Good;
  OtherWhat.what = B_ARCHIVED_OBJECT;

  const struct {
    const char* Case;
    std::string Bytes;
  } Cases[] = {
      {"another what code", FlattenToString(OtherWhat)},
      {"truncated", GoodBytes.substr(0, GoodBytes.size() - 7)},
      {"not a message", "QORVKalvane was here\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    WriteFile(SettingsPath(), Case.Bytes);
    WriteFile(SettingsPath(kSettingsBackupFileName), GoodBytes);
    // The previous case left the same good bytes under this name, which would satisfy the check
    // below even if this case's save kept nothing. On the first case there is no file, and remove
    // just returns false.
    std::filesystem::remove(SettingsPath(kSettingsOldBackupFileName));

    testing::internal::CaptureStderr();
    EXPECT_NE(Restart(), B_OK);
    std::string Errors = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match at the start only, so this tests a prefix and leaves the
    // error number after the "$" open.
    EXPECT_EQ(Errors.rfind("Loading Settings Error: Can't read settings file \"" + SettingsPath() +
                               "\", error code $",
                           0),
              0u)
        << Errors;
    EXPECT_TRUE(m_App->m_CommandMap.empty());
    // The built-in Models don't depend on the settings file, so they are there even after a failed
    // load.
    EXPECT_EQ(m_App->m_ModelMap.size(), 5u);

    AddCommand("New");
    ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
    // Compared byte for byte, since the displaced file can't be read as a settings message: it
    // must be moved as it is, not rewritten.
    EXPECT_EQ(ReadFile(SettingsPath(kSettingsBackupFileName)), Case.Bytes);
    EXPECT_EQ(ReadFile(SettingsPath(kSettingsOldBackupFileName)), GoodBytes);
    EXPECT_EQ(CommandNamesInFile(SettingsPath()), std::vector<std::string>{"New"});
  }
}

TEST_F(Persistence, FailedSaveIsReportedAndLeavesSettingsAndBackupAsTheyWere) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  AddCommand("One");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  // The restart makes the next save the first of its run, so there is a backup to compare: it
  // holds One, while the settings file holds One and Two.
  ASSERT_EQ(Restart(), B_OK);
  AddCommand("Two");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  std::string Settings = ReadFile(SettingsPath());
  std::string Backup = ReadFile(SettingsPath(kSettingsBackupFileName));

  // The ".new" file cannot be written where a folder of that name stands.
  std::filesystem::create_directory(SettingsPath(kSettingsNewFileName));
  // Makes the library differ from the file, so a save that got through to the settings file would
  // show in its bytes.
  AddCommand("Three");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_App->LoadSaveSettings(false), B_IS_A_DIRECTORY);
  std::string Errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Errors.rfind("Saving Settings Error: Can't write settings file \"" +
                             SettingsPath(kSettingsNewFileName) + "\", error code $",
                         0),
            0u)
      << Errors;
  EXPECT_EQ(ReadFile(SettingsPath()), Settings);
  EXPECT_EQ(ReadFile(SettingsPath(kSettingsBackupFileName)), Backup);
}

TEST_F(Persistence, SettingsDirectoryThatCannotBeMadeIsReported) {
  // A plain file stands where a parent folder is needed, so creating the directory below it must
  // fail.
  WriteFile(m_Home.Path("plainfile"), "");
  m_App->m_SettingsDirectoryPath = m_Home.Path("plainfile/QORVKalvane");
  const std::string Expected =
      "Can't create settings directory \"" + m_Home.Path("plainfile/QORVKalvane") + "\", error code $";
  for (bool DoLoad : {true, false}) {
    testing::internal::CaptureStderr();
    EXPECT_NE(m_App->LoadSaveSettings(DoLoad), B_OK);
    std::string Errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Errors.rfind(
                  std::string(DoLoad ? "Loading" : "Saving") + " Settings Error: " + Expected, 0),
              0u)
        << Errors;
  }
  EXPECT_EQ(m_App->m_ModelMap.size(), 5u);  // the built-in Models only
}

TEST_F(Persistence, SettingsDirectoryIsMadeWhenMissing) {
  // Neither parent folder exists yet, so the save has to create the whole chain, not just the last
  // folder.
  m_App->m_SettingsDirectoryPath = m_Home.Path("deeper/still/QORVKalvane");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_TRUE(FileExists(m_Home.Path("deeper/still/QORVKalvane/") + kSettingsFileName));
}

TEST_F(Persistence, PulseSavesAtMostOnceAMinuteAndTheDestructorSavesWhatIsPending) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  AddCommand("Pending");
  g_SettingsNeedSaving = true;

  // system_time counts microseconds: 59000000 is 59 seconds, just short of the minute, and the
  // 61000000 below is just past it.
  m_App->m_TimeSettingsWereLastSaved = system_time() - 59000000;
  m_App->Pulse();
  EXPECT_FALSE(FileExists(SettingsPath()));
  // The flag has to survive a pulse that comes too early, or no later pulse would know of the
  // change.
  EXPECT_TRUE(g_SettingsNeedSaving);

  m_App->m_TimeSettingsWereLastSaved = system_time() - 61000000;
  m_App->Pulse();
  EXPECT_EQ(CommandNamesInFile(SettingsPath()), std::vector<std::string>{"Pending"});
  EXPECT_FALSE(g_SettingsNeedSaving);

  AddCommand("AtExit");
  // The pulse's save cleared the flag, so the new change has to raise it again.
  g_SettingsNeedSaving = true;
  m_App.reset();
  // The application was just destroyed, so the global must not go on pointing at it.
  g_App = nullptr;
  EXPECT_EQ(CommandNamesInFile(SettingsPath()), (std::vector<std::string>{"AtExit", "Pending"}));
}

TEST_F(Persistence, ChangesOfAFailedPulseSaveAreSavedAtExit) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  AddCommand("Kept");
  g_SettingsNeedSaving = true;
  std::filesystem::create_directory(SettingsPath(kSettingsNewFileName));
  m_App->m_TimeSettingsWereLastSaved = system_time() - 61000000;
  testing::internal::CaptureStderr();
  m_App->Pulse();  // the save fails; the pulse clears the flag all the same
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(g_SettingsNeedSaving);
  EXPECT_FALSE(FileExists(SettingsPath()));

  // With the folder out of the way, the save made by the destructor can write its ".new" file.
  std::filesystem::remove(SettingsPath(kSettingsNewFileName));
  m_App.reset();
  g_App = nullptr;
  // The flag was already false when the application was destroyed, so the destructor can't go by
  // it alone: the failed save has to be remembered apart from it.
  EXPECT_EQ(CommandNamesInFile(SettingsPath()), std::vector<std::string>{"Kept"});
}

}  // namespace
