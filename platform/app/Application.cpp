// The application: its loop (posted messages, the pulse, signals and the
// scripting socket, all served by one thread through poll) and its own
// scripting properties.
#include "app/Application.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

struct BApplication::Impl {
  std::string signature;
  status_t initStatus = B_NO_INIT;
  int wakeFd = -1;
  int signalFd = -1;
  TransportServer transport;
  bigtime_t pulseRate = kDefaultPulseRate;
  bigtime_t nextPulse = B_INFINITE_TIMEOUT;
  bool pulsePending = false;
  bool readyToRunCalled = false;
  // What poll is given each round; see the loop's comment.
  std::vector<pollfd> pollSet;
  // The descriptors WatchDescriptor added, each with its hook, in the order
  // they were added; UnwatchDescriptor empties an entry (fd -1) and the
  // loop drops it after the round. watchedPolled: how many the last
  // FillPollSet listed, at the end of pollSet.
  struct Watched {
    int fd;
    std::function<void()> onReadable;
  };
  std::vector<Watched> watched;
  size_t watchedPolled = 0;
  size_t watchedNext = 0;  // where HandleWatched starts next round

  explicit Impl(BLooper* looper) : transport(looper) {}
};

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), m_Impl(std::make_unique<Impl>(this)) {
  Impl& d = *m_Impl;
  d.signature = signature != nullptr ? signature : "";
  if (d.signature.rfind("application/", 0) != 0 || d.signature.size() <= 12) {
    d.initStatus = B_BAD_VALUE;
  } else {
    d.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d.initStatus = d.wakeFd < 0 ? StatusFromErrno(errno) : d.transport.Open(d.signature.c_str());
    // One application object per process.
    if (d.initStatus == B_OK && be_app != nullptr) d.initStatus = B_ALREADY_RUNNING;
  }
  if (d.initStatus == B_OK) be_app = this;
  if (error != nullptr) *error = d.initStatus;
}

BApplication::~BApplication() {
  DropQueue();
  if (m_Impl->wakeFd >= 0) close(m_Impl->wakeFd);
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
// One thread, one poll per round. A round is:
//   1. poll the wake eventfd, the signalfd, the listening socket, every
//      connection and every watched descriptor (a running Command's output
//      pipe), without waiting when messages are already queued;
//   2. handle what poll reported: requests read are queued, watched
//      descriptors read one bounded chunk each;
//   3. dispatch the messages queued at that point, so a request read in
//      step 2 is answered (and its reply sent) in the same round.
// Messages posted while step 3 runs wait for the next round, after another
// look at the descriptors, so a message that keeps posting cannot starve
// the clients. A request costs poll, recv and send: the loop does not wake
// itself for what it queues itself, only other threads write the eventfd.
// The poll set is one buffer kept from round to round and refilled in
// place (O(descriptors) stores, no allocation once it has grown).

namespace {
// The application whose loop runs on this thread, for Wake to tell the
// loop's own posts (no wake needed) from other threads' without a system
// call.
thread_local const BApplication* t_RunningLoop = nullptr;
}  // namespace

thread_id BApplication::Run() {
  Impl& d = *m_Impl;
  if (d.initStatus != B_OK) return d.initStatus;
  m_LoopThread = gettid();
  t_RunningLoop = this;
  SignalDescriptor signals;
  d.signalFd = signals.Fd();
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
  d.signalFd = -1;
  t_RunningLoop = nullptr;
  m_LoopThread = -1;
  return thread;
}

void BApplication::DispatchQueued() {
  Impl& d = *m_Impl;
  for (size_t count = QueuedCount(); count > 0 && !m_QuitRequested; --count) {
    QueuedMessage queued;
    if (!NextQueued(&queued)) return;
    if (queued.message->what == B_PULSE) d.pulsePending = false;
    HandleOne(queued);
  }
}

void BApplication::FillPollSet() {
  Impl& d = *m_Impl;
  d.pollSet.clear();
  d.pollSet.push_back(pollfd{d.wakeFd, POLLIN, 0});
  d.pollSet.push_back(pollfd{d.signalFd, POLLIN, 0});
  d.transport.AddPollFds(&d.pollSet);
  d.watchedPolled = d.watched.size();
  for (const Impl::Watched& watched : d.watched) d.pollSet.push_back(pollfd{watched.fd, POLLIN, 0});
}

void BApplication::WaitForEvents() {
  Impl& d = *m_Impl;
  FillPollSet();
  bigtime_t now = system_time();
  bigtime_t deadline = std::min(d.nextPulse, d.transport.NextDeadline());
  int timeout = IsQueueEmpty() ? poll_timeout_until(deadline, now) : 0;
  std::vector<pollfd>& fds = d.pollSet;
  if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;

  if (fds[0].revents & POLLIN) {
    uint64 count;
    while (read(d.wakeFd, &count, sizeof count) > 0) {
    }
  }
  if (fds[1].revents & POLLIN) {
    signalfd_siginfo info;
    while (read(d.signalFd, &info, sizeof info) == sizeof info) {
      // SIGINT asks to quit; SIGTERM says the system is going away, and
      // SIGHUP that the terminal did: neither waits for a yes.
      BMessage request(B_QUIT_REQUESTED);
      if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGHUP)
        request.AddBool("_shutdown_", true);
      PostMessage(&request);
    }
  }
  size_t watchedFirst = fds.size() - d.watchedPolled;
  d.transport.HandlePollFds(fds, 2);
  HandleWatched(watchedFirst);

  now = system_time();
  d.transport.ExpireDeadlines(now);
  if (d.pulseRate > 0 && now >= d.nextPulse) {
    if (!d.pulsePending) {
      d.pulsePending = true;
      auto pulse = std::make_unique<BMessage>(B_PULSE);
      pulse->MarkDelivered(nullptr, false);
      Enqueue(QueuedMessage{std::move(pulse), -1});
    }
    d.nextPulse += d.pulseRate;
    if (d.nextPulse <= now) d.nextPulse = now + d.pulseRate;  // a slow message made us miss some
  }
}

// At most kWatchedPerRound hooks run in a round, taking turns from where
// the last round stopped: a descriptor passed over is still readable at
// the next poll, and many busy ones cannot make one round long. The hooks
// may watch or unwatch descriptors: an unwatched entry is only emptied
// here, and the list is compacted once every hook has run.
void BApplication::HandleWatched(size_t first) {
  Impl& d = *m_Impl;
  const std::vector<pollfd>& fds = d.pollSet;
  size_t polled = d.watchedPolled, calls = 0;
  for (size_t step = 0; step < polled && calls < kWatchedPerRound; ++step) {
    size_t i = (d.watchedNext + step) % polled;
    if (fds[first + i].revents == 0 || d.watched[i].fd != fds[first + i].fd) continue;
    std::function<void()> hook = d.watched[i].onReadable;  // the hook may grow the list
    hook();
    ++calls;
    d.watchedNext = i + 1;
  }
  std::erase_if(d.watched, [](const Impl::Watched& watched) { return watched.fd < 0; });
}

void BApplication::WatchDescriptor(int fd, std::function<void()> onReadable) {
  if (fd >= 0) m_Impl->watched.push_back(Impl::Watched{fd, std::move(onReadable)});
}

bool BApplication::IsWatching(int fd) const {
  if (!IsLoopRunning()) return false;
  const std::vector<Impl::Watched>& watched = m_Impl->watched;
  return std::any_of(watched.begin(), watched.end(),
                     [fd](const Impl::Watched& entry) { return entry.fd == fd; });
}

void BApplication::UnwatchDescriptor(int fd) {
  for (Impl::Watched& watched : m_Impl->watched)
    if (watched.fd == fd) watched.fd = -1;
  if (!IsLoopRunning()) std::erase_if(m_Impl->watched, [](const Impl::Watched& w) { return w.fd < 0; });
}

void BApplication::SchedulePulse(bigtime_t now) {
  m_Impl->nextPulse = m_Impl->pulseRate > 0 ? now + m_Impl->pulseRate : B_INFINITE_TIMEOUT;
}

void BApplication::Wake() {
  if (m_Impl == nullptr || m_Impl->wakeFd < 0 || t_RunningLoop == this) return;
  uint64 one = 1;
  ssize_t ignored = write(m_Impl->wakeFd, &one, sizeof one);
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

void BApplication::DispatchMessage(BMessage* message, BHandler* target) {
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
