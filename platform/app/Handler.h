// BHandler: an object that receives messages and takes part in scripting.
#pragma once

#include <string>

#include "app/Archivable.h"

class BLooper;

class BHandler : public BArchivable {
 public:
  explicit BHandler(const char* name = nullptr);
  explicit BHandler(BMessage* archive);  // the name comes from "_name"
  virtual ~BHandler();

  // Adds "class" and, when the handler has a name, "_name".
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

  // A number that names this handler for as long as the process lives;
  // never reused, so a stale one finds nothing.
  int32 Token() const { return m_Token; }
  // For a handler built off the loop thread while no other thread builds
  // handlers: takes the token that building them one by one would have
  // given it, one that those built alongside it took.
  void SetToken(int32 token) { m_Token = token; }

 private:
  friend class BLooper;
  void SetLooper(BLooper* looper);
  bool ReplyToGetProperty(BMessage* message);  // false: not ours

  // Largest first, so that no padding falls between them: a library keeps
  // four handlers per Command.
  std::string m_Name;
  BLooper* m_Looper = nullptr;
  BHandler* m_NextHandler = nullptr;
  uint32 m_IndexInLooper = 0;  // position in the looper's handler list
  int32 m_Token;
  bool m_HasName = false;
};

// While one lives, the handlers its thread makes take tokens that the
// thread counts itself, from 0, not from the shared count, which threads
// making many handlers side by side would all wait on. Only for handlers
// that are each given a token (SetToken) before they are used. Finish()
// takes as many tokens of the shared count at once and returns the first.
class LocalHandlerTokens {
 public:
  LocalHandlerTokens();
  ~LocalHandlerTokens();  // finishes, unless finished
  LocalHandlerTokens(const LocalHandlerTokens&) = delete;
  LocalHandlerTokens& operator=(const LocalHandlerTokens&) = delete;

  int32 Finish();
  // Gives back Count tokens to the shared count, taken by handlers that
  // were destroyed unused, when nothing has taken a token since.
  static void GiveBack(int32 Count);

 private:
  int32 m_Taken = 0;
  bool m_Finished = false;
};

// Text and code of the reply to a specifier nobody claims.
extern const char* const kSpecifierNotUnderstoodText;  // "Didn't understand the specifier(s)"

// The B_MESSAGE_NOT_UNDERSTOOD reply with "error" and "message".
BMessage not_understood_reply(status_t error, const char* text);
// Sends that reply to the message.
void reply_not_understood(BMessage* message, status_t error, const char* text);
