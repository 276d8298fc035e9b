// A settings folder on a small file system of its own (a tmpfs the test
// mounts, so it runs only as root): saves onto it when it is full or
// read-only fail aloud and keep the settings file, and a log file that no
// longer fits stops while the in-memory log goes on.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "HardeningSupport.h"

namespace {

int CountOf(const std::string& Text, const std::string& Word) {
  int Count = 0;
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1)) Count++;
  return Count;
}

// Writes Path until the file system has no room left, or Bytes are written.
void Fill(const std::string& Path, size_t Bytes = SIZE_MAX) {
  int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string Chunk(4096, 'f');
  for (size_t Written = 0; Written < Bytes; Written += Chunk.size())
    if (write(Fd, Chunk.data(), Chunk.size()) != static_cast<ssize_t>(Chunk.size())) break;
  close(Fd);
}

off_t SizeOf(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 ? Info.st_size : -1;
}

class HardeningDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    m_Folder = m_Session.Home() + "/config";
    if (mount("tmpfs", m_Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
      GTEST_SKIP() << "no tmpfs could be mounted here";
    m_Mounted = true;
  }
  void TearDown() override {
    if (m_Session.IsRunning()) m_Session.SignalAndWait(SIGKILL);
    if (m_Mounted) umount2(m_Folder.c_str(), MNT_DETACH);
  }
  std::string SettingsFolder() const { return m_Folder + "/QORVKalvane"; }

  KalvaneSession m_Session;
  std::string m_Folder;
  bool m_Mounted = false;
};

TEST_F(HardeningDisk, SavesOntoAFullOrReadOnlyDiskFailAndKeepTheFile) {
  ASSERT_TRUE(WriteSettingsFile(m_Session, {CommandArchive("Keep", "echo kept")}, "/before"));
  const std::string Original = ReadFile(m_Session.SettingsFile());
  ASSERT_TRUE(m_Session.Start());
  Fill(m_Folder + "/filler");

  // The first change of a run is saved at the next pulse: onto a full disk.
  ASSERT_EQ(0, m_Session.Ctl({"set", "UserTempDir", "to", "/full"}).ExitCode);
  EXPECT_TRUE(WaitUntil([&] { return CountOf(m_Session.Stderr(), "Saving Settings Error") == 1; }))
      << m_Session.Stderr();
  EXPECT_EQ(Original, ReadFile(m_Session.SettingsFile()));
  EXPECT_EQ("/full", ResultOf(m_Session, {"get", "UserTempDir"}));

  // Read-only now; the save at quit fails the same way. The remount also
  // shows that the failed save left no file open for writing.
  unlink((m_Folder + "/filler").c_str());
  ASSERT_EQ(0, mount(nullptr, m_Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr))
      << "a file is still open for writing";
  ASSERT_EQ(0, m_Session.Ctl({"set", "UserTempDir", "to", "/read-only"}).ExitCode);
  EXPECT_EQ(0, m_Session.SignalAndWait(SIGTERM));
  EXPECT_EQ(2, CountOf(m_Session.Stderr(), "Saving Settings Error")) << m_Session.Stderr();
  EXPECT_EQ(Original, ReadFile(m_Session.SettingsFile()));
}

TEST_F(HardeningDisk, FullDiskStopsFileLoggingWhileTheInMemoryLogGoesOn) {
  const size_t kOutput = 300000;
  ASSERT_TRUE(WriteSettingsFile(
      m_Session, {CommandArchive("Chatty",
                                 "head -c " + std::to_string(kOutput) +
                                     " /dev/zero | tr '\\0' a; sleep 3; echo after-'room'",
                                 "", true)}));
  ASSERT_TRUE(m_Session.Start());
  Fill(m_Folder + "/filler", 65536);
  const std::string LogFile = SettingsFolder() + "/Logs/Chatty";

  ASSERT_EQ(0, m_Session.Ctl({"do", "Run", "of", "Command", "Chatty"}).ExitCode);
  // Once the log file stops growing the disk is full; then room is made,
  // but the file logging of this run has ended.
  off_t Last = -1;
  ASSERT_TRUE(WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    off_t Now = SizeOf(LogFile);
    bool Settled = Now > 0 && Now == Last;
    Last = Now;
    return Settled;
  }));
  unlink((m_Folder + "/filler").c_str());
  EXPECT_TRUE(WaitUntil([&] {
    return ResultOf(m_Session, {"get", "Run", "of", "Command", "Chatty"}) == "false";
  }));

  std::string Memory = m_Session.Ctl({"-o", "get", "Log", "of", "Command", "Chatty"}).Output;
  EXPECT_NE(std::string::npos, Memory.find(std::string(kOutput, 'a')));
  EXPECT_NE(std::string::npos, Memory.find("after-room"));
  std::string File = ReadFile(LogFile);
  EXPECT_LT(File.size(), kOutput);
  EXPECT_EQ(std::string::npos, File.find("after-room"));
  EXPECT_EQ(0, CountOf(m_Session.Stderr(), "Error")) << m_Session.Stderr();
}

}  // namespace
