// BApplication: the looper of the process. Run() serves posted messages,
// the pulse, signals and the scripting transport from the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/Looper.h"

class BResources;
class BMessenger;

class BApplication : public BLooper {
 public:
  // The signature is "application/NAME"; NAME also names the folder of the
  // socket clients reach the application at. Only one application of a
  // signature runs per user: a second one fails with B_ALREADY_RUNNING.
  explicit BApplication(const char* signature);
  BApplication(const char* signature, status_t* error);
  virtual ~BApplication();

  status_t InitCheck() const;
  const char* Signature() const;
  const char* SocketPath() const;

  // Runs the loop until Quit(); returns the loop thread's id.
  virtual thread_id Run();
  // Ends the loop after the current message; callable from any thread.
  void Quit() override;
  virtual void ReadyToRun();
  virtual void Pulse();
  virtual void AboutRequested();
  // The platform's default check: there are no windows to ask, so true.
  bool QuitRequested() override;
  // 0 stops the pulse; the default rate is 500000 µs.
  void SetPulseRate(bigtime_t rate);
  bigtime_t PulseRate() const;

  // Has the loop call onReadable whenever fd is readable or at its end,
  // until UnwatchDescriptor(fd); both from the loop thread only. Each call
  // should read a bounded amount, so that one busy descriptor cannot hold
  // the loop.
  void WatchDescriptor(int fd, std::function<void()> onReadable);
  void UnwatchDescriptor(int fd);
  // Whether the running loop calls a hook for fd when it is readable.
  bool IsWatching(int fd) const;

  static BResources* AppResources();

  void MessageReceived(BMessage* message) override;
  void DispatchMessage(BMessage* message, BHandler* target) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

 protected:
  void Wake() override;

 private:
  struct Impl;
  void WaitForEvents();
  void HandleWatched();
  void DispatchQueued();
  void SchedulePulse(bigtime_t now);
  bool ServeScripting(BMessage* message);
  std::unique_ptr<Impl> m_Impl;
};

extern BApplication* be_app;
