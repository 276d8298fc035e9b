// What the loop, transport and application tests share: a private runtime
// folder, the test application running its loop in a thread, and sending
// a request to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestApp.h"
#include "app/Messenger.h"

// Points XDG_RUNTIME_DIR at a fresh folder for the life of the object.
class TempRuntimeDir {
 public:
  TempRuntimeDir() {
    char pattern[] = "/tmp/kalvane-test-XXXXXX";
    m_Path = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", m_Path.c_str(), 1);
  }
  ~TempRuntimeDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

// Waits up to two seconds for the condition.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The test application with its loop running in a thread.
class RunningApp {
 public:
  explicit RunningApp(bigtime_t pulseRate = 0) : m_App(pulseRate) {
    EXPECT_EQ(m_App.InitCheck(), B_OK);
    m_Loop = std::thread([this] { m_App.Run(); });
    EXPECT_TRUE(Eventually([this] { return m_App.m_ReadyToRunCalls > 0; }));
  }
  ~RunningApp() { Stop(); }
  void Stop() {
    if (!m_Loop.joinable()) return;
    m_App.Quit();
    m_Loop.join();
  }
  bool LoopEnded() { return !m_App.IsLoopRunning(); }
  TestApp& App() { return m_App; }

 private:
  TestApp m_App;
  std::thread m_Loop;
};

inline BMessage Request(BLooper* looper, const BMessage& request) {
  BMessage sent(request);
  BMessage reply;
  EXPECT_EQ(BMessenger(looper).SendMessage(&sent, &reply, B_INFINITE_TIMEOUT, 2000000), B_OK);
  return reply;
}
