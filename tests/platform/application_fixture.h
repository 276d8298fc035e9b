// What the loop, transport and application tests share: the test
// application running its loop in a thread, and sending a request to it.
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "TestApp.h"
#include "app/Messenger.h"
#include "support/TemporaryHome.h"
#include "support/WaitUntil.h"

// The test application with its loop running in a thread.
class RunningApp {
 public:
  explicit RunningApp(bigtime_t pulseRate = 0) : m_App(pulseRate) {
    EXPECT_EQ(m_App.InitCheck(), B_OK);
    m_Loop = std::thread([this] { m_App.Run(); });
    EXPECT_TRUE(WaitUntil([this] { return m_App.m_ReadyToRunCalls > 0; }));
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
