// Shells that outlive the application: those that ignore the stop at quit
// are killed at quitting time, and those a killed instance left behind are
// ended by the next start; a recorded group that is no longer ours is
// left alone.

#include <signal.h>
#include <unistd.h>

#include "E2ESteps.h"

namespace {

bool ProcessAlive(pid_t Pid) {
  std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  size_t Paren = Stat.rfind(')');
  return Paren != std::string::npos && Paren + 2 < Stat.size() && Stat[Paren + 2] != 'Z';
}

// Creates a logging Command running Line and starts it; the shell writes
// its process id into the file PidFile first. Returns that id.
pid_t RunCommand(KalvaneSession& Session, const std::string& Name, const std::string& Line) {
  std::string PidFile = Session.Home() + "/" + Name + ".pid";
  RunSteps(Session, {
      {{"create", "Command", "with", "name=" + Name}},
      {{"set", "Template", "of", "Command", Name, "to", "echo $$ > \"" + PidFile + "\"; " + Line}},
      {{"set", "LogFileEnable", "of", "Command", Name, "to", "true"}},
      {{"do", "Edit", "of", "Command", Name}},
      {{"do", "Run", "of", "Command", Name}},
  });
  if (!WaitUntil([&] { return ReadFile(PidFile).find('\n') != std::string::npos; })) return -1;
  return std::stoi(ReadFile(PidFile));
}

TEST(HardeningLeftovers, QuitKillsWhatIgnoredTheStopAndLogsIt) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  pid_t Stubborn = RunCommand(Session, "Stubborn", "trap '' TERM; exec sleep 60");
  ASSERT_GT(Stubborn, 0);
  EXPECT_EQ(Session.SignalAndWait(SIGTERM), 0);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(Stubborn); }, 5));
  std::string Log = ReadFile(Session.Home() + "/config/QORVKalvane/Logs/Stubborn");
  EXPECT_NE(Log.find("Command \"Stubborn\" was still running at quitting time; its processes "
                     "were killed on "),
            std::string::npos)
      << Log;
  if (ProcessAlive(Stubborn)) kill(Stubborn, SIGKILL);
}

TEST(HardeningLeftovers, NextStartEndsWhatAKilledInstanceLeftRunning) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  pid_t Sleeper = RunCommand(Session, "Sleeper", "exec sleep 60");
  ASSERT_GT(Sleeper, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(Session.SettingsFile()).find("Sleeper") != std::string::npos; }));
  EXPECT_EQ(Session.SignalAndWait(SIGKILL), 128 + SIGKILL);
  ASSERT_TRUE(ProcessAlive(Sleeper));

  ASSERT_TRUE(Session.Start());
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(Sleeper); }, 5));
  EXPECT_NE(Session.Stderr().find("Ended process group " + std::to_string(Sleeper) +
                                  " of Command \"Sleeper\", left running by an earlier run.\n"),
            std::string::npos)
      << Session.Stderr();
  std::string Log = ResultString(Session.Ctl({"get", "Log", "of", "Command", "Sleeper"}));
  EXPECT_NE(Log.find("Command \"Sleeper\" was still running from an earlier run of QORVKalvane "
                     "(process group " + std::to_string(Sleeper) + "); it was ended on "),
            std::string::npos)
      << Log;
  if (ProcessAlive(Sleeper)) kill(Sleeper, SIGKILL);
}

TEST(HardeningLeftovers, RecordedGroupThatIsNoLongerTheSameIsLeftAlone) {
  KalvaneSession Session;
  // A group leader of our own, but not the one recorded: another start time.
  pid_t Stranger = StartProgram({"setsid", "sleep", "60"}, 2, 2);
  ASSERT_GT(Stranger, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile("/proc/" + std::to_string(Stranger) + "/comm") == "sleep\n"; }));
  std::string BootId = ReadFile("/proc/sys/kernel/random/boot_id");
  WriteFile(Session.Home() + "/config/QORVKalvane/QORVKalvane Running",
            "boot " + BootId + std::to_string(Stranger) + " 1 Ghost\n");
  ASSERT_TRUE(Session.Start());
  EXPECT_TRUE(ProcessAlive(Stranger));
  EXPECT_EQ(Session.Stderr().find("Ended process group"), std::string::npos);
  kill(Stranger, SIGKILL);
  WaitForExit(Stranger, 5);
}

}  // namespace
