// The application's loop: ReadyToRun, the pulse, quit requests from
// messages and signals, and the single-launch rule.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>

#include "application_fixture.h"

namespace {

class ApplicationLoop : public ::testing::Test {
 protected:
  TemporaryHome m_Home;
};

TEST_F(ApplicationLoop, PulsesAtTheRateSetInReadyToRun) {
  RunningApp running(20000);
  TestApp& app = running.App();
  EXPECT_EQ(app.PulseRate(), 20000);
  // 25 pulses take half a second; allow for a slow machine but not for a
  // busy loop.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return app.m_Pulses >= 25; }, 5));
  auto taken = std::chrono::steady_clock::now() - start;
  EXPECT_GE(taken, std::chrono::milliseconds(450));
  EXPECT_LE(taken, std::chrono::milliseconds(1250));
  EXPECT_EQ(app.m_ReadyToRunCalls, 1);
}

TEST_F(ApplicationLoop, NoPulseAtRateZero) {
  RunningApp running(0);
  EXPECT_FALSE(WaitUntil([&] { return running.App().m_Pulses > 0; }, 0.1));
}

TEST_F(ApplicationLoop, RequestsFromAnotherThreadAreServedByTheLoop) {
  RunningApp running;
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Greeting");
  EXPECT_STREQ(Request(&running.App(), request).GetString("result"), "hello");
}

TEST_F(ApplicationLoop, QuitRequestEndsTheLoopWithAReply) {
  RunningApp running;
  // The loop's thread id, taken while the loop runs: once it has quit,
  // Thread() no longer names it.
  ASSERT_TRUE(WaitUntil([&] { return running.App().Thread() != gettid(); }));
  thread_id loopThread = running.App().Thread();
  BMessage reply = Request(&running.App(), BMessage(B_QUIT_REQUESTED));
  EXPECT_TRUE(reply.GetBool("result", false));
  EXPECT_EQ(reply.GetInt32("thread", 0), loopThread);
  EXPECT_TRUE(WaitUntil([&] { return running.LoopEnded(); }));
}

TEST_F(ApplicationLoop, SignalsBecomeQuitRequests) {
  struct Case {
    int signal;
    bool shutdown;
  };
  for (Case c : {Case{SIGINT, false}, Case{SIGTERM, true}}) {
    RunningApp running;
    TestApp& app = running.App();
    syscall(SYS_tgkill, getpid(), app.Thread(), c.signal);
    EXPECT_TRUE(WaitUntil([&] { return running.LoopEnded(); })) << c.signal;
    EXPECT_EQ(app.m_QuitRequests, 1);
    EXPECT_EQ(app.m_LastQuitWasShutdown, c.shutdown);
  }
}

TEST_F(ApplicationLoop, SecondInstanceIsAlreadyRunning) {
  TestApp first;
  ASSERT_EQ(first.InitCheck(), B_OK);
  TestApp second;
  EXPECT_EQ(second.InitCheck(), B_ALREADY_RUNNING);
  // The failed instance leaves the first one's socket alone.
  struct stat info;
  EXPECT_EQ(stat(first.SocketPath(), &info), 0);
}

TEST_F(ApplicationLoop, RefusesAnUnsafeSocketFolder) {
  std::string folder = m_Home.Path("run") + "/kalvane";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  chmod(folder.c_str(), 0755);
  TestApp app;
  EXPECT_EQ(app.InitCheck(), B_PERMISSION_DENIED);

  ASSERT_EQ(rmdir(folder.c_str()), 0);
  ASSERT_EQ(symlink(m_Home.Path("run").c_str(), folder.c_str()), 0);
  TestApp linked;
  EXPECT_EQ(linked.InitCheck(), B_PERMISSION_DENIED);
}

TEST_F(ApplicationLoop, MakesAPrivateFolderAndBadSignaturesFail) {
  {
    TestApp app;
    ASSERT_EQ(app.InitCheck(), B_OK);
    struct stat info;
    ASSERT_EQ(stat((m_Home.Path("run") + "/kalvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
  for (const char* signature : {"", "kalvane", "application/", "application/.."}) {
    BApplication app(signature);
    EXPECT_NE(app.InitCheck(), B_OK) << signature;
  }
}

}  // namespace
