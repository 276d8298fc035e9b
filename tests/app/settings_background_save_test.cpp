// The pulse's save in a child process: the file it writes, a save asked
// for while one runs, and a child killed in the middle of its save.

#include <signal.h>

#include "settings_sandbox.h"
#include "support/WaitUntil.h"

namespace {

class BackgroundSave : public SettingsSandbox {
 protected:
  void SetUp() override {
    SettingsSandbox::SetUp();
    ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
    m_App->m_LeastCommandsForBackgroundSave = 0;
  }
  // A pulse that is due to save, and whose save goes to a child.
  void PulseThatSaves() {
    g_SettingsNeedSaving = true;
    m_App->m_TimeSettingsWereLastSaved = system_time() - 61000000;
    m_App->Pulse();
  }
  bool PulseUntilReaped() {
    return WaitUntil([&] {
      m_App->Pulse();
      return m_App->m_SaveChildPid < 0;
    });
  }
};

TEST_F(BackgroundSave, ChildWritesTheBytesOfASaveInTheLoopAndQueuesLaterChanges) {
  AddCommand("Alpha", "echo \"Word\"", {{"Word", "hello"}})->UserDataAddString("Note", "kept");
  AddCommand("Beta");
  m_App->m_UserSpecifiedTemporaryDirectory = "/var/tmp/mine";

  PulseThatSaves();
  ASSERT_GT(m_App->m_SaveChildPid, 0);
  // A change while the child writes: no second child, the flag stays.
  AddCommand("Gamma");
  g_SettingsNeedSaving = true;
  m_App->m_TimeSettingsWereLastSaved = system_time() - 61000000;
  pid_t First = m_App->m_SaveChildPid;
  ASSERT_TRUE(WaitUntil([&] {
    m_App->Pulse();
    return m_App->m_SaveChildPid != First;
  }));
  ASSERT_TRUE(PulseUntilReaped());
  EXPECT_FALSE(m_App->m_LastPulseSaveFailed);
  EXPECT_FALSE(g_SettingsNeedSaving);
  EXPECT_FALSE(FileExists(SettingsPath(kSettingsNewFileName)));
  EXPECT_EQ(ArchiveNames(ReadMessageFile(SettingsPath()), kCommandListFieldName),
            (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  // The child's bytes are the loop's, to the byte.
  const std::string FromChild = ReadFile(SettingsPath());
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_EQ(ReadFile(SettingsPath()), FromChild);
}

// A library this large is archived on threads, which the child starts.
TEST_F(BackgroundSave, ChildOfALargeLibraryWritesTheBytesOfASaveInTheLoop) {
  for (int Index = 0; Index < 5000; Index++)
    AddCommand(("Command " + std::to_string(Index)).c_str(), "echo \"Text\"",
               {{"Text", "some words"}});
  PulseThatSaves();
  ASSERT_GT(m_App->m_SaveChildPid, 0);
  ASSERT_TRUE(PulseUntilReaped());
  EXPECT_FALSE(m_App->m_LastPulseSaveFailed);

  const std::string FromChild = ReadFile(SettingsPath());
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_TRUE(ReadFile(SettingsPath()) == FromChild);
  EXPECT_EQ(CountOf(ReadMessageFile(SettingsPath()), kCommandListFieldName), 5000);
}

TEST_F(BackgroundSave, KilledChildLeavesTheLastGoodFileAndItsChangesAreSavedAtExit) {
  const std::string LongValue(4000, 'v');  // a save long enough to be caught midway
  for (int Index = 0; Index < 2000; Index++)
    AddCommand(("Command " + std::to_string(Index)).c_str(), "echo \"Text\"",
               {{"Text", LongValue.c_str()}});
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  const std::string LastGood = ReadFile(SettingsPath());
  AddCommand("Later");

  PulseThatSaves();
  ASSERT_GT(m_App->m_SaveChildPid, 0);
  kill(m_App->m_SaveChildPid, SIGKILL);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(PulseUntilReaped());
  std::string Errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Errors.rfind("Saving Settings Error: Can't write settings file \"" +
                             SettingsPath(kSettingsNewFileName) + "\"",
                         0),
            0u)
      << Errors;
  EXPECT_TRUE(m_App->m_LastPulseSaveFailed);
  EXPECT_EQ(ReadFile(SettingsPath()), LastGood);

  m_App.reset();
  g_App = nullptr;
  EXPECT_EQ(CountOf(ReadMessageFile(SettingsPath()), kCommandListFieldName), 2001);
}

TEST_F(BackgroundSave, QuitWhileAChildWritesSavesInTheLoop) {
  AddCommand("Kept");
  PulseThatSaves();
  ASSERT_GT(m_App->m_SaveChildPid, 0);
  AddCommand("AfterTheFork");
  m_App.reset();
  g_App = nullptr;
  EXPECT_EQ(ArchiveNames(ReadMessageFile(SettingsPath()), kCommandListFieldName),
            (std::vector<std::string>{"AfterTheFork", "Kept"}));
}

}  // namespace
