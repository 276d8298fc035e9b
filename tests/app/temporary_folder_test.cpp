// The folder of the Commands' temporary directories: where it is for each
// setting of the variables, and the checks before a run uses it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/TemporaryFolder.h"
#include "support/Files.h"
#include "support/TemporaryHome.h"

namespace {

void SetOrUnset(const char* Name, const char* Value) {
  if (Value != nullptr)
    setenv(Name, Value, 1);
  else
    unsetenv(Name);
}

TEST(TemporaryFolder, IsTheUsersOwnWhateverTheVariablesSay) {
  TemporaryHome Home;  // restores the variables
  const std::string PerUser = "/tmp/QORVKalvane-" + std::to_string(getuid());
  const struct {
    const char* Setting;
    const char* TmpDir;
    const char* Runtime;
    std::string Expected;
  } Cases[] = {
      {"/var/mine", "/t", "/run/user/7", "/var/mine/QORVKalvane"},
      {"", "/t", "/run/user/7", "/t/QORVKalvane"},
      {"", nullptr, "/run/user/7", "/run/user/7/QORVKalvane"},
      {"", "relative", "/run/user/7", "/run/user/7/QORVKalvane"},
      {"", nullptr, nullptr, PerUser},
      {"", "", "relative", PerUser},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    SetOrUnset("TMPDIR", Case.TmpDir);
    SetOrUnset("XDG_RUNTIME_DIR", Case.Runtime);
    EXPECT_EQ(CommandsTemporaryFolder(Case.Setting), Case.Expected);
  }
}

TEST(TemporaryFolder, IsMadePrivateAndRefusedWhenNotOurs) {
  TemporaryHome Home;
  std::string Elsewhere = Home.Path("elsewhere");
  std::filesystem::create_directory(Elsewhere);
  struct Case {
    const char* What;
    std::function<void(const std::string&)> Make;
    std::string Said;  // empty: usable, mode 0700 afterwards
  };
  std::vector<Case> Cases = {
      {"missing", [](const std::string&) {}, ""},
      {"ours, too open", [](const std::string& Folder) { mkdir(Folder.c_str(), 0755); }, ""},
      {"a link", [&](const std::string& Folder) { symlink(Elsewhere.c_str(), Folder.c_str()); },
       "is not a directory"},
      {"a file", [](const std::string& Folder) { WriteFile(Folder, ""); }, "is not a directory"},
  };
  if (getuid() == 0)
    Cases.push_back({"another user's",
                     [](const std::string& Folder) {
                       mkdir(Folder.c_str(), 0700);
                       chown(Folder.c_str(), 65534, 65534);
                     },
                     "belongs to another user"});
  int Number = 0;
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    std::string Folder = Home.Path("base" + std::to_string(++Number) + "/QORVKalvane");
    std::filesystem::create_directories(Home.Path("base" + std::to_string(Number)));
    Each.Make(Folder);
    std::string Problem;
    testing::internal::CaptureStderr();
    status_t Status = PrepareTemporaryFolder(Folder, &Problem);
    testing::internal::GetCapturedStderr();
    if (Each.Said.empty()) {
      EXPECT_EQ(Status, B_OK) << Problem;
      struct stat Info;
      ASSERT_EQ(lstat(Folder.c_str(), &Info), 0);
      EXPECT_TRUE(S_ISDIR(Info.st_mode));
      EXPECT_EQ(Info.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(Status, B_PERMISSION_DENIED);
      EXPECT_EQ(Problem, "the temporary folder " + Folder + " " + Each.Said + "; refusing to use it");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Elsewhere));
}

}  // namespace
