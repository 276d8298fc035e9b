// Hostile and numerous clients on the scripting socket of a running
// kalvane: the loop goes on answering everyone else quickly, and nothing in
// the library changes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HardeningSupport.h"
#include "app/AppDefs.h"
#include "app/Frame.h"
#include "support/Files.h"
#include "support/WaitUntil.h"

namespace {

const bigtime_t kReplyTimeout = 5000000;

std::string SocketPath(const KalvaneSession& Session) {
  return Session.Home() + "/run/kalvane/socket";
}

int ConnectTo(const std::string& Path) {
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
  if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

int Connect(const KalvaneSession& Session) { return ConnectTo(SocketPath(Session)); }

std::string SerialRequestFrame() {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Serial");
  std::string Frame;
  make_frame(Request, &Frame);
  return Frame;
}

bool SendAll(int Fd, const std::string& Bytes) {
  return send_frame(Fd, Bytes, kReplyTimeout) == B_OK;
}

// Asks for the application's serial over Fd; false when no good reply came.
bool AskSerial(int Fd, int32* Serial = nullptr) {
  std::string Body;
  BMessage Reply;
  if (!SendAll(Fd, SerialRequestFrame()) || receive_frame(Fd, &Body, kReplyTimeout) != B_OK ||
      Reply.Unflatten(Body.data(), Body.size()) != B_OK || Reply.what != B_REPLY)
    return false;
  int32 Value = 0;
  if (Reply.FindInt32("result", &Value) != B_OK) return false;
  if (Serial != nullptr) *Serial = Value;
  return true;
}

// The reply to a frame the application must refuse, then the end of the
// connection.
void ExpectRefusedAndClosed(int Fd, const char* What) {
  std::string Body;
  BMessage Reply;
  ASSERT_EQ(B_OK, receive_frame(Fd, &Body, kReplyTimeout)) << What;
  ASSERT_EQ(B_OK, Reply.Unflatten(Body.data(), Body.size())) << What;
  EXPECT_EQ(B_MESSAGE_NOT_UNDERSTOOD, Reply.what) << What;
  int32 Error = 0;
  EXPECT_EQ(B_OK, Reply.FindInt32("error", &Error)) << What;
  EXPECT_TRUE(Reply.HasString("message")) << What;
  char Byte;
  EXPECT_EQ(0, recv(Fd, &Byte, 1, 0)) << What << ": the connection stays open";
}

std::string LengthWord(uint32 Length) {
  std::string Word(4, 0);
  for (int Index = 0; Index < 4; Index++) Word[Index] = static_cast<char>(Length >> (8 * Index));
  return Word;
}

// The 99th percentile of the round trips of Count requests, in microseconds.
long ProbeLatency(const KalvaneSession& Session, int Count) {
  int Fd = Connect(Session);
  if (Fd < 0) return -1;
  std::vector<long> Times;
  for (int Index = 0; Index < Count; Index++) {
    auto Start = std::chrono::steady_clock::now();
    if (!AskSerial(Fd)) break;
    Times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - Start)
                        .count());
  }
  close(Fd);
  if (static_cast<int>(Times.size()) != Count) return -1;
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() * 99 / 100];
}

// Our machine is shared with builds, so the bound has head room over the
// 10 ms that an idle machine meets.
const long kLatencyBound = 50000;

class HardeningClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Session.Start());
    ASSERT_EQ(0, m_Session.Ctl({"create", "Command", "with", "name=Keep"}).ExitCode);
    int Fd = Connect(m_Session);
    ASSERT_TRUE(AskSerial(Fd, &m_SerialBefore));
    close(Fd);
  }
  // Nothing but our own valid requests changed anything.
  void TearDown() override {
    int Fd = Connect(m_Session);
    int32 SerialAfter = -1;
    EXPECT_TRUE(AskSerial(Fd, &SerialAfter));
    close(Fd);
    EXPECT_EQ(m_SerialBefore, SerialAfter);
    EXPECT_EQ("1", ResultOf(m_Session, {"count", "Command"}));
  }
  KalvaneSession m_Session;
  int32 m_SerialBefore = -1;
};

TEST_F(HardeningClients, BadFramesAreRefusedAndTheConnectionClosed) {
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case Cases[] = {
      {"frame over 16 MiB", LengthWord(kMaxFrameSize + 1) + std::string(4096, 'x')},
      {"bytes that are no message", LengthWord(64) + std::string(64, '\xa5')},
      {"empty frame", LengthWord(0)},
      {"text instead of frames", "GET / HTTP/1.0\r\n\r\n" + std::string(100, ' ')},
  };
  for (const Case& Each : Cases) {
    int Fd = Connect(m_Session);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(Each.Bytes.size()),
              send(Fd, Each.Bytes.data(), Each.Bytes.size(), MSG_NOSIGNAL))
        << Each.What;
    ExpectRefusedAndClosed(Fd, Each.What);
    close(Fd);
  }
}

TEST_F(HardeningClients, StalledAndRudeClientsDoNotSlowOthers) {
  std::vector<int> Hostile;
  // Silent ones, half a frame, a frame cut short, and requests whose
  // replies nobody reads.
  for (int Index = 0; Index < 300; Index++) Hostile.push_back(Connect(m_Session));
  int Half = Connect(m_Session);
  send(Half, "\x10\x00", 2, MSG_NOSIGNAL);
  int Cut = Connect(m_Session);
  std::string Frame = SerialRequestFrame();
  send(Cut, Frame.data(), Frame.size() / 2, MSG_NOSIGNAL);
  int Deaf = Connect(m_Session);
  std::string Many;
  for (int Index = 0; Index < 5000; Index++) Many += Frame;
  std::thread Flood([&] { send(Deaf, Many.data(), Many.size(), MSG_NOSIGNAL); });
  // Gone before the reply.
  for (int Index = 0; Index < 50; Index++) {
    int Rude = Connect(m_Session);
    send(Rude, Frame.data(), Frame.size(), MSG_NOSIGNAL);
    close(Rude);
  }
  Hostile.insert(Hostile.end(), {Half, Cut, Deaf});
  for (int Fd : Hostile) ASSERT_GE(Fd, 0);

  long P99 = ProbeLatency(m_Session, 300);
  EXPECT_GE(P99, 0) << "a well-behaved client was not answered";
  EXPECT_LT(P99, kLatencyBound);
  RecordProperty("P99Microseconds", static_cast<int>(P99));
  EXPECT_EQ(0, m_Session.Ctl({"get", "Serial"}).ExitCode);

  shutdown(Deaf, SHUT_RDWR);
  Flood.join();
  for (int Fd : Hostile) close(Fd);
}

TEST_F(HardeningClients, HundredClientsAtOnceAreAllAnswered) {
  const int kClients = 100, kRequests = 50;
  std::atomic<int> Answered{0};
  std::atomic<bool> Go{false};
  std::vector<std::thread> Clients;
  for (int Index = 0; Index < kClients; Index++)
    Clients.emplace_back([&] {
      int Fd = Connect(m_Session);
      while (!Go) std::this_thread::yield();
      for (int Request = 0; Request < kRequests && Fd >= 0; Request++)
        if (AskSerial(Fd)) Answered++;
      if (Fd >= 0) close(Fd);
    });
  Go = true;
  long P99 = ProbeLatency(m_Session, 300);
  for (std::thread& Client : Clients) Client.join();
  EXPECT_EQ(kClients * kRequests, Answered.load());
  EXPECT_GE(P99, 0);
  EXPECT_LT(P99, kLatencyBound);
  RecordProperty("P99Microseconds", static_cast<int>(P99));
}

// Out of descriptors with the one in reserve spent too, accepting pauses
// rather than spinning, and a client that connected meanwhile is answered
// once a connection has gone.
TEST_F(HardeningClients, AcceptingResumesOnceADescriptorIsFreeAgain) {
  std::string Folder = "/proc/" + std::to_string(m_Session.Pid()) + "/fd/";
  rlimit None{};
  while (FileExists(Folder + std::to_string(None.rlim_cur))) None.rlim_cur++;
  None.rlim_max = None.rlim_cur;  // the lowest free number is past the limit
  ASSERT_EQ(prlimit(m_Session.Pid(), RLIMIT_NOFILE, &None, nullptr), 0);
  int Holder = Connect(m_Session);  // takes the descriptor in reserve
  ASSERT_TRUE(AskSerial(Holder));
  int Waiting = Connect(m_Session);
  ASSERT_GE(Waiting, 0);
  ASSERT_TRUE(SendAll(Waiting, SerialRequestFrame()));
  EXPECT_TRUE(WaitUntil(
      [&] { return m_Session.Stderr().find("no descriptor left") != std::string::npos; }, 5));
  close(Holder);
  std::string Body;
  EXPECT_EQ(B_OK, receive_frame(Waiting, &Body, kReplyTimeout));
  close(Waiting);
}

TEST_F(HardeningClients, AnotherUsersConnectionIsClosedUnanswered) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  // Past the private folder (reached here through a descriptor of the
  // socket itself), only the check of the peer's user stands in the way.
  ASSERT_EQ(0, chmod(SocketPath(m_Session).c_str(), 0777));
  int PathFd = open(SocketPath(m_Session).c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(PathFd, 0);
  const std::string Through = "/proc/self/fd/" + std::to_string(PathFd);
  const std::string Frame = SerialRequestFrame();
  const uid_t kNobody = 65534;

  pid_t Child = fork();
  if (Child == 0) {
    // 0: closed without an answer; 2: answered; 10 and up: could not try.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
    prctl(PR_SET_DUMPABLE, 1);  // /proc/self stays ours after the change of user
    int Fd = ConnectTo(Through);
    if (Fd < 0) _exit(11);
    send(Fd, Frame.data(), Frame.size(), MSG_NOSIGNAL);
    char Byte;
    _exit(recv(Fd, &Byte, 1, 0) > 0 ? 2 : 0);
  }
  close(PathFd);
  int Status = 0;
  ASSERT_EQ(Child, waitpid(Child, &Status, 0));
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(0, WEXITSTATUS(Status));
  EXPECT_TRUE(WaitUntil([&] {
    return m_Session.Stderr().find("refused a connection from user 65534") != std::string::npos;
  })) << m_Session.Stderr();
}

}  // namespace
