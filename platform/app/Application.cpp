// The application: its loop (posted messages, the pulse, signals and the
// scripting socket, all served by one thread through epoll) and its own
// scripting properties.
#include "app/Application.h"

#include <errno.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/Alert.h"
#include "app/Messenger.h"
#include "app/PropertyInfo.h"
#include "app/Resources.h"
#include "app/TransportServer.h"
#include "support/Deadline.h"

BApplication* be_app = nullptr;

namespace {

constexpr bigtime_t kDefaultPulseRate = 500000;
// Watched descriptors served per round of the loop (see HandleWatched).
constexpr size_t kWatchedPerRound = 8;
// Ready events taken from the epoll set per round, room for every client
// the transport takes and a few hundred running Commands; more wait for
// the next round.
constexpr size_t kEventsPerRound = 512;
// How long replies still pending at quit get to go out.
constexpr bigtime_t kQuitFlushTime = 500000;

// What a row of the application's own table stands for, kept in its
// extra_data (the suites reply publishes these numbers).
enum ApplicationPropertyRow : uint32 {
  kWindowByIndexRow = 0,
  kWindowByNameRow,
  kLooperByIndexRow,
  kLooperByIdRow,
  kLooperByNameRow,
  kApplicationItselfRow,  // the direct rows: the application answers them
};

const property_info kApplicationProperties[] = {
    {"Window", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER}, nullptr, kWindowByIndexRow, {},
     {}, {}},
    {"Window", {}, {B_NAME_SPECIFIER}, nullptr, kWindowByNameRow, {}, {}, {}},
    {"Looper", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER}, nullptr, kLooperByIndexRow, {},
     {}, {}},
    {"Looper", {}, {B_ID_SPECIFIER}, nullptr, kLooperByIdRow, {}, {}, {}},
    {"Looper", {}, {B_NAME_SPECIFIER}, nullptr, kLooperByNameRow, {}, {}, {}},
    {"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, kApplicationItselfRow,
     {B_STRING_TYPE}, {}, {}},
    {"Window", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, nullptr, kApplicationItselfRow,
     {B_INT32_TYPE}, {}, {}},
    {"Loopers", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, kApplicationItselfRow,
     {B_MESSENGER_TYPE}, {}, {}},
    {"Windows", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, kApplicationItselfRow,
     {B_MESSENGER_TYPE}, {}, {}},
    {"Looper", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, nullptr, kApplicationItselfRow,
     {B_INT32_TYPE}, {}, {}},
    {},
};

// SIGINT, SIGTERM and SIGHUP arrive through a descriptor while the loop
// runs.
class SignalDescriptor {
 public:
  SignalDescriptor() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &m_Previous);
    m_Fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~SignalDescriptor() {
    if (m_Fd >= 0) close(m_Fd);
    pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
  }
  int Fd() const { return m_Fd; }

 private:
  int m_Fd = -1;
  sigset_t m_Previous;
};

// The eventfd other threads write when they queue a message: its event
// only ends the wait.
struct WakeSource final : LoopSource {
  int fd = -1;
  void Ready(uint32) override {
    uint64 count;
    while (read(fd, &count, sizeof count) > 0) {
    }
  }
};

// The signalfd: each signal becomes a quit request.
struct SignalSource final : LoopSource {
  int fd = -1;
  BLooper* looper = nullptr;
  void Ready(uint32) override {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == sizeof info) {
      // SIGINT asks to quit; SIGTERM says the system is going away, and
      // SIGHUP that the terminal did: neither waits for a yes.
      BMessage request(B_QUIT_REQUESTED);
      if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGHUP)
        request.AddBool("_shutdown_", true);
      looper->PostMessage(&request);
    }
  }
};

// A descriptor WatchDescriptor added: its event is noted, and the hook
// runs in HandleWatched when its turn comes.
struct WatchedSource final : LoopSource {
  int fd;
  std::function<void()> onReadable;
  bool ready = false;
  WatchedSource(int watchedFd, std::function<void()> hook)
      : fd(watchedFd), onReadable(std::move(hook)) {}
  void Ready(uint32) override { ready = true; }
};

}  // namespace

struct BApplication::Impl {
  std::string signature;
  status_t initStatus = B_NO_INIT;
  int epollFd = -1;
  WakeSource wake;
  SignalSource signals;
  TransportServer transport;
  bigtime_t pulseRate = kDefaultPulseRate;
  bigtime_t nextPulse = B_INFINITE_TIMEOUT;
  // The pulse's message, made once and handed to the handler at each
  // pulse without going through the queue; pulseDue: the round's wait
  // found the pulse's time come.
  std::unique_ptr<BMessage> pulseMessage;
  bool pulseDue = false;
  bool readyToRunCalled = false;
  std::array<epoll_event, kEventsPerRound> events;
  // The descriptors WatchDescriptor added, in the order they were added,
  // each in the epoll set with its entry as the event's data (so an entry
  // stays where it is until it is dropped). UnwatchDescriptor takes the
  // descriptor out of the set and empties its entry (fd -1); the loop drops
  // it after the round.
  std::vector<std::unique_ptr<WatchedSource>> watched;
  size_t watchedNext = 0;  // where HandleWatched starts next round

  explicit Impl(BLooper* looper) : transport(looper) { signals.looper = looper; }
};

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), m_Impl(std::make_unique<Impl>(this)) {
  Impl& d = *m_Impl;
  d.signature = signature != nullptr ? signature : "";
  if (d.signature.rfind("application/", 0) != 0 || d.signature.size() <= 12) {
    d.initStatus = B_BAD_VALUE;
  } else {
    d.epollFd = epoll_create1(EPOLL_CLOEXEC);
    d.wake.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.epollFd < 0 || d.wake.fd < 0 || !loop_add(d.epollFd, d.wake.fd, EPOLLIN, &d.wake))
      d.initStatus = StatusFromErrno(errno);
    else
      d.initStatus = d.transport.Open(d.signature.c_str(), d.epollFd);
    // One application object per process.
    if (d.initStatus == B_OK && be_app != nullptr) d.initStatus = B_ALREADY_RUNNING;
  }
  if (d.initStatus == B_OK) be_app = this;
  if (error != nullptr) *error = d.initStatus;
}

BApplication::~BApplication() {
  DropQueue();
  if (m_Impl->wake.fd >= 0) close(m_Impl->wake.fd);
  int epollFd = m_Impl->epollFd;
  m_Impl.reset();  // the connections leave the epoll set before it closes
  if (epollFd >= 0) close(epollFd);
  if (be_app == this) be_app = nullptr;
}

status_t BApplication::InitCheck() const { return m_Impl->initStatus; }

const char* BApplication::Signature() const { return m_Impl->signature.c_str(); }

const char* BApplication::SocketPath() const { return m_Impl->transport.SocketPath().c_str(); }

BResources* BApplication::AppResources() {
  static BResources resources;
  return &resources;
}

// --- the loop --------------------------------------------------------------
//
// One thread, one epoll_wait per round. A round is:
//   1. wait in the epoll set, which holds the wake eventfd, the signalfd,
//      the listening socket, every connection and every watched descriptor
//      (a running Command's output pipe); no waiting when messages are
//      already queued, else until the next pulse or reply deadline;
//   2. hand each ready event to its source: requests read are queued,
//      watched descriptors are noted and then read one bounded chunk each,
//      eight at most, in turn; new clients are taken after that;
//   3. dispatch the messages queued at that point, so a request read in
//      step 2 is answered (and its reply sent) in the same round; then the
//      pulse, when its time has come.
// Messages posted while step 3 runs wait for the next round, after another
// look at the descriptors, so a message that keeps posting cannot starve
// the clients; more than 512 ready events are taken in the next round, and
// the set is level-triggered, so what was not handled is reported again.
//
// Costs: the set is kept in the kernel and changed only when what a
// descriptor waits for changes, so a round costs one epoll_wait plus the
// ready events, whatever the number of idle connections and watched
// descriptors. A request costs epoll_wait (shared by every client ready in
// that round), recv and send: a connection goes on waiting for input while
// its request is answered (see Connection::UpdateInterest), and the loop
// does not wake itself for what it queues itself, only other threads
// write the eventfd. An idle round, the pulse's, is the wait, the pulse
// and nothing else: no walk of the watched descriptors, no allocation (the
// pulse's message is made once), no queue.

namespace {
// The application whose loop runs on this thread, for Wake to tell the
// loop's own posts (no wake needed) from other threads' without a system
// call.
thread_local const BApplication* t_RunningLoop = nullptr;
}  // namespace

IDLE_PATH thread_id BApplication::Run() {
  Impl& d = *m_Impl;
  if (d.initStatus != B_OK) return d.initStatus;
  m_LoopThread = gettid();
  t_RunningLoop = this;
  SignalDescriptor signals;
  d.signals.fd = signals.Fd();
  if (d.signals.fd >= 0) loop_add(d.epollFd, d.signals.fd, EPOLLIN, &d.signals);
  auto ready = std::make_unique<BMessage>(B_READY_TO_RUN);
  ready->MarkDelivered(nullptr, false);
  Enqueue(QueuedMessage{std::move(ready), -1}, true);
  SchedulePulse(system_time());

  while (!m_QuitRequested) {
    WaitForEvents();
    DispatchQueued();
  }

  thread_id thread = m_LoopThread;
  DropQueue();  // waiting clients hear B_NO_REPLY
  d.transport.Flush(system_time() + kQuitFlushTime);
  if (d.signals.fd >= 0) loop_remove(d.epollFd, d.signals.fd);
  d.signals.fd = -1;
  t_RunningLoop = nullptr;
  m_LoopThread = -1;
  return thread;
}

// The pulse comes after the messages queued before it was due, as if it
// had been queued behind them.
IDLE_PATH void BApplication::DispatchQueued() {
  Impl& d = *m_Impl;
  for (size_t count = QueuedCount(); count > 0 && !m_QuitRequested; --count) {
    QueuedMessage queued;
    if (!NextQueued(&queued)) break;
    HandleOne(queued);
  }
  if (!d.pulseDue || m_QuitRequested) return;
  d.pulseDue = false;
  if (d.pulseMessage == nullptr) {
    d.pulseMessage = std::make_unique<BMessage>(B_PULSE);
    d.pulseMessage->MarkDelivered(nullptr, false);
  }
  if (!HandleKept(d.pulseMessage.get())) d.pulseMessage.release();  // a handler took it
}

IDLE_PATH void BApplication::WaitForEvents() {
  Impl& d = *m_Impl;
  bigtime_t now = system_time();
  d.transport.BeforeWait(now);
  bigtime_t deadline = std::min(d.nextPulse, d.transport.NextDeadline());
  int timeout = IsQueueEmpty() ? poll_timeout_until(deadline, now) : 0;
  int count = epoll_wait(d.epollFd, d.events.data(), static_cast<int>(d.events.size()), timeout);
  if (count < 0 && errno != EINTR) return;
  if (count > 0) {
    for (int i = 0; i < count; ++i)
      static_cast<LoopSource*>(d.events[i].data.ptr)->Ready(d.events[i].events);
    d.transport.AfterEvents();
    HandleWatched();
  }

  now = system_time();
  d.transport.ExpireDeadlines(now);
  if (d.pulseRate > 0 && now >= d.nextPulse) {
    d.pulseDue = true;
    d.nextPulse += d.pulseRate;
    if (d.nextPulse <= now) d.nextPulse = now + d.pulseRate;  // a slow message made us miss some
  }
}

// At most kWatchedPerRound hooks run in a round, taking turns from where
// the last round stopped, so many busy descriptors cannot make one round
// long. A descriptor passed over keeps its mark until its turn comes: a
// wait reports at most kEventsPerRound events, and which ones moves from
// wait to wait, so a mark dropped could miss its turn again and again. The
// hooks may watch or unwatch descriptors: an unwatched entry is only
// emptied here, and the list is compacted once every hook has run.
void BApplication::HandleWatched() {
  Impl& d = *m_Impl;
  if (d.watched.empty()) return;
  size_t listed = d.watched.size(), calls = 0;  // entries a hook adds wait for the next round
  for (size_t step = 0; step < listed && calls < kWatchedPerRound; ++step) {
    size_t i = (d.watchedNext + step) % listed;
    WatchedSource& entry = *d.watched[i];
    if (!entry.ready || entry.fd < 0) continue;
    entry.ready = false;
    entry.onReadable();
    ++calls;
    d.watchedNext = i + 1;
  }
  std::erase_if(d.watched, [](const auto& entry) { return entry->fd < 0; });
}

void BApplication::WatchDescriptor(int fd, std::function<void()> onReadable) {
  if (fd < 0) return;
  auto entry = std::make_unique<WatchedSource>(fd, std::move(onReadable));
  // A descriptor the set refuses is not watched: the caller reads it itself.
  if (loop_add(m_Impl->epollFd, fd, EPOLLIN, entry.get())) m_Impl->watched.push_back(std::move(entry));
}

bool BApplication::IsWatching(int fd) const {
  if (!IsLoopRunning()) return false;
  const auto& watched = m_Impl->watched;
  return std::any_of(watched.begin(), watched.end(),
                     [fd](const auto& entry) { return entry->fd == fd; });
}

void BApplication::UnwatchDescriptor(int fd) {
  for (const auto& entry : m_Impl->watched) {
    if (entry->fd != fd) continue;
    loop_remove(m_Impl->epollFd, fd);
    entry->fd = -1;
  }
  if (!IsLoopRunning()) std::erase_if(m_Impl->watched, [](const auto& entry) { return entry->fd < 0; });
}

void BApplication::SchedulePulse(bigtime_t now) {
  m_Impl->nextPulse = m_Impl->pulseRate > 0 ? now + m_Impl->pulseRate : B_INFINITE_TIMEOUT;
}

void BApplication::Wake() {
  if (m_Impl == nullptr || m_Impl->wake.fd < 0 || t_RunningLoop == this) return;
  uint64 one = 1;
  ssize_t ignored = write(m_Impl->wake.fd, &one, sizeof one);
  (void)ignored;
}

void BApplication::Quit() {
  BLooper::Quit();
  Wake();
}

void BApplication::SetPulseRate(bigtime_t rate) {
  m_Impl->pulseRate = std::max<bigtime_t>(rate, 0);
  SchedulePulse(system_time());
  Wake();
}

bigtime_t BApplication::PulseRate() const { return m_Impl->pulseRate; }

// --- hooks -----------------------------------------------------------------

void BApplication::ReadyToRun() {}

void BApplication::Pulse() {}

void BApplication::AboutRequested() {
  BAlert alert("About", program_invocation_short_name, "OK");
  alert.Go();
}

bool BApplication::QuitRequested() { return true; }

IDLE_PATH void BApplication::DispatchMessage(BMessage* message, BHandler* target) {
  switch (message->what) {
    case B_READY_TO_RUN:
      if (!m_Impl->readyToRunCalled) {
        m_Impl->readyToRunCalled = true;
        ReadyToRun();
      }
      return;
    case B_PULSE:
      Pulse();
      return;
    case B_ABOUT_REQUESTED:
      AboutRequested();
      return;
    default:
      BLooper::DispatchMessage(message, target);
  }
}

// --- scripting -------------------------------------------------------------

void BApplication::MessageReceived(BMessage* message) {
  if (!ServeScripting(message)) BLooper::MessageReceived(message);
}

// The application's own properties; false when the message is not one of
// them.
bool BApplication::ServeScripting(BMessage* message) {
  if (message->what != B_GET_PROPERTY && message->what != B_COUNT_PROPERTIES) return false;
  int32 index = -1;
  BMessage specifier;
  int32 form = 0;
  const char* property = nullptr;
  if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK) return false;
  BMessage reply(B_REPLY);
  bool get = message->what == B_GET_PROPERTY;
  if (get && std::strcmp(property, "Name") == 0) {
    reply.AddString("result", program_invocation_short_name);
  } else if (get && std::strcmp(property, "Loopers") == 0) {
    add_messenger(&reply, "result", BMessenger(this));
  } else if (get && std::strcmp(property, "Windows") == 0) {
    // No windows: an empty answer.
  } else if (!get && std::strcmp(property, "Window") == 0) {
    reply.AddInt32("result", 0);
  } else if (!get && std::strcmp(property, "Looper") == 0) {
    reply.AddInt32("result", 1);
  } else {
    return false;
  }
  reply.AddInt32("error", B_OK);
  message->SendReply(&reply);
  return true;
}

BHandler* BApplication::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                         int32 what, const char* property) {
  uint32 row = 0;
  // As on the platform, these rows match at any level of the specifiers.
  if (BPropertyInfo(kApplicationProperties).FindMatch(message, 0, specifier, what, property, &row) < 0)
    return BLooper::ResolveSpecifier(message, index, specifier, what, property);

  status_t error = B_OK;
  switch (row) {
    case kWindowByIndexRow:  // there are no windows
      error = B_BAD_INDEX;
      break;
    case kWindowByNameRow:
      error = B_NAME_NOT_FOUND;
      break;
    case kLooperByIndexRow: {  // the application is the only looper
      int32 position = -1;
      if (specifier->FindInt32("index", &position) != B_OK) {
        error = B_BAD_SCRIPT_SYNTAX;
      } else if ((what == B_INDEX_SPECIFIER ? int64(position) : 1 - int64(position)) != 0) {
        error = B_BAD_INDEX;
      }
      break;
    }
    case kLooperByIdRow: {
      int32 id = -1;
      if (specifier->FindInt32("id", &id) != B_OK) error = B_BAD_SCRIPT_SYNTAX;
      else if (id != Thread()) error = B_BAD_INDEX;
      break;
    }
    case kLooperByNameRow: {
      const char* name = nullptr;
      if (specifier->FindString("name", &name) != B_OK) error = B_BAD_SCRIPT_SYNTAX;
      else if (Name() == nullptr || std::strcmp(name, Name()) != 0) error = B_NAME_NOT_FOUND;
      break;
    }
    case kApplicationItselfRow:
    default:
      return this;
  }
  if (error != B_OK) {
    reply_not_understood(message, error, StatusText(error).c_str());
    return nullptr;
  }
  message->PopSpecifier();
  return this;
}

status_t BApplication::GetSupportedSuites(BMessage* data) {
  status_t status = add_suite(data, "suite/vnd.Be-application", kApplicationProperties);
  return status != B_OK ? status : BLooper::GetSupportedSuites(data);
}
