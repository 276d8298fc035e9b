// What stands at the settings file's names: a settings file that is a
// symbolic link (written through), a ".new" that is one (never followed),
// and an unreadable settings file (kept where no rotation reaches it).

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings_sandbox.h"

namespace {

using SettingsFiles = SettingsSandbox;

std::vector<std::string> CommandNamesInFile(const std::string& Path) {
  return ArchiveNames(ReadMessageFile(Path), kCommandListFieldName);
}

bool IsLink(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

TEST_F(SettingsFiles, SettingsFileThatIsALinkIsWrittenThroughTheLink) {
  // A relative link into a dotfile folder, its target not made yet.
  std::string Target = m_Home.Path("dotfiles/kalvane/settings");
  std::filesystem::create_directories(m_Home.Path("dotfiles/kalvane"));
  std::filesystem::create_directories(SettingsDirectory());
  ASSERT_EQ(symlink("../../dotfiles/kalvane/settings", SettingsPath().c_str()), 0);

  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  AddCommand("First");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  ASSERT_EQ(Restart(), B_OK);
  EXPECT_EQ(CommandNames(), std::vector<std::string>{"First"});
  AddCommand("Second");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);

  EXPECT_TRUE(IsLink(SettingsPath()));
  EXPECT_EQ(CommandNamesInFile(Target), (std::vector<std::string>{"First", "Second"}));
  // The rotation happens beside the target.
  EXPECT_EQ(CommandNamesInFile(Target + kBackupFileSuffix), std::vector<std::string>{"First"});
  EXPECT_FALSE(FileExists(Target + kNewFileSuffix));
  EXPECT_FALSE(FileExists(SettingsPath(kSettingsBackupFileName)));
}

TEST_F(SettingsFiles, NewFileThatIsALinkIsReplacedNotFollowed) {
  std::string Victim = m_Home.Path("victim");
  WriteFile(Victim, "precious");
  ASSERT_EQ(chmod(Victim.c_str(), 0644), 0);
  std::filesystem::create_directories(SettingsDirectory());
  ASSERT_EQ(symlink(Victim.c_str(), SettingsPath(kSettingsNewFileName).c_str()), 0);

  AddCommand("Saved");
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_EQ(ReadFile(Victim), "precious");
  struct stat Info;
  ASSERT_EQ(stat(Victim.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0644u);
  EXPECT_FALSE(IsLink(SettingsPath()));
  EXPECT_EQ(CommandNamesInFile(SettingsPath()), std::vector<std::string>{"Saved"});
}

// Two runs used to lose it: the first save moved it to the backup, the
// next run's first save replaced that.
TEST_F(SettingsFiles, UnreadableSettingsFileOutlivesTheNextRuns) {
  const std::string Damaged = "not a settings message";
  WriteFile(SettingsPath(), Damaged);
  for (int Run = 1; Run <= 3; Run++) {
    SCOPED_TRACE(Run);
    testing::internal::CaptureStderr();
    status_t Loaded = Restart();
    std::string Errors = testing::internal::GetCapturedStderr();
    if (Run == 1) {
      EXPECT_NE(Loaded, B_OK);
      EXPECT_NE(Errors.find("keeps the settings file it could not read as \"" +
                            SettingsPath() + kUnreadableFileSuffix + "\""),
                std::string::npos)
          << Errors;
    }
    AddCommand(("Run" + std::to_string(Run)).c_str());
    ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  }
  EXPECT_EQ(ReadFile(SettingsPath() + kUnreadableFileSuffix), Damaged);
  EXPECT_EQ(CommandNamesInFile(SettingsPath()),
            (std::vector<std::string>{"Run1", "Run2", "Run3"}));
}

TEST_F(SettingsFiles, UnreadableFileKeptBeforeIsNotKeptTwiceAndANewOneGetsANumber) {
  WriteFile(SettingsPath(), "damaged once");
  testing::internal::CaptureStderr();
  EXPECT_NE(Restart(), B_OK);
  EXPECT_NE(Restart(), B_OK);  // no save in between: the same file again
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(FileExists(SettingsPath() + kUnreadableFileSuffix + ".2"));

  std::filesystem::remove(SettingsPath());
  WriteFile(SettingsPath(), "damaged twice");
  testing::internal::CaptureStderr();
  EXPECT_NE(Restart(), B_OK);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(SettingsPath() + kUnreadableFileSuffix), "damaged once");
  EXPECT_EQ(ReadFile(SettingsPath() + kUnreadableFileSuffix + ".2"), "damaged twice");
}

}  // namespace
