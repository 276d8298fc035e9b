// The log and work folders that an older version left: made private, and
// files kept under an older file name of their Command moved to the present
// one, with a word on standard error only when something changed.

#include <sys/stat.h>
#include <unistd.h>

#include "support/AppFixture.h"
#include "support/Files.h"

namespace {

class StockFilesUpgrade : public AppFixture {
 protected:
  std::string In(const std::string& Relative) const {
    return m_App->GetSettingsDirectory() + "/" + Relative;
  }
  mode_t ModeOf(const std::string& Relative) const {
    struct stat Info;
    return lstat(In(Relative).c_str(), &Info) == 0 ? Info.st_mode & 07777 : 0;
  }
  std::string Upgrade() {
    ::testing::internal::CaptureStderr();
    m_App->UpgradeStockFiles();
    return ::testing::internal::GetCapturedStderr();
  }
  void AddOwnCommand(const char* Name) { m_App->InternalAddCommand(new Command(Name)); }
};

TEST_F(StockFilesUpgrade, FoldersAndLogFilesBecomePrivateOnce) {
  WriteFile(In("Logs/Backup"), "password on the line\n");
  WriteFile(In("Work/Backup/data"), "work\n");
  WriteFile(In("elsewhere"), "");
  ASSERT_EQ(symlink(In("elsewhere").c_str(), In("Logs/Link").c_str()), 0);
  chmod(In("Logs").c_str(), 0750);
  chmod(In("Logs/Backup").c_str(), 0640);
  chmod(In("Work").c_str(), 0755);
  chmod(In("elsewhere").c_str(), 0644);

  std::string Said = Upgrade();
  EXPECT_EQ(Said, "QORVKalvane: made the log files and work folders in \"" +
                      m_App->GetSettingsDirectory() +
                      "\" private to you (folders 0700, files 0600), 3 changed.\n");
  EXPECT_EQ(ModeOf("Logs"), 0700u);
  EXPECT_EQ(ModeOf("Logs/Backup"), 0600u);
  EXPECT_EQ(ModeOf("Work"), 0700u);
  EXPECT_EQ(ModeOf("elsewhere"), 0644u);  // a link's target is not the log's
  EXPECT_EQ(Upgrade(), "");
}

TEST_F(StockFilesUpgrade, MissingFoldersAreMadePrivateWithoutAWord) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);  // makes the settings folder
  EXPECT_EQ(Upgrade(), "");
  EXPECT_EQ(ModeOf("Logs"), 0700u);
  EXPECT_EQ(ModeOf("Work"), 0700u);
}

TEST_F(StockFilesUpgrade, FilesUnderAnOlderFileNameMoveToThePresentOne) {
  AddOwnCommand("quote`d");
  AddOwnCommand("back\\slash");
  AddOwnCommand("plain");
  Upgrade();  // the folders
  WriteFile(In("Logs/quote`d"), "log\n");
  WriteFile(In("Work/quote`d/data"), "work\n");
  WriteFile(In("Logs/back\\slash"), "older\n");
  WriteFile(In("Logs/back-slash"), "taken\n");  // never replaced
  WriteFile(In("Logs/plain"), "plain\n");

  std::string Said = Upgrade();
  for (const char* Moved : {"Logs/quote`d\" to \"", "Work/quote`d\" to \""})
    EXPECT_NE(Said.find(std::string("QORVKalvane: moved \"") + In(Moved)), std::string::npos)
        << Said;
  EXPECT_NE(Said.find("Upgrading Files: Can't move \"" + In("Logs/back\\slash") + "\" to \"" +
                      In("Logs/back-slash") + "\", the file name of Command \"back\\slash\""),
            std::string::npos)
      << Said;
  EXPECT_EQ(ReadFile(In("Logs/quote-d")), "log\n");
  EXPECT_EQ(ReadFile(In("Work/quote-d/data")), "work\n");
  EXPECT_EQ(ReadFile(In("Logs/back\\slash")), "older\n");
  EXPECT_EQ(ReadFile(In("Logs/back-slash")), "taken\n");
  EXPECT_EQ(ReadFile(In("Logs/plain")), "plain\n");
}

// Moves go in name order, which letter case does not change (their file
// names' byte order would put "B-x" first), and a subsidiary's files are
// its ancestor's, so it has none to move.
TEST_F(StockFilesUpgrade, MovesGoInNameOrderAndSkipSubsidiaries) {
  AddOwnCommand("B`x");
  AddOwnCommand("a`y");
  Command* Top = m_App->InternalFindCommand("a`y");
  Command* Child = new Command("x");
  Child->m_Subsidiary = true;
  Child->m_Trigger = "a`y";
  Child->ParseTriggerString();
  Top->m_CommandChildren = {Child};
  Child->m_CommandParent = Top;
  m_App->InternalAddCommandGuts(Child, Top->Name(), 1);
  m_App->UpdateAncestry();
  ASSERT_FALSE(Child->HasOwnStockPaths());
  Upgrade();  // the folders
  for (const char* Name : {"B`x", "a`y", "a`y.001"}) WriteFile(In(std::string("Logs/") + Name), "");

  const std::string Said = Upgrade();
  const size_t First = Said.find("the file name of Command \"a`y\"");
  const size_t Second = Said.find("the file name of Command \"B`x\"");
  ASSERT_NE(First, std::string::npos) << Said;
  ASSERT_NE(Second, std::string::npos) << Said;
  EXPECT_LT(First, Second);
  EXPECT_EQ(Said.find("a`y.001"), std::string::npos) << Said;
  EXPECT_EQ(ReadFile(In("Logs/a`y.001")), "");
}

}  // namespace
