// The handler's standard scripting: the properties every handler owns
// ("Suites", "Messenger", "InternalName"), the suites request, and the
// replies for what nobody claims.
#include "app/Handler.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/Looper.h"
#include "app/Messenger.h"
#include "app/PropertyInfo.h"

const char* const kSpecifierNotUnderstoodText = "Didn't understand the specifier(s)";

namespace {

// Starts at 1 and stays clear of negative numbers, which HandleOne in the looper reads as the
// looper itself.
std::atomic<int32> g_NextHandlerToken{1};
// The count of the thread's LocalHandlerTokens, while one lives.
thread_local int32* t_LocalTokensPntr = nullptr;

// While a LocalHandlerTokens lives on this thread the number comes from its plain counter, which
// no other thread touches; otherwise it comes from the shared atomic one.
int32 NextToken() {
  return t_LocalTokensPntr != nullptr ? (*t_LocalTokensPntr)++ : g_NextHandlerToken++;
}

const property_info kHandlerProperties[] = {
    {"Suites", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {},
     {{{{"suites", B_STRING_TYPE}}}, {{{"messages", B_PROPERTY_INFO_TYPE}}}}, {}},
    {"Messenger", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_MESSENGER_TYPE}, {}, {}},
    {"InternalName", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_STRING_TYPE}, {}, {}},
    {},
};

}  // namespace

BMessage not_understood_reply(status_t error, const char* text) {
  BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
  reply.AddInt32("error", error);
  reply.AddString("message", text);
  return reply;
}

void reply_not_understood(BMessage* message, status_t error, const char* text) {
  BMessage reply = not_understood_reply(error, text);
  message->SendReply(&reply);
}

BHandler::BHandler(const char* name) : m_Token(NextToken()) { SetName(name); }

BHandler::BHandler(BMessage* archive) : BArchivable(archive), m_Token(NextToken()) {
  const char* name = nullptr;
  if (archive != nullptr && archive->FindString("_name", &name) == B_OK) SetName(name);
}

LocalHandlerTokens::LocalHandlerTokens() { t_LocalTokensPntr = &m_Taken; }

// The thread's pointer leads into this object, so it must be cleared before the object goes, or
// the next handler made on the thread would count in dead memory.
LocalHandlerTokens::~LocalHandlerTokens() {
  if (!m_Finished) Finish();
}

// Clears the thread's pointer, so later handlers use the shared count again, and reserves a whole
// block in one atomic step. With 3 handlers made and the shared count at 10 it returns 10 and
// leaves 13: the local tokens 0, 1 and 2 correspond to 10, 11 and 12.
int32 LocalHandlerTokens::Finish() {
  m_Finished = true;
  t_LocalTokensPntr = nullptr;
  return g_NextHandlerToken.fetch_add(m_Taken);
}

// Subtracting is right for the newest block alone; if another token had been taken since, a number
// in use would be handed out again.
void LocalHandlerTokens::GiveBack(int32 Count) { g_NextHandlerToken.fetch_sub(Count); }

BHandler::~BHandler() {
  // Keeps the looper's list free of a dead pointer. For a looper itself the pointer is already
  // null here, since ~BLooper detaches its whole list, itself included.
  if (m_Looper != nullptr) m_Looper->RemoveHandler(this);
}

status_t BHandler::Archive(BMessage* into, bool deep) const {
  status_t status = BArchivable::Archive(into, deep);
  if (status != B_OK || !m_HasName) return status;
  return into->AddString("_name", m_Name.c_str());
}

// Answers what the handler knows itself, then passes the message along the chain of next handlers.
// The last handler in the chain deals with whatever nobody took.
void BHandler::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_GET_PROPERTY:
      if (ReplyToGetProperty(message)) return;
      break;
    case B_GET_SUPPORTED_SUITES: {
      BMessage reply(B_REPLY);
      status_t status = GetSupportedSuites(&reply);
      reply.AddInt32("error", status);
      message->SendReply(&reply);
      return;
    }
    default:
      break;
  }
  if (m_NextHandler != nullptr) {
    m_NextHandler->MessageReceived(message);
    return;
  }
  // Nobody understood a scripting message: the platform says so on
  // standard output and answers with a bare B_MESSAGE_NOT_UNDERSTOOD.
  if (message->what != B_MESSAGE_NOT_UNDERSTOOD && message->HasSpecifiers()) {
    // A B_MESSAGE_NOT_UNDERSTOOD is left unanswered, so two sides cannot keep sending it back and
    // forth. Messages without specifiers are dropped silently.
    std::printf("BHandler %s: MessageReceived() couldn't understand the message:\n",
                m_HasName ? m_Name.c_str() : "(null)");
    message->PrintToStream();
    std::fflush(stdout);
    message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
  }
}

bool BHandler::ReplyToGetProperty(BMessage* message) {
  int32 index = -1;
  BMessage specifier;
  int32 form = 0;
  const char* property = nullptr;
  status_t status = message->GetCurrentSpecifier(&index, &specifier, &form, &property);
  // Bad syntax goes on to the messenger answer below; any other failure returns false, which lets
  // MessageReceived try the next handler.
  if (status != B_OK && status != B_BAD_SCRIPT_SYNTAX) return false;
  BMessage reply(B_REPLY);
  status_t error = B_OK;
  // Without a usable specifier the handler answers with its messenger.
  if (status != B_OK || index < 0 || std::strcmp(property, "Messenger") == 0) {
    add_messenger(&reply, "result", BMessenger(this));
  } else if (std::strcmp(property, "Suites") == 0) {
    error = GetSupportedSuites(&reply);
  } else if (std::strcmp(property, "InternalName") == 0) {
    reply.AddString("result", m_HasName ? m_Name.c_str() : "");
  } else {
    // Nothing has been sent at this point, so the next handler is free to reply.
    return false;
  }
  reply.AddInt32("error", error);
  message->SendReply(&reply);
  return true;
}

// The end of the line for classes that call their base: a match in the handler's own table makes
// this handler the target, and anything else gets its error reply here. Null therefore tells the
// caller that the sender has been answered.
BHandler* BHandler::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                     int32 what, const char* property) {
  BPropertyInfo info(kHandlerProperties);
  if (info.FindMatch(message, index, specifier, what, property) >= 0) return this;
  reply_not_understood(message, B_BAD_SCRIPT_SYNTAX, kSpecifierNotUnderstoodText);
  return nullptr;
}

status_t BHandler::GetSupportedSuites(BMessage* data) {
  return add_suite(data, "suite/vnd.Be-handler", kHandlerProperties);
}

BLooper* BHandler::Looper() const { return m_Looper; }

// A null name and an empty one are kept apart by m_HasName: Name() gives null for the first and ""
// for the second, and Archive leaves out "_name" for the first.
void BHandler::SetName(const char* name) {
  m_HasName = name != nullptr;
  m_Name = m_HasName ? name : "";
}

const char* BHandler::Name() const { return m_HasName ? m_Name.c_str() : nullptr; }

void BHandler::SetNextHandler(BHandler* handler) { m_NextHandler = handler; }

BHandler* BHandler::NextHandler() const { return m_NextHandler; }

// False means nothing was locked, as for a handler without a looper, so UnlockLooper should follow
// a true answer.
bool BHandler::LockLooper() { return m_Looper != nullptr && m_Looper->Lock(); }

void BHandler::UnlockLooper() {
  if (m_Looper != nullptr) m_Looper->Unlock();
}

void BHandler::SetLooper(BLooper* looper) { m_Looper = looper; }
