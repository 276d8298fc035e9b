// The fixture of the tests that need the application object: a temporary
// home and a fresh application in g_App for each test, restartable as the
// program would be.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/KalvaneApp.h"
#include "app/StdFilesLock.h"
#include "support/TemporaryHome.h"

// The application with its queue and quit flag in view.
class InspectableApp : public KalvaneApp {
 public:
  using QueuedEntry = BLooper::QueuedMessage;
  size_t QueuedCount() const { return m_Queue.size(); }
  BMessage* QueuedMessage(size_t Index) const { return m_Queue[Index].message.get(); }
  // Takes the oldest queued message, as the loop would.
  bool TakeQueued(QueuedEntry* OutPntr) { return NextQueued(OutPntr); }
  bool QuitWasCalled() const { return m_QuitRequested; }
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartApp(); }
  void TearDown() override { EndApp(); }

  // Ends this run and starts the next one the way main does: a new
  // application that loads the settings. Tests save explicitly, so nothing
  // is left for the destructor to save.
  status_t Restart() {
    EndApp();
    StartApp();
    return m_App->LoadSaveSettings(true);
  }

  TemporaryHome m_Home;
  std::unique_ptr<InspectableApp> m_App;

 private:
  void StartApp() {
    g_SettingsNeedSaving = false;
    if (g_LockStdFilesPntr == nullptr) g_LockStdFilesPntr = &m_StdFilesLock;
    m_App = std::make_unique<InspectableApp>();
    ASSERT_EQ(m_App->InitCheck(), B_OK);
    g_App = m_App.get();
  }
  void EndApp() {
    g_SettingsNeedSaving = false;  // nothing of a test is saved at the end
    m_App.reset();
    g_App = nullptr;
    if (g_LockStdFilesPntr == &m_StdFilesLock) g_LockStdFilesPntr = nullptr;
  }

  // The standard-handle lock, which main makes before the application.
  BLocker m_StdFilesLock{"Std-In-Out-Err Changed Lock"};
};
