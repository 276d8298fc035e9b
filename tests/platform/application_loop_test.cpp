// The application's loop: ReadyToRun, the pulse, quit requests from
// messages and signals, and the single-launch rule.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A watched pipe is read as it fills, a bounded chunk per call, with no
// pulse to drive it; the hook that unwatches at the end is not called again
// although the pipe stays readable. The pipe counts as watched only while
// the loop runs and calls its hook.
TEST_F(ApplicationLoop, WatchedDescriptorIsReadWhenReadable) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  TestApp app(0);
  ASSERT_EQ(app.InitCheck(), B_OK);
  std::mutex mutex;
  std::string got;
  int calls = 0, ends_seen = 0, watched_in_hook = 0, watched_after_end = 0;
  app.WatchDescriptor(ends[0], [&] {
    char chunk[4];
    ssize_t count = read(ends[0], chunk, sizeof chunk);
    std::lock_guard<std::mutex> guard(mutex);
    ++calls;
    watched_in_hook += app.IsWatching(ends[0]);
    if (count > 0) got.append(chunk, size_t(count));
    if (count == 0) {
      ++ends_seen;
      app.UnwatchDescriptor(ends[0]);
      watched_after_end += app.IsWatching(ends[0]);
    }
  });
  EXPECT_FALSE(app.IsWatching(ends[0]));  // no loop reads it yet
  std::thread loop([&] { app.Run(); });
  auto locked = [&](auto read) {
    std::lock_guard<std::mutex> guard(mutex);
    return read();
  };
  ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
  EXPECT_TRUE(WaitUntil([&] { return locked([&] { return got == "0123456789"; }); }, 5));
  close(ends[1]);
  EXPECT_TRUE(WaitUntil([&] { return locked([&] { return ends_seen == 1; }); }, 5));
  int calls_at_end = locked([&] { return calls; });
  BMessage request(B_GET_PROPERTY);  // rounds of the loop after the end
  request.AddSpecifier("Greeting");
  for (int round = 0; round < 3; ++round) Request(&app, request);
  EXPECT_EQ(locked([&] { return calls; }), calls_at_end);
  EXPECT_GE(calls_at_end, 4);  // three reads of 4 bytes at least, and the end
  EXPECT_EQ(locked([&] { return watched_in_hook; }), calls_at_end);
  EXPECT_EQ(locked([&] { return watched_after_end; }), 0);
  app.Quit();
  loop.join();
  close(ends[0]);
}

// More descriptors stay readable than a round serves or one wait reports:
// each hook puts its byte back. Every one of them is still served, again
// and again, and none is left behind by the busy others.
TEST_F(ApplicationLoop, ManyBusyDescriptorsAreAllServedInTurn) {
  constexpr int kPipes = 80;
  TestApp app(0);
  ASSERT_EQ(app.InitCheck(), B_OK);
  std::vector<std::array<int, 2>> pipes(kPipes);
  std::vector<std::atomic<int>> calls(kPipes);
  for (int i = 0; i < kPipes; ++i) {
    ASSERT_EQ(pipe2(pipes[i].data(), O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(pipes[i][1], "x", 1), 1);
    app.WatchDescriptor(pipes[i][0], [&, i] {
      char byte;
      if (read(pipes[i][0], &byte, 1) == 1) {
        EXPECT_EQ(write(pipes[i][1], &byte, 1), 1);
      }
      ++calls[i];
    });
  }
  std::thread loop([&] { app.Run(); });
  EXPECT_TRUE(WaitUntil(
      [&] { return std::all_of(calls.begin(), calls.end(), [](auto& n) { return n >= 3; }); }, 5));
  app.Quit();
  loop.join();
  for (auto& ends : pipes) {
    close(ends[0]);
    close(ends[1]);
  }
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

// A quit request ends the round it is dispatched in: a request queued
// behind it in the same round is not served, and its sender hears
// B_NO_REPLY.
TEST_F(ApplicationLoop, RequestBehindAQuitInTheSameRoundGetsNoReply) {
  RunningApp running;
  TestApp& app = running.App();
  // With the looper locked, the loop takes a message and then waits, so
  // that the next two are dispatched in one round.
  app.Lock();
  app.PostMessage(B_ABOUT_REQUESTED);
  EXPECT_TRUE(WaitUntil([&] { return app.WaitingInQueue() == 0; }));
  app.PostMessage(B_QUIT_REQUESTED);
  BMessage reply;
  std::thread sender([&] {
    BMessage greeting(B_GET_PROPERTY);
    greeting.AddSpecifier("Greeting");
    BMessenger(&app).SendMessage(&greeting, &reply, B_INFINITE_TIMEOUT, 2000000);
  });
  EXPECT_TRUE(WaitUntil([&] { return app.WaitingInQueue() == 2; }));
  app.Unlock();
  sender.join();
  EXPECT_EQ(reply.what, B_NO_REPLY);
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
