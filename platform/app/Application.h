// BApplication: the looper of the process. Run() serves posted messages,
// the pulse, signals and the scripting transport from one thread.
#pragma once

#include <memory>

#include "app/Looper.h"

class BResources;
class BMessenger;

class BApplication : public BLooper {
 public:
  explicit BApplication(const char* signature);
  BApplication(const char* signature, status_t* error);
  virtual ~BApplication();

  status_t InitCheck() const;
  const char* Signature() const;

  virtual thread_id Run();
  void Quit() override;
  virtual void ReadyToRun();
  virtual void Pulse();
  virtual void AboutRequested();
  void SetPulseRate(bigtime_t rate);
  bigtime_t PulseRate() const;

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
  std::unique_ptr<Impl> m_Impl;
};

extern BApplication* be_app;
