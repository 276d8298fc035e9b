// The looper: its handlers, its queue, the resolution walk and its own
// scripting properties ("Handler", "Handlers").
#include "app/Looper.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/Messenger.h"
#include "app/PostedReplyTarget.h"
#include "app/PropertyInfo.h"

namespace {

// A chain of resolvers longer than this is taken as a loop between them.
constexpr int kMaxResolutionSteps = 256;

// The rows of the looper's own table, by position: the number FindMatch
// answers.
enum LooperPropertyRow : int32 {
  kHandlerByIndexRow = 0,  // resolves to the handler at an index
  kHandlersRow,            // get: the messengers of all handlers
  kHandlerCountRow,        // count: the number of handlers
};

// The order must match LooperPropertyRow, since FindMatch answers with a position in this table.
// "Handler" has two rows: one resolves an index to a handler, the other counts them. The empty row
// ends the table.
const property_info kLooperProperties[] = {
    {"Handler", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER}, nullptr, 0,
     {B_MESSENGER_TYPE}, {}, {}},
    {"Handlers", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_MESSENGER_TYPE}, {}, {}},
    {"Handler", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_INT32_TYPE}, {}, {}},
    {},
};

// Guards g_Loopers, which loopers on different threads enter and leave.
std::mutex g_LoopersMutex;
std::vector<const BLooper*> g_Loopers;

}  // namespace

// The pointer is compared and not followed, so asking about a looper that has been destroyed is
// fine.
bool looper_is_alive(const BLooper* looper) {
  std::lock_guard<std::mutex> guard(g_LoopersMutex);
  return looper != nullptr && std::find(g_Loopers.begin(), g_Loopers.end(), looper) != g_Loopers.end();
}

// The looper adds itself before anything else, which makes it handler 0, the place RemoveHandler
// relies on. It joins the list of live loopers last.
BLooper::BLooper(const char* name) : BHandler(name), m_Lock(name) {
  AddHandler(this);
  std::lock_guard<std::mutex> guard(g_LoopersMutex);
  g_Loopers.push_back(this);
}

// The looper leaves the list of live ones first, so looper_is_alive denies it while the rest is
// taken down. Clearing every handler's looper, its own included, keeps the handlers' destructors
// from calling RemoveHandler on a dead object.
BLooper::~BLooper() {
  {
    std::lock_guard<std::mutex> guard(g_LoopersMutex);
    g_Loopers.erase(std::remove(g_Loopers.begin(), g_Loopers.end(), this), g_Loopers.end());
  }
  DropQueue();
  for (BHandler* handler : m_Handlers) handler->SetLooper(nullptr);
  m_Handlers.clear();
}

// --- posting ---------------------------------------------------------------

status_t BLooper::PostMessage(uint32 command) {
  BMessage message(command);
  return PostMessage(&message);
}

// The caller keeps its message, as a copy is queued. Target and reply handler are noted by token
// and not by pointer, so a handler deleted before its turn is found missing and not called.
status_t BLooper::PostMessage(BMessage* message, BHandler* target, BHandler* replyTo) {
  if (message == nullptr) return B_BAD_VALUE;
  if (target != nullptr && target->Looper() != this) return B_MISMATCHED_VALUES;
  std::shared_ptr<BReplyTarget> replyTarget;
  if (replyTo != nullptr && replyTo->Looper() != nullptr)
    replyTarget = std::make_shared<PostedReplyTarget>(replyTo->Looper(), replyTo->Token());
  // -1 stands for the looper itself, which saves HandleOne the search.
  int32 token = (target == nullptr || target == this) ? -1 : target->Token();
  return PostDelivered(std::make_unique<BMessage>(*message), token, std::move(replyTarget),
                       false);
}

status_t BLooper::PostDelivered(std::unique_ptr<BMessage> message, int32 targetToken,
                                std::shared_ptr<BReplyTarget> replyTarget, bool sourceWaiting) {
  if (message == nullptr) return B_BAD_VALUE;
  // Marking comes before queuing, because the loop may take the message as soon as Enqueue lets go
  // of the queue.
  message->MarkDelivered(std::move(replyTarget), sourceWaiting);
  Enqueue(QueuedMessage{std::move(message), targetToken});
  return B_OK;
}

void BLooper::Enqueue(QueuedMessage queued, bool atFront) {
  {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    if (atFront)
      m_Queue.push_front(std::move(queued));
    else
      m_Queue.push_back(std::move(queued));
  }
  // Called after the queue's mutex is released, so a loop that wakes at once does not have to wait
  // for it.
  Wake();
}

// The mutex is held just for taking the message out; other threads can post while it is being
// handled.
bool BLooper::NextQueued(QueuedMessage* out) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  if (m_Queue.empty()) return false;
  *out = std::move(m_Queue.front());
  m_Queue.pop_front();
  return true;
}

IDLE_PATH bool BLooper::IsQueueEmpty() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_Queue.empty();
}

IDLE_PATH size_t BLooper::QueuedCount() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  return m_Queue.size();
}

// The queue is emptied by a swap, so the replies go out without the mutex held and a reply that
// leads to a new post cannot deadlock on it.
void BLooper::DropQueue() {
  std::deque<QueuedMessage> dropped;
  {
    std::lock_guard<std::mutex> guard(m_QueueMutex);
    dropped.swap(m_Queue);
  }
  // Senders still waiting learn that no reply will come.
  for (QueuedMessage& queued : dropped)
    if (queued.message->IsSourceWaiting()) queued.message->SendReply(B_NO_REPLY);
}

void BLooper::Wake() {}

// Runs until the queue is empty, so messages that handlers post to this looper meanwhile are
// handled, and counted, in the same call.
int32 BLooper::DispatchQueuedMessages() {
  int32 count = 0;
  QueuedMessage queued;
  while (NextQueued(&queued)) {
    HandleOne(queued);
    ++count;
  }
  return count;
}

// --- delivery --------------------------------------------------------------

void BLooper::HandleOne(QueuedMessage& queued) {
  // The looper stays locked from the token lookup to the end of the delivery, so a handler found
  // cannot be removed by another thread in between.
  Lock();
  BHandler* handler = queued.targetToken < 0 ? this : HandlerForToken(queued.targetToken);
  BMessage* message = queued.message.get();
  if (handler == nullptr) {
    if (message->IsSourceWaiting()) message->SendReply(B_NO_REPLY);  // its handler went away meanwhile
  } else if (!Deliver(message, handler)) {
    // The handler detached the message and owns it now; letting go of it here prevents a second
    // delete.
    queued.message.release();
  }
  queued.message.reset();
  Unlock();
}

// For a message the caller owns and may use again: true means it is still the caller's, false that
// a handler detached it and it must be neither reused nor deleted.
IDLE_PATH bool BLooper::HandleKept(BMessage* message) {
  Lock();
  bool kept = Deliver(message, this);
  Unlock();
  return kept;
}

// The message is current while its handler runs; false when the handler
// detached it.
IDLE_PATH bool BLooper::Deliver(BMessage* message, BHandler* handler) {
  // The outer message and its detached mark are saved and put back, so a delivery made from inside
  // a handler does not disturb the one around it.
  BMessage* outer = m_CurrentMessage;
  bool outerDetached = m_CurrentDetached;
  m_CurrentMessage = message;
  m_CurrentDetached = false;
  handler = ResolveTarget(message, handler);
  if (handler != nullptr) DispatchMessage(message, handler);
  bool detached = m_CurrentDetached;
  // Covers a handler that returned without replying, so the sender is not left waiting. A detached
  // message is passed over, since its new owner replies later.
  if (!detached && message->IsSourceWaiting()) message->SendReply(B_NO_REPLY);
  m_CurrentMessage = outer;
  m_CurrentDetached = outerDetached;
  return !detached;
}

// Walks from handler to handler until one takes the message. For a request about "InternalName" of
// "Handler" 2, the looper pops the "Handler" specifier and returns its handler 2, which then
// matches "InternalName" and returns itself. Null means that an error reply has been sent and
// nothing is to be dispatched.
IDLE_PATH BHandler* BLooper::ResolveTarget(BMessage* message, BHandler* handler) {
  if (!message->HasSpecifiers()) return handler;
  int32 index = -1;
  message->GetCurrentSpecifier(&index);
  if (index < 0) return handler;
  for (int step = 0; step < kMaxResolutionSteps; ++step) {
    BMessage copy;
    BMessage* specifier = &copy;
    int32 what = 0;
    const char* property = nullptr;
    status_t status = ReadSpecifier(message, index, &specifier, &what, &property);
    if (status != B_OK) {
      BMessage reply(B_REPLY);
      reply.AddInt32("error", status);
      message->SendReply(&reply);
      return nullptr;
    }
    bool wasInUse = m_DirectSpecifierInUse;
    // The looper has one reusable specifier message. While a resolver holds it, a nested
    // resolution must use a copy, or it would overwrite the property the outer resolver is still
    // reading. The old mark is restored afterwards, so the outermost user is the one that frees
    // it.
    m_DirectSpecifierInUse = wasInUse || specifier == &m_DirectSpecifier;
    BHandler* next = handler->ResolveSpecifier(message, index, specifier, what, property);
    m_DirectSpecifierInUse = wasInUse;
    // The same handler means it takes the message itself; null means it has already replied.
    if (next == nullptr || next == handler) return next;
    handler = next;
    index = -1;
    message->GetCurrentSpecifier(&index);
    // No specifier is left, so the handler reached is the target.
    if (index < 0) return handler;
  }
  // Reached when 256 steps found no target, as with two handlers that keep returning each other
  // without popping a specifier.
  reply_not_understood(message, B_BAD_SCRIPT_SYNTAX, kSpecifierNotUnderstoodText);
  return nullptr;
}

// The current specifier (at index), its kind and its property, for a
// resolver: a direct specifier of only its property is the looper's own
// message with the property put in place, which is what a copy would be;
// any other is copied into the message *specifier points to.
status_t BLooper::ReadSpecifier(const BMessage* message, int32 index, BMessage** specifier,
                                int32* what, const char** property) {
  if (m_DirectSpecifierInUse || !message->WasDelivered() ||
      !message->FindDirectSpecifier(index, property))
    return message->GetCurrentSpecifier(&index, *specifier, what, property);
  *property = m_DirectSpecifier.MakeDirectSpecifier(*property);
  *specifier = &m_DirectSpecifier;
  *what = B_DIRECT_SPECIFIER;
  return B_OK;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target) {
  if (message == nullptr || target == nullptr) return;
  // Quitting is handled here just for the looper as target; another handler gets B_QUIT_REQUESTED
  // as an ordinary message.
  if (message->what == B_QUIT_REQUESTED && target == this) {
    AnswerQuitRequest(message);
    return;
  }
  target->MessageReceived(message);
}

// Asks QuitRequested for the decision and sends the reply before calling Quit, so the answer is
// out before an override of Quit can begin taking things down.
void BLooper::AnswerQuitRequest(BMessage* message) {
  bool quitting = QuitRequested();
  // The sender hears the answer when it waits for one, or when the request
  // says the system is shutting down.
  if (message->IsSourceWaiting() || message->GetBool("_shutdown_", false)) {
    BMessage reply(B_REPLY);
    reply.AddBool("result", quitting);
    reply.AddInt32("thread", Thread());
    message->SendReply(&reply);
  }
  if (quitting) Quit();
}

bool BLooper::QuitRequested() { return true; }

// Sets a flag and returns, so the handler that is running still finishes.
void BLooper::Quit() { m_QuitRequested = true; }

BMessage* BLooper::CurrentMessage() const { return m_CurrentMessage; }

// Hands ownership to the caller, who replies to the message and deletes it. The mark makes Deliver
// answer false, on which HandleOne gives up its own hold. Outside a delivery there is no current
// message and the result is null.
BMessage* BLooper::DetachCurrentMessage() {
  if (m_CurrentMessage == nullptr) return nullptr;
  m_CurrentDetached = true;
  return m_CurrentMessage;
}

// --- handlers --------------------------------------------------------------

void BLooper::AddHandler(BHandler* handler) { AddHandlers(&handler, 1); }

void BLooper::AddHandlers(BHandler* const* handlers, size_t count) {
  // The handlers of a long list are asked for a few places ahead, since
  // each is in memory of its own.
  constexpr size_t kFetchAhead = 16;
  Lock();
  // Room at least doubles when it runs out, so adding handlers one by one does not move the list
  // each time: a full list of 100 grows to 200 for one more, but to 350 when 250 are added at
  // once.
  if (m_Handlers.size() + count > m_Handlers.capacity())
    m_Handlers.reserve(std::max(m_Handlers.size() + count, 2 * m_Handlers.capacity()));
  for (size_t index = 0; index < count; index++) {
    if (index + kFetchAhead < count) __builtin_prefetch(handlers[index + kFetchAhead], 1);
    BHandler* handler = handlers[index];
    // A handler that already has a looper, this one included, is skipped without a word, so none
    // is listed twice.
    if (handler == nullptr || handler->Looper() != nullptr) continue;
    handler->SetLooper(this);
    handler->m_IndexInLooper = m_Handlers.size();
    m_Handlers.push_back(handler);
  }
  Unlock();
}

// First half of a bulk add: the new places hold null until PlaceHandler fills them. All must be
// filled before the list is used, since HandlerForToken and others follow every entry. With 1
// handler present and a count of 3, places 0 to 2 become indexes 1 to 3.
void BLooper::MakeRoomForHandlers(size_t count) {
  Lock();
  m_FirstPlace = m_Handlers.size();
  m_Handlers.resize(m_FirstPlace + count);
  Unlock();
}

// Takes no lock and leaves the list's size alone: it writes one entry and the handler that goes
// there, so calls for different places and handlers do not touch the same data. The place must be
// below the count given to MakeRoomForHandlers.
void BLooper::PlaceHandler(BHandler* handler, size_t place) {
  handler->SetLooper(this);
  handler->m_IndexInLooper = m_FirstPlace + place;
  m_Handlers[m_FirstPlace + place] = handler;
}

bool BLooper::RemoveHandler(BHandler* handler) {
  // The looper cannot be removed from itself, which keeps it at index 0.
  if (handler == nullptr || handler == this) return false;
  Lock();
  bool removed = handler->Looper() == this;
  if (removed) {
    // The last handler takes the place of the removed one, so that
    // removing any of many handlers costs the same. The looper itself,
    // handler 0, never moves.
    size_t index = handler->m_IndexInLooper;
    // Removing index 2 of 6 moves the handler at 5 to 2, corrects its stored index and shortens
    // the list to 5. Indexes of handlers therefore do not last across a removal. When the last one
    // is removed, it is copied onto itself and then dropped.
    m_Handlers[index] = m_Handlers.back();
    m_Handlers[index]->m_IndexInLooper = index;
    m_Handlers.pop_back();
    handler->SetLooper(nullptr);
    handler->SetNextHandler(nullptr);
  }
  Unlock();
  return removed;
}

int32 BLooper::CountHandlers() const { return static_cast<int32>(m_Handlers.size()); }

BHandler* BLooper::HandlerAt(int32 index) const {
  if (index < 0 || index >= CountHandlers()) return nullptr;
  return m_Handlers[index];
}

// Uses the index stored in the handler, with no search, so each change to the list must keep
// m_IndexInLooper in step.
int32 BLooper::IndexOf(BHandler* handler) const {
  if (handler == nullptr || handler->Looper() != this) return -1;
  return static_cast<int32>(handler->m_IndexInLooper);
}

// Searches the whole list. HandleOne calls this with the looper already locked, so the lock has to
// allow the same thread to take it twice. The pointer returned is protected only as long as the
// caller holds that lock.
BHandler* BLooper::HandlerForToken(int32 token) const {
  // Messengers ask from other threads too.
  m_Lock.Lock();
  auto found = std::find_if(m_Handlers.begin(), m_Handlers.end(),
                            [token](const BHandler* handler) { return handler->Token() == token; });
  BHandler* handler = found != m_Handlers.end() ? *found : nullptr;
  m_Lock.Unlock();
  return handler;
}

IDLE_PATH bool BLooper::Lock() { return m_Lock.Lock(); }

IDLE_PATH void BLooper::Unlock() { m_Lock.Unlock(); }

bool BLooper::IsLocked() const { return m_Lock.IsLocked(); }

// Before a loop thread is known, the calling thread's id is given.
thread_id BLooper::Thread() const {
  thread_id loop = m_LoopThread;
  return loop >= 0 ? loop : gettid();
}

// --- scripting -------------------------------------------------------------

void BLooper::MessageReceived(BMessage* message) {
  int32 index = -1;
  BMessage specifier;
  int32 form = 0;
  const char* property = nullptr;
  if (!message->HasSpecifiers() ||
      message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK) {
    BHandler::MessageReceived(message);
    return;
  }
  BMessage reply(B_REPLY);
  // Stays in place when a row matches but its command does not, which turns the reply into a
  // not-understood one.
  status_t status = B_BAD_SCRIPT_SYNTAX;
  switch (BPropertyInfo(kLooperProperties).FindMatch(message, index, &specifier, form, property)) {
    case kHandlersRow:
      if (message->what != B_GET_PROPERTY) break;
      status = B_OK;
      // After the first failure no more messengers are added, and that failure is what gets
      // reported.
      for (BHandler* handler : m_Handlers)
        if (status == B_OK) status = add_messenger(&reply, "result", BMessenger(handler));
      break;
    case kHandlerCountRow:
      if (message->what != B_COUNT_PROPERTIES) break;
      status = reply.AddInt32("result", CountHandlers());
      break;
    // No match, or the row that only resolves to a handler: the base class answers or passes the
    // message on.
    default:
      BHandler::MessageReceived(message);
      return;
  }
  if (status != B_OK) {
    reply.what = B_MESSAGE_NOT_UNDERSTOOD;
    // The temporary text lives until this call is over, so its pointer is good for the call.
    reply.AddString("message", status == B_BAD_SCRIPT_SYNTAX ? kSpecifierNotUnderstoodText
                                                             : StatusText(status).c_str());
  }
  reply.AddInt32("error", status);
  message->SendReply(&reply);
}

// Tries the looper's own table first and leaves the rest to the base class. A "Handlers" or count
// request is taken by the looper itself; an indexed "Handler" moves on to the handler it names.
BHandler* BLooper::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                    int32 what, const char* property) {
  if (BPropertyInfo(kLooperProperties).FindMatch(message, index, specifier, what, property) < 0)
    return BHandler::ResolveSpecifier(message, index, specifier, what, property);
  if (what != B_INDEX_SPECIFIER && what != B_REVERSE_INDEX_SPECIFIER) return this;
  int32 position = 0;
  if (specifier->FindInt32("index", &position) != B_OK) {
    reply_not_understood(message, B_BAD_SCRIPT_SYNTAX, kSpecifierNotUnderstoodText);
    return nullptr;
  }
  // In 64 bits, so that no index a client sends can overflow.
  int64 at = position;
  // Counts from the end, starting at 1: of 5 handlers, 1 gives index 4, the last, and 5 gives
  // index 0, the looper. A position of 0 gives 5 and is refused as out of range.
  if (what == B_REVERSE_INDEX_SPECIFIER) at = int64(CountHandlers()) - position;
  BHandler* target = at >= 0 && at < CountHandlers() ? HandlerAt(int32(at)) : nullptr;
  if (target == nullptr) {
    reply_not_understood(message, B_BAD_INDEX, "handler index out of range");
    return nullptr;
  }
  // The handler found must see the specifier after this one; left in place, this one would be
  // resolved a second time, against the wrong handler.
  message->PopSpecifier();
  return target;
}

// The looper's suite goes in ahead of the base class's, and a failure stops before the base class
// adds its own.
status_t BLooper::GetSupportedSuites(BMessage* data) {
  status_t status = add_suite(data, "suite/vnd.Be-looper", kLooperProperties);
  return status != B_OK ? status : BHandler::GetSupportedSuites(data);
}
