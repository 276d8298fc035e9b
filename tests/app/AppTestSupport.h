// Shared pieces of the application and record tests: an isolated
// environment and an application object that exposes its loop state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/KalvaneApp.h"

// Points the platform's directories into this program's own temporary
// folder, so that no test touches the user's files. Set again before each
// test, since other fixtures of the program point them elsewhere.
inline void IsolateEnvironment() {
  static const std::string Root = [] {
    char Template[] = "/tmp/kalvane-app-tests-XXXXXX";
    const char* Made = mkdtemp(Template);
    return std::string(Made != nullptr ? Made : "");
  }();
  ASSERT_FALSE(Root.empty());
  for (const char* Variable :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    setenv(Variable, Root.c_str(), 1);
}

// The application with its queue and quit flag in view.
class TestApp : public KalvaneApp {
 public:
  size_t QueuedCount() const { return m_Queue.size(); }
  BMessage* QueuedMessage(size_t Index) const { return m_Queue[Index].message.get(); }
  bool QuitWasCalled() const { return m_QuitRequested; }
};

// Each test gets its own application object in g_App.
class WithApp : public ::testing::Test {
 protected:
  void SetUp() override {
    IsolateEnvironment();
    m_App = std::make_unique<TestApp>();
    g_App = m_App.get();
    g_SettingsNeedSaving = false;
  }
  void TearDown() override {
    g_SettingsNeedSaving = false;  // nothing to save from a test
    m_App.reset();
    g_App = nullptr;
  }
  std::unique_ptr<TestApp> m_App;
};

// A Command with the given Trigger and Subsidiary flag.
inline Command* MakeCommand(const char* Name, const char* Trigger = "",
                            bool Subsidiary = false) {
  Command* CommandPntr = new Command(Name);
  CommandPntr->m_Trigger = Trigger;
  CommandPntr->m_Subsidiary = Subsidiary;
  CommandPntr->ParseTriggerString();
  return CommandPntr;
}
