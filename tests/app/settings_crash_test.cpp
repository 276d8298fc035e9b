// A process killed at any moment of a save leaves a whole settings file.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "settings_sandbox.h"

namespace {

using CrashSafety = SettingsSandbox;

TEST_F(CrashSafety, KillingTheProcessDuringSavesAlwaysLeavesAWholeSettingsFile) {
  constexpr int kCommands = 40;
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  const std::string LongValue(4000, 'v');  // a file big enough to be caught mid-write
  for (int Index = 0; Index < kCommands; Index++)
    AddCommand(("Command " + std::to_string(Index)).c_str(), "echo \"Text\"",
               {{"Text", LongValue.c_str()}});
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);

  std::mt19937 Random(20180217);
  for (int Round = 0; Round < 100; Round++) {
    pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      // Run after run: each load starts a run whose first save rotates the
      // backup, then later saves of the same run.
      for (;;) {
        m_App->LoadSaveSettings(true);
        m_App->LoadSaveSettings(false);
        m_App->LoadSaveSettings(false);
      }
    }
    usleep(1000 + Random() % 30000);
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);

    BMessage Saved = ReadMessageFile(SettingsPath());
    ASSERT_EQ(Saved.what, kSettingsWhatCode) << "after round " << Round;
    ASSERT_EQ(CountOf(Saved, kCommandListFieldName), kCommands) << "after round " << Round;
  }
}

}  // namespace
