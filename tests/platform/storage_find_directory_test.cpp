/*
 * Checks which folders find_directory and socket_folder_for answer for given environment
 * variables, and when folders are really created. StorageSandbox provides a private folder, and
 * Path() turns a relative name into a path inside it. Tests that leave the variables alone expect
 * settings under "config" and data under "data" there. The last test tries create_directory on its
 * own.
 */
#include "storage/FindDirectory.h"

#include <unistd.h>

#include "app/SocketPath.h"
#include "platform/storage_sandbox.h"
#include "storage/CreateDirectory.h"
#include "storage/Path.h"

namespace {

using FindDirectoryTest = StorageSandbox;

// One variable setting and the folder expected from it.
struct Placement {
  directory_which Which;
  const char* Variable;   // set to Value first, or unset when Value is null
  const char* Value;
  std::string Expected;   // relative to the sandbox unless absolute
};

TEST_F(FindDirectoryTest, PlacesFoldersTheLinuxWay) {
  // An unset, empty or relative value falls back to the default. Trailing slashes are cut, but "/"
  // itself must survive and not become an empty path. The last row shows a folder that TMPDIR does
  // not influence.
  const Placement Cases[] = {
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", nullptr, ".config"},
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "", ".config"},
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "relative/conf", ".config"},
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "/somewhere/conf", "/somewhere/conf"},
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "/somewhere/conf//", "/somewhere/conf"},
      {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "/", "/"},
      {B_USER_ADDONS_DIRECTORY, "XDG_DATA_HOME", nullptr, ".local/share"},
      {B_USER_ADDONS_DIRECTORY, "XDG_DATA_HOME", "rel", ".local/share"},
      {B_USER_ADDONS_DIRECTORY, "XDG_DATA_HOME", "/d/share", "/d/share"},
      {B_COMMON_TEMP_DIRECTORY, "TMPDIR", nullptr, "/tmp"},
      {B_COMMON_TEMP_DIRECTORY, "TMPDIR", "", "/tmp"},
      {B_COMMON_TEMP_DIRECTORY, "TMPDIR", "/var/tmp/x", "/var/tmp/x"},
      {B_COMMON_TEMP_DIRECTORY, "TMPDIR", "/var/tmp/x/", "/var/tmp/x"},
      {B_COMMON_TEMP_DIRECTORY, "TMPDIR", "relative/tmp", "/tmp"},
      {B_BEOS_ADDONS_DIRECTORY, "TMPDIR", "/ignored", KALVANE_SYSTEM_DATA_DIR},
  };
  for (const Placement& Case : Cases) {
    // Unset and empty are different states of the environment, so a null Value has to remove the
    // variable and not set it to "".
    if (Case.Value == nullptr)
      unsetenv(Case.Variable);
    else
      setenv(Case.Variable, Case.Value, 1);
    // The old text must be replaced; appending to it would give "old/tmp".
    std::string Found = "old";
    ASSERT_EQ(find_directory(Case.Which, &Found), B_OK) << Case.Variable;
    std::string Expected = Case.Expected[0] == '/' ? Case.Expected : Path(Case.Expected);
    EXPECT_EQ(Found, Expected) << Case.Variable << "=" << (Case.Value ? Case.Value : "(unset)");
  }
}

TEST_F(FindDirectoryTest, SocketFolderTakesTheRuntimeFolderAsTheOtherVariables) {
  // The user id in the name gives each user a separate folder below the shared /tmp.
  const std::string Fallback = "/tmp/kalvane-" + std::to_string(getuid());
  const struct {
    const char* Value;
    std::string Expected;
  } Cases[] = {
      {"/run/user/7", "/run/user/7/kalvane"},
      {"/run/user/7//", "/run/user/7/kalvane"},
      {"run/relative", Fallback},
      {"", Fallback},
  };
  for (const auto& Case : Cases) {
    setenv("XDG_RUNTIME_DIR", Case.Value, 1);
    std::string Folder;
    ASSERT_EQ(socket_folder_for("application/kalvane", &Folder), B_OK);
    EXPECT_EQ(Folder, Case.Expected) << Case.Value;
  }
}

TEST_F(FindDirectoryTest, CreatesTheFolderOnlyWhenAsked) {
  std::string Found;
  ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &Found), B_OK);
  // Without the third argument the call just names the folder. With true it also creates it.
  EXPECT_FALSE(FileExists(Found));
  ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &Found, true), B_OK);
  EXPECT_EQ(Found, Path("config"));
  struct stat Info;
  ASSERT_EQ(stat(Found.c_str(), &Info), 0);
  EXPECT_TRUE(S_ISDIR(Info.st_mode));

  // A regular file stands where the data folder should be, so creation cannot succeed and the
  // caller learns why.
  MakeFile("blocked");
  setenv("XDG_DATA_HOME", Path("blocked").c_str(), 1);
  EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &Found, true), B_NOT_A_DIRECTORY);
  EXPECT_EQ(find_directory(directory_which(99), &Found), B_BAD_VALUE);
  EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, nullptr), B_BAD_VALUE);
}

TEST_F(FindDirectoryTest, HomeTrashIsMadeWhenMissing) {
  std::string Found;
  // Unlike the settings folder above, the trash is created even though the create argument is
  // false.
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &Found, false), B_OK);
  EXPECT_EQ(Found, Path("data/Trash/files"));
  for (const char* Folder : {"data/Trash", "data/Trash/files", "data/Trash/info"}) {
    struct stat Info;
    // lstat does not follow a symbolic link, so a link in place of a folder would show its own
    // mode. The mask 07777 drops the file type bits and leaves 0700, access for the owner alone.
    ASSERT_EQ(lstat(Path(Folder).c_str(), &Info), 0) << Folder;
    EXPECT_EQ(Info.st_mode & 07777, 0700u) << Folder;
  }
  MakeFile("item");
  std::string ForItem;
  // The fourth argument names an item to find the trash for. One lying in the sandbox leads to the
  // same home trash.
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &ForItem, false, Path("item").c_str()), B_OK);
  EXPECT_EQ(ForItem, Found);
}

TEST_F(FindDirectoryTest, TrashOfAMissingItemFailsAndMakesNothing) {
  std::string Found;
  EXPECT_EQ(find_directory(B_TRASH_DIRECTORY, &Found, false, Path("missing").c_str()),
            B_ENTRY_NOT_FOUND);
  // The home trash would lie in "data", so its absence shows that the item was looked up before a
  // folder was made.
  EXPECT_FALSE(FileExists(Path("data")));
}

TEST_F(FindDirectoryTest, CreateDirectoryMakesParents) {
  // Doubled and trailing slashes count as one separator, and the missing parents a and b are made
  // on the way.
  EXPECT_EQ(create_directory(Path("a/b//c/").c_str(), 0755), B_OK);
  EXPECT_TRUE(FileExists(Path("a/b/c")));
  EXPECT_EQ(create_directory(Path("a/b").c_str(), 0755), B_OK);  // already there
  MakeFile("a/file");
  EXPECT_EQ(create_directory(Path("a/file").c_str(), 0755), B_NOT_A_DIRECTORY);
  EXPECT_EQ(create_directory(Path("a/file/below").c_str(), 0755), B_NOT_A_DIRECTORY);
  EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);
  EXPECT_EQ(create_directory(nullptr, 0755), B_BAD_VALUE);
}

}  // namespace
