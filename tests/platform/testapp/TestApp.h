// A small scriptable application for the platform's tests: the application
// holds Shelves, a Shelf holds Books, a Book has a Title and Pages. Each
// level has its own property table, so requests travel two handlers deep.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"

class Book : public BHandler {
 public:
  Book(const char* name, const char* title, int32 pages);
  void MessageReceived(BMessage* message) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

 private:
  std::string m_Title;
  int32 m_Pages;
};

class Shelf : public BHandler {
 public:
  explicit Shelf(const char* name);
  void AddBook(std::unique_ptr<Book> book);
  void JoinLooper(BLooper* looper);

  void MessageReceived(BMessage* message) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

 private:
  std::vector<std::unique_ptr<Book>> m_Books;
};

class TestApp : public BApplication {
 public:
  explicit TestApp(bigtime_t pulseRate = 0);

  void ReadyToRun() override;
  void Pulse() override;
  void AboutRequested() override;
  void DispatchMessage(BMessage* message, BHandler* target) override;
  void MessageReceived(BMessage* message) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

  // How many messages wait in the queue, from any thread.
  size_t WaitingInQueue() {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    return m_Queue.size();
  }

  // What the loop did, read by the tests from other threads.
  std::atomic<int32> m_ReadyToRunCalls{0};
  std::atomic<int32> m_Pulses{0};
  std::atomic<int32> m_AboutRequests{0};
  std::atomic<int32> m_QuitRequests{0};
  std::atomic<bool> m_LastQuitWasShutdown{false};
  std::atomic<int32> m_RepliesToSelf{0};

 private:
  bigtime_t m_InitialPulseRate;
  std::string m_Greeting = "hello";
  std::vector<std::unique_ptr<Shelf>> m_Shelves;
  BMessage m_LastReplyToSelf;
  std::unique_ptr<BMessage> m_Stashed;
};
