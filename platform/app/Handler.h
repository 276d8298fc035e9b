// BHandler: an object that receives messages and takes part in scripting.
#pragma once

#include <string>

#include "app/Archivable.h"

class BLooper;

class BHandler : public BArchivable {
 public:
  explicit BHandler(const char* name = nullptr);
  explicit BHandler(BMessage* archive);
  virtual ~BHandler();

  status_t Archive(BMessage* into, bool deep = true) const override;
  virtual void MessageReceived(BMessage* message);

  // Resolving a scripting specifier: return this handler to take the
  // message itself, another handler (after popping the specifier), or null
  // after replying with an error. The default answers the standard handler
  // properties and otherwise replies B_MESSAGE_NOT_UNDERSTOOD.
  virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                     int32 what, const char* property);
  // Adds "suites" and "messages" for this class, then its base class's.
  virtual status_t GetSupportedSuites(BMessage* data);

  BLooper* Looper() const;
  void SetName(const char* name);
  const char* Name() const;  // null when the handler has no name
  void SetNextHandler(BHandler* handler);
  BHandler* NextHandler() const;

  bool LockLooper();
  void UnlockLooper();

 private:
  friend class BLooper;
  void SetLooper(BLooper* looper);

  std::string m_Name;
  bool m_HasName = false;
  BLooper* m_Looper = nullptr;
  BHandler* m_NextHandler = nullptr;
};
