// The scripting socket: frames in and out, bad frames, slow and foreign
// clients, and that nothing a client does stalls the loop.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>

#include "app/Frame.h"
#include "application_fixture.h"

namespace {

int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendMessage(int fd, const BMessage& message) {
  std::string frame;
  ASSERT_EQ(make_frame(message, &frame), B_OK);
  ASSERT_EQ(send_frame(fd, frame, 2000000), B_OK);
}

void SendBytes(int fd, const std::string& bytes) { ASSERT_EQ(send_frame(fd, bytes, 2000000), B_OK); }

BMessage Receive(int fd, bigtime_t timeout = 2000000) {
  std::string body;
  BMessage reply;
  EXPECT_EQ(receive_frame(fd, &body, timeout), B_OK);
  EXPECT_EQ(reply.Unflatten(body.data(), body.size()), B_OK);
  return reply;
}

// True when the peer closes the connection within two seconds.
bool ClosedByPeer(int fd) {
  return WaitUntil(
      [fd] {
        char byte;
        ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN);
      },
      2);
}

// True when the peer has shut the connection, though unread bytes remain.
bool PeerHasShut(int fd) {
  pollfd peer = {fd, POLLRDHUP, 0};
  return poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

BMessage GetGreeting() {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Greeting");
  return request;
}

std::string LengthWord(uint32 size) {
  std::string word(4, '\0');
  for (int i = 0; i < 4; ++i) word[i] = static_cast<char>(size >> (8 * i));
  return word;
}

class TransportSocket : public ::testing::Test {
 protected:
  TemporaryHome m_Home;
  RunningApp m_Running;
  std::string Path() { return m_Running.App().SocketPath(); }

  // The loop still answers a fresh client promptly.
  void ExpectResponsive() {
    int fd = Connect(Path());
    ASSERT_GE(fd, 0);
    bigtime_t start = system_time();
    SendMessage(fd, GetGreeting());
    EXPECT_STREQ(Receive(fd).GetString("result"), "hello");
    EXPECT_LT(system_time() - start, 200000);
    close(fd);
  }
};

TEST_F(TransportSocket, AnswersRequestsInTurnOnOneConnection) {
  int fd = Connect(Path());
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 3; ++i) {
    SendMessage(fd, GetGreeting());
    BMessage reply = Receive(fd);
    EXPECT_EQ(reply.what, B_REPLY);
    EXPECT_STREQ(reply.GetString("result"), "hello");
  }
  // Two requests sent at once are answered in order.
  BMessage set(B_SET_PROPERTY);
  set.AddSpecifier("Greeting");
  set.AddString("data", "hi");
  std::string both, frame;
  make_frame(set, &frame);
  both += frame;
  make_frame(GetGreeting(), &frame);
  both += frame;
  SendBytes(fd, both);
  EXPECT_EQ(Receive(fd).what, B_REPLY);
  EXPECT_STREQ(Receive(fd).GetString("result"), "hi");
  close(fd);
}

// A connection keeps its request and reply buffers from one exchange to
// the next: large and small ones in turn carry exactly their own bytes.
TEST_F(TransportSocket, LargeAndSmallExchangesInTurnKeepTheirBytes) {
  int fd = Connect(Path());
  ASSERT_GE(fd, 0);
  for (const std::string& greeting : {std::string(100000, 'x'), std::string("hi"),
                                      std::string(1000, 'y'), std::string("")}) {
    BMessage set(B_SET_PROPERTY);
    set.AddSpecifier("Greeting");
    set.AddString("data", greeting.c_str());
    SendMessage(fd, set);
    EXPECT_EQ(Receive(fd).what, B_REPLY);
    SendMessage(fd, GetGreeting());
    EXPECT_EQ(Receive(fd).GetString("result", "(none)"), greeting);
  }
  close(fd);
}

// Each request of a connection arrives with its own what, fields and
// specifiers, and nothing of the one before it.
TEST_F(TransportSocket, EachRequestArrivesAsItWasSent) {
  int fd = Connect(Path());
  ASSERT_GE(fd, 0);
  BMessage set(B_SET_PROPERTY);
  set.AddSpecifier("Greeting");
  set.AddString("data", "hi");
  set.AddInt32("extra", 7);
  SendMessage(fd, set);
  EXPECT_EQ(Receive(fd).what, B_REPLY);
  for (int round = 0; round < 2; ++round) {
    BMessage echo(B_EXECUTE_PROPERTY);
    echo.AddSpecifier("Echo");
    if (round == 1) echo.AddString("data", "again");
    SendMessage(fd, echo);
    BMessage echoed;
    ASSERT_EQ(Receive(fd).FindMessage("result", &echoed), B_OK);
    EXPECT_EQ(echoed.what, B_EXECUTE_PROPERTY);
    EXPECT_EQ(echoed.CountNames(B_ANY_TYPE), round == 0 ? 1 : 2);
    EXPECT_EQ(echoed.GetInt32("extra", -1), -1);
    EXPECT_STREQ(echoed.GetString("data", "(none)"), round == 0 ? "(none)" : "again");
  }
  close(fd);
}

TEST_F(TransportSocket, BadFramesAreAnsweredAndClosed) {
  struct Case {
    const char* label;
    std::string bytes;
    status_t error;
  };
  const Case cases[] = {
      {"not a message", LengthWord(10) + "0123456789", B_NOT_A_MESSAGE},
      {"empty frame", LengthWord(0), B_BAD_DATA},
      {"over 16 MiB", LengthWord(kMaxFrameSize + 1), B_BAD_VALUE},
  };
  for (const Case& c : cases) {
    int fd = Connect(Path());
    ASSERT_GE(fd, 0);
    SendBytes(fd, c.bytes);
    BMessage reply = Receive(fd);
    EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD) << c.label;
    EXPECT_NE(reply.GetInt32("error", B_OK), B_OK) << c.label;
    EXPECT_TRUE(reply.HasString("message")) << c.label;
    EXPECT_TRUE(ClosedByPeer(fd)) << c.label;
    close(fd);
  }
  ExpectResponsive();
  EXPECT_STREQ(Request(&m_Running.App(), GetGreeting()).GetString("result"), "hello");
}

TEST_F(TransportSocket, UnansweredRequestGetsNoReply) {
  int fd = Connect(Path());
  BMessage silent(B_EXECUTE_PROPERTY);
  silent.AddSpecifier("Silent");
  SendMessage(fd, silent);
  EXPECT_EQ(Receive(fd).what, B_NO_REPLY);
  close(fd);
}

// A kept request that is let go unanswered (here: another takes its place)
// tells its client so, and the connection goes on serving that client.
TEST_F(TransportSocket, KeptRequestLetGoUnansweredGetsNoReply) {
  int first = Connect(Path()), second = Connect(Path());
  BMessage stash(B_EXECUTE_PROPERTY), release(B_EXECUTE_PROPERTY);
  stash.AddSpecifier("Stash");
  release.AddSpecifier("Release");
  SendMessage(first, stash);
  SendMessage(second, GetGreeting());
  Receive(second);  // the first request is kept by now
  SendMessage(second, stash);
  EXPECT_EQ(Receive(first).what, B_NO_REPLY);
  SendMessage(first, GetGreeting());
  EXPECT_STREQ(Receive(first).GetString("result"), "hello");
  SendMessage(first, release);
  EXPECT_TRUE(Receive(first).GetBool("result", false));
  EXPECT_STREQ(Receive(second).GetString("result"), "released");
  close(first);
  close(second);
}

TEST_F(TransportSocket, HalfClosedClientStillGetsItsReply) {
  int fd = Connect(Path());
  SendMessage(fd, GetGreeting());
  shutdown(fd, SHUT_WR);
  EXPECT_STREQ(Receive(fd).GetString("result"), "hello");
  EXPECT_TRUE(ClosedByPeer(fd));
  close(fd);
}

TEST_F(TransportSocket, SlowClientLosesItsReplyWithoutStallingTheLoop) {
  int slow = Connect(Path());
  ASSERT_GE(slow, 0);
  BMessage big(B_GET_PROPERTY);
  big.AddSpecifier("Big");
  big.AddInt32("data", 8 * 1024 * 1024);  // far more than the socket buffers hold
  SendMessage(slow, big);
  char byte;
  ASSERT_TRUE(WaitUntil([&] { return recv(slow, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1; }));
  ExpectResponsive();
  // The reply was sent with a 300 ms time-out: past it the connection goes.
  EXPECT_TRUE(WaitUntil([&] { return PeerHasShut(slow); }, 5));
  size_t total = 0;
  char chunk[65536];
  for (;;) {
    ssize_t got = recv(slow, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  EXPECT_LT(total, 8u * 1024 * 1024);
  EXPECT_TRUE(ClosedByPeer(slow));
  close(slow);
  ExpectResponsive();
}

TEST_F(TransportSocket, QuitOverTheSocket) {
  int fd = Connect(Path());
  SendMessage(fd, BMessage(B_QUIT_REQUESTED));
  BMessage reply = Receive(fd);
  EXPECT_TRUE(reply.GetBool("result", false));
  EXPECT_TRUE(reply.HasData("thread", B_INT32_TYPE));
  EXPECT_TRUE(WaitUntil([&] { return m_Running.LoopEnded(); }));
  close(fd);
}

// The loop thread's time on a CPU so far, in ns.
uint64_t LoopCpuTime(thread_id loop) {
  FILE* file = std::fopen(("/proc/self/task/" + std::to_string(loop) + "/schedstat").c_str(), "r");
  unsigned long long ns = 0;
  if (file != nullptr) {
    if (std::fscanf(file, "%llu", &ns) != 1) ns = 0;
    std::fclose(file);
  }
  return ns;
}

// A client that sends its next request while the last one is still being
// answered waits without making the loop spin on its readable socket, and
// is served in order once the answer is out; a kept request's client that
// goes away is let go.
TEST(TransportSendingAhead, WaitsWithoutSpinningAndIsServedInOrder) {
  TemporaryHome home;
  RunningApp running(10000);
  TestApp& app = running.App();
  int ahead = Connect(app.SocketPath()), other = Connect(app.SocketPath());
  ASSERT_GE(ahead, 0);
  ASSERT_GE(other, 0);
  BMessage stash(B_EXECUTE_PROPERTY), release(B_EXECUTE_PROPERTY);
  stash.AddSpecifier("Stash");
  release.AddSpecifier("Release");
  SendMessage(ahead, stash);
  SendMessage(other, GetGreeting());  // answered after the stash is kept
  Receive(other);
  SendMessage(ahead, GetGreeting());

  // Over 20 pulses, the loop is mostly asleep.
  auto expectQuietLoop = [&](const char* when) {
    int32 pulses = app.m_Pulses;
    bigtime_t start = system_time();
    uint64_t cpuBefore = LoopCpuTime(app.Thread());
    ASSERT_TRUE(WaitUntil([&] { return app.m_Pulses >= pulses + 20; }, 5));
    double busy = double(LoopCpuTime(app.Thread()) - cpuBefore) / 1000.0;
    EXPECT_LT(busy / double(system_time() - start), 0.5) << when;
  };
  expectQuietLoop("while a request waits behind a kept one");

  SendMessage(other, release);
  EXPECT_TRUE(Receive(other).GetBool("result", false));
  EXPECT_STREQ(Receive(ahead).GetString("result"), "released");
  EXPECT_STREQ(Receive(ahead).GetString("result"), "hello");

  SendMessage(ahead, stash);
  SendMessage(ahead, GetGreeting());
  close(ahead);
  expectQuietLoop("once the client of a kept request has gone");
  SendMessage(other, release);
  EXPECT_TRUE(Receive(other).GetBool("result", false));
  close(other);
}

std::set<int> OpenDescriptors() {
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    open.insert(std::stoi(entry.path().filename().string()));
  return open;
}

TEST(TransportDescriptors, EveryDescriptorIsCloseOnExec) {
  std::set<int> before = OpenDescriptors();
  TemporaryHome home;
  RunningApp running;
  int fd = Connect(running.App().SocketPath());
  SendMessage(fd, GetGreeting());
  Receive(fd);
  int checked = 0;
  for (int open : OpenDescriptors()) {
    int flags = fcntl(open, F_GETFD);
    if (before.count(open) != 0 || flags < 0) continue;  // not ours, or the listing's own
    EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << open;
    ++checked;
  }
  EXPECT_GE(checked, 5);  // eventfd, signalfd, lock, listener, connection
  close(fd);
}

TEST_F(TransportSocket, AnotherUsersConnectionIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // Open the way for the other user, so that only the credential check
  // stands between it and the application.
  std::string folder = std::filesystem::path(Path()).parent_path();
  chmod(m_Home.Root().c_str(), 0755);
  chmod(m_Home.Path("run").c_str(), 0755);
  chmod(folder.c_str(), 0755);
  chmod(Path().c_str(), 0777);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = Connect(Path());
    if (fd < 0) _exit(4);
    std::string frame;
    make_frame(GetGreeting(), &frame);
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char byte;
    // Refused: the application closes without a word.
    _exit(recv(fd, &byte, 1, 0) <= 0 ? 0 : 5);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(folder.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectResponsive();
}

}  // namespace
