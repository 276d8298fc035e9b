// Children that misbehave, and many children at once: kalvane reaps every
// one of them, leaks no descriptor and keeps answering meanwhile.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HardeningSupport.h"

namespace {

const int kWorkers = 200;

std::string WorkerName(int Number) {
  char Name[16];
  snprintf(Name, sizeof Name, "Worker%03d", Number);
  return Name;
}

class HardeningProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<BMessage> Library = {
        CommandArchive("Stubborn", "trap '' TERM; echo started; exec sleep 60"),
        CommandArchive("Background", "sleep 2 & echo shell-'done'"),
        CommandArchive("Detached", "sleep 60 & echo shell-'done'"),
        CommandArchive("Endless", "yes 'endless output'"),
        CommandArchive("Starter", "true"),
    };
    for (int Number = 0; Number < kWorkers; Number++)
      Library.push_back(CommandArchive(WorkerName(Number),
                                       "echo begin " + std::to_string(Number) +
                                           "; sleep 3; echo \"fin\"ished " + std::to_string(Number),
                                       "Starter", true));
    ASSERT_TRUE(WriteSettingsFile(m_Session, Library));
    ASSERT_TRUE(m_Session.Start());
    m_Pid = KalvanePid(m_Session);
    ASSERT_GT(m_Pid, 0);
    m_DescriptorsBefore = OpenDescriptorCount(m_Pid);
  }

  // Every child reaped, every descriptor given back. The count before may
  // still hold the connection of the request that found the pid, which
  // the application closes on its own time, so fewer is fine.
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([&] { return ChildProcesses(m_Pid).empty(); }))
        << ChildProcesses(m_Pid).size() << " children left";
    EXPECT_TRUE(ZombieChildren(m_Pid).empty());
    EXPECT_TRUE(WaitUntil([&] { return OpenDescriptorCount(m_Pid) <= m_DescriptorsBefore; }, 5))
        << OpenDescriptorCount(m_Pid) << " descriptors open, " << m_DescriptorsBefore
        << " before";
  }

  bool IsRunning(const std::string& Name) {
    return ResultOf(m_Session, {"get", "Run", "of", "Command", Name}) == "true";
  }
  bool Run(const std::string& Name) {
    return m_Session.Ctl({"do", "Run", "of", "Command", Name}).ExitCode == 0;
  }
  bool Stop(const std::string& Name) {
    return m_Session.Ctl({"delete", "Run", "of", "Command", Name}).ExitCode == 0;
  }
  std::string Log(const std::string& Name) {
    return m_Session.Ctl({"-o", "get", "Log", "of", "Command", Name}).Output;
  }
  // How long kalvane takes to answer a request, in milliseconds.
  long AnswerTime() {
    auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, m_Session.Ctl({"get", "Serial"}).ExitCode);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - Start)
        .count();
  }

  KalvaneSession m_Session;
  pid_t m_Pid = -1;
  int m_DescriptorsBefore = 0;
};

TEST_F(HardeningProcesses, ChildIgnoringTermKeepsRunningUntilKilled) {
  ASSERT_TRUE(Run("Stubborn"));
  // Once it has printed, the shell ignores SIGTERM.
  ASSERT_NE(CollectLog(m_Session, "Stubborn", "started").find("started"), std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return !ChildProcesses(m_Pid).empty(); }));
  pid_t Child = ChildProcesses(m_Pid)[0];
  ASSERT_GT(Child, 1);
  ASSERT_TRUE(Stop("Stubborn"));
  EXPECT_FALSE(WaitUntil([&] { return !IsRunning("Stubborn"); }, 1));  // it outlives a second
  EXPECT_TRUE(Stop("Stubborn"));  // asking again does no harm

  kill(-Child, SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning("Stubborn"); }));
  EXPECT_NE(std::string::npos, Log("Stubborn").find("exit code of 137"));
}

TEST_F(HardeningProcesses, BackgroundJobHoldingTheOutputEndsTheRunWhenItEnds) {
  ASSERT_TRUE(Run("Background"));
  // The shell ends at once; the output has not ended for 0.8 s.
  EXPECT_FALSE(WaitUntil([&] { return !IsRunning("Background"); }, 0.8));
  EXPECT_LT(AnswerTime(), 1000);
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning("Background"); }));
  std::string Text = Log("Background");
  EXPECT_NE(std::string::npos, Text.find("shell-done"));
  EXPECT_NE(std::string::npos, Text.find("exit code of 0"));

  // Stopping reaches the background job too: it is in the shell's group.
  ASSERT_TRUE(Run("Detached"));
  // The shell prints once the job is started.
  ASSERT_NE(CollectLog(m_Session, "Detached", "shell-done").find("shell-done"), std::string::npos);
  ASSERT_TRUE(Stop("Detached"));
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning("Detached"); }, 5));
}

TEST_F(HardeningProcesses, EndlessOutputIsCappedAndStoppable) {
  ASSERT_TRUE(Run("Endless"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(AnswerTime(), 1000);
  std::string First = Log("Endless");
  EXPECT_GT(First.size(), 100000u);
  EXPECT_LE(First.size(), 2000000u + 1);  // the printed result ends with a line end
  ASSERT_TRUE(Stop("Endless"));
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning("Endless"); }));
}

TEST_F(HardeningProcesses, TwoHundredCommandsRunAtOnce) {
  ASSERT_TRUE(Run("Starter"));
  size_t Peak = 0;
  // The log also holds the command line, which is spelled differently.
  auto AllLogged = [&] {
    for (int Number = 0; Number < kWorkers; Number++)
      if (ReadFile(m_Session.Home() + "/config/QORVKalvane/Logs/" + WorkerName(Number))
              .find("finished " + std::to_string(Number) + "\n") == std::string::npos)
        return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        Peak = std::max(Peak, ChildProcesses(m_Pid).size());
        return AllLogged();
      },
      30));
  EXPECT_GE(Peak, static_cast<size_t>(kWorkers * 9 / 10));
  EXPECT_TRUE(WaitUntil([&] {
    return !IsRunning(WorkerName(0)) && !IsRunning(WorkerName(kWorkers - 1));
  }));
  RecordProperty("PeakChildren", static_cast<int>(Peak));
}

}  // namespace
