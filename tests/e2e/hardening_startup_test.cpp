// Starting in unusual conditions: closed or broken standard handles, a
// second instance on the same library reached through another runtime
// folder, and a socket folder that is not the user's own.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include "E2ESteps.h"

namespace {

std::string LinkTarget(const std::string& Path) {
  char Target[4096];
  ssize_t Length = readlink(Path.c_str(), Target, sizeof Target);
  return Length > 0 ? std::string(Target, size_t(Length)) : std::string();
}

TEST(HardeningStartup, ClosedStandardHandlesBecomeDevNull) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start(StartHandles::kClosed));
  for (int Handle = 0; Handle <= 2; Handle++)
    EXPECT_EQ(LinkTarget("/proc/" + std::to_string(Session.Pid()) + "/fd/" +
                         std::to_string(Handle)),
              "/dev/null")
        << Handle;
  EXPECT_EQ(Session.Ctl({"count", "Command"}).ExitCode, 0);
  EXPECT_EQ(Session.SignalAndWait(SIGTERM), 0);
}

TEST(HardeningStartup, OutputWhoseReaderWentAwayIsNoEnd) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start(StartHandles::kBrokenPipe));
  RunSteps(Session, {{{"create", "Command", "with", "name=Kept"}}});
  EXPECT_EQ(Session.SignalAndWait(SIGTERM), 0);
  EXPECT_NE(ReadFile(Session.SettingsFile()).find("Kept"), std::string::npos);
}

TEST(HardeningStartup, SecondInstanceOnTheSameLibraryIsRefused) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  RunSteps(Session, {{{"create", "Command", "with", "name=First"}}});
  std::string OtherRuntime = Session.Home() + "/run2";
  ASSERT_EQ(mkdir(OtherRuntime.c_str(), 0700), 0);
  std::string Out, Err;
  EXPECT_EQ(Session.RunSecondInstance(Out, Err, 20, {"XDG_RUNTIME_DIR=" + OtherRuntime}), 1);
  EXPECT_NE(Err.find("already running on the settings folder"), std::string::npos) << Err;
  EXPECT_FALSE(FileExists(OtherRuntime + "/kalvane/socket"));
  RunSteps(Session, {{{"count", "Command"}, "(B_INT32_TYPE) : 1 (0x00000001)"}});
}

TEST(HardeningStartup, SocketFolderNotOursRefusesTheStartWithAFailingStatus) {
  struct Case {
    mode_t Mode;
    uid_t Owner;
    const char* Said;
  };
  std::vector<Case> Cases = {{0755, getuid(), "does not have mode 0700"}};
  if (getuid() == 0) Cases.push_back({0700, 65534, "belongs to another user"});
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Said);
    KalvaneSession Session;
    std::string Folder = Session.Home() + "/run/kalvane";
    ASSERT_EQ(mkdir(Folder.c_str(), Each.Mode), 0);
    ASSERT_EQ(chmod(Folder.c_str(), Each.Mode), 0);
    ASSERT_EQ(chown(Folder.c_str(), Each.Owner, getgid()), 0);
    std::string Out, Err;
    EXPECT_EQ(Session.RunSecondInstance(Out, Err), 1);
    EXPECT_NE(Err.find(Each.Said), std::string::npos) << Err;
    chown(Folder.c_str(), getuid(), getgid());
  }
}

}  // namespace

namespace {

// The soft and the hard limit on descriptors of the process, as /proc says.
std::pair<std::string, std::string> DescriptorLimits(pid_t Pid) {
  std::string Limits = ReadFile("/proc/" + std::to_string(Pid) + "/limits");
  size_t At = Limits.find("Max open files");
  if (At == std::string::npos) return {};
  std::istringstream Line(Limits.substr(At + 14));
  std::string Soft, Hard;
  Line >> Soft >> Hard;
  return {Soft, Hard};
}

TEST(HardeningStartup, DescriptorLimitIsRaisedToTheHardOne) {
  KalvaneSession Session;
  rlimit Saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Saved), 0);
  rlimit Low = Saved;
  Low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
  bool Started = Session.Start();
  setrlimit(RLIMIT_NOFILE, &Saved);
  ASSERT_TRUE(Started);
  auto [Soft, Hard] = DescriptorLimits(Session.Pid());
  EXPECT_EQ(Soft, Hard);
  EXPECT_EQ(Hard, std::to_string(Saved.rlim_max));
}

// With no descriptor left, a client is still answered: the one kept in
// reserve makes room for it, and is taken again once it has gone.
TEST(HardeningStartup, ClientsAreAnsweredWithNoDescriptorLeft) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  std::string Folder = "/proc/" + std::to_string(Session.Pid()) + "/fd/";
  rlimit None;
  None.rlim_cur = 0;
  while (FileExists(Folder + std::to_string(None.rlim_cur))) None.rlim_cur++;
  None.rlim_max = None.rlim_cur;  // the lowest free number is past the limit
  ASSERT_EQ(prlimit(Session.Pid(), RLIMIT_NOFILE, &None, nullptr), 0);
  for (int Round = 0; Round < 2; Round++)
    EXPECT_EQ(Session.Ctl({"count", "Command"}).ExitCode, 0) << Round;
}

}  // namespace
