/*
 * Covers where trashed files go and what is written about them. The tests build a top folder by
 * hand, let find_top_directory_trash choose and create the trash in it, and then pass the "files"
 * folder it returns to the calls that write, locate and remove an info entry. That path is the
 * link between them: the top folder is worked out from it again.
 */
#include "storage/TrashDirectory.h"
#include "storage/TrashInfo.h"

#include <fcntl.h>

#include "platform/storage_sandbox.h"

namespace {

using TrashDirectoryTest = StorageSandbox;

std::string Uid() { return std::to_string(geteuid()); }

TEST_F(TrashDirectoryTest, TopDirectoryTrashChoice) {
  struct Case {
    const char* Name;
    void (*Prepare)(const std::string& Top);
    std::string ExpectedRoot;  // below the top folder
  };
  const Case Cases[] = {
      {"no .Trash", [](const std::string&) {}, ".Trash-" + Uid()},
      {"sticky .Trash",
       [](const std::string& Top) {
         mkdir((Top + "/.Trash").c_str(), 0777);
         // The umask cuts the mode given to mkdir, so the full mode with the sticky bit is set
         // separately.
         chmod((Top + "/.Trash").c_str(), 01777);
       },
       ".Trash/" + Uid()},
      {".Trash without sticky bit",
       [](const std::string& Top) { mkdir((Top + "/.Trash").c_str(), 0777); },
       ".Trash-" + Uid()},
      {".Trash as a link to a sticky folder",
       [](const std::string& Top) {
         mkdir((Top + "/sticky").c_str(), 0777);
         chmod((Top + "/sticky").c_str(), 01777);
         // Following the link would lead to a sticky folder, so this case passes only if the link
         // itself is noticed.
         symlink("sticky", (Top + "/.Trash").c_str());
       },
       ".Trash-" + Uid()},
      {"own folder in .Trash that is a file",
       [](const std::string& Top) {
         mkdir((Top + "/.Trash").c_str(), 0777);
         chmod((Top + "/.Trash").c_str(), 01777);
         WriteFile(Top + "/.Trash/" + Uid(), "");
       },
       ".Trash-" + Uid()},
  };
  int Number = 0;
  for (const Case& Each : Cases) {
    // A fresh top folder per case, top0 to top4, so that a trash made for one can't decide the
    // next.
    std::string Top = Path("top" + std::to_string(Number++));
    mkdir(Top.c_str(), 0755);
    Each.Prepare(Top);
    std::string Files;
    ASSERT_EQ(find_top_directory_trash(Top.c_str(), &Files), B_OK) << Each.Name;
    EXPECT_EQ(Files, Top + "/" + Each.ExpectedRoot + "/files") << Each.Name;
    EXPECT_TRUE(FileExists(Top + "/" + Each.ExpectedRoot + "/info")) << Each.Name;
    EXPECT_EQ(trash_top_directory(Files), Top) << Each.Name;
    struct stat Info;
    ASSERT_EQ(lstat((Top + "/" + Each.ExpectedRoot).c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700u) << Each.Name;
  }
}

TEST_F(TrashDirectoryTest, RefusesATrashFolderOfAnotherUser) {
  std::string Top = Path("top");
  mkdir(Top.c_str(), 0755);
  std::string Theirs = Top + "/.Trash-" + Uid();
  mkdir(Theirs.c_str(), 0700);
  // The group stays as it is with -1. Giving a folder away normally needs privileges, hence the
  // skip.
  if (chown(Theirs.c_str(), geteuid() + 1, (gid_t)-1) != 0) GTEST_SKIP() << "needs chown";
  std::string Files;
  EXPECT_NE(find_top_directory_trash(Top.c_str(), &Files), B_OK);
  EXPECT_FALSE(FileExists(Theirs + "/files"));
}

TEST_F(TrashDirectoryTest, HomeTrashEntriesHoldAbsolutePaths) {
  std::string Files;
  ASSERT_EQ(find_home_trash_directory(&Files), B_OK);
  EXPECT_EQ(trash_top_directory(Files), "");
}

TEST(TrashInfoTest, EncodesPathsAsDesktopsDo) {
  // Letters, digits, "-._~" and the slash stay as they are; the other characters here become % and
  // two hex digits per byte, so the two bytes C3 A9 give %C3%A9.
  const std::pair<std::string, std::string> Cases[] = {
      {"/home/me/Old logs/a.txt", "/home/me/Old%20logs/a.txt"},
      {"/x/100%/y", "/x/100%25/y"},
      {"/n\nl", "/n%0Al"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"/-._~AZaz09", "/-._~AZaz09"},
      {"/a+b:c@d#e?f&g'h", "/a%2Bb%3Ac%40d%23e%3Ff%26g%27h"},
      {"rel/path", "rel/path"},
  };
  for (const auto& [Path, Encoded] : Cases) EXPECT_EQ(trash_info_encode(Path), Encoded) << Path;

  tm Time{};
  // tm counts years from 1900 and months from 0: 124 is 2024 and 4 is May.
  Time.tm_year = 124;
  Time.tm_mon = 4;
  Time.tm_mday = 1;
  Time.tm_hour = 13;
  Time.tm_min = 45;
  Time.tm_sec = 7;
  EXPECT_EQ(trash_info_text("/home/me/Old logs", Time),
            "[Trash Info]\nPath=/home/me/Old%20logs\nDeletionDate=2024-05-01T13:45:07\n");
}

using TrashInfoFileTest = StorageSandbox;

TEST_F(TrashInfoFileTest, InfoEntryIsExclusiveAndRelativeOutsideHome) {
  std::string Top = Path("top");
  mkdir(Top.c_str(), 0755);
  std::string Files;
  ASSERT_EQ(find_top_directory_trash(Top.c_str(), &Files), B_OK);

  std::string Original = Top + "/some dir/log";
  ASSERT_EQ(create_trash_info(Files.c_str(), "log", Original.c_str()), B_OK);
  std::string InfoPath = trash_info_path(Files.c_str(), "log");
  EXPECT_EQ(InfoPath, Top + "/.Trash-" + Uid() + "/info/log.trashinfo");
  std::string Text = ReadFile(InfoPath);
  // The 35 characters are 13 for the header line, 20 for the path line and the "De" that starts
  // the date line, whose value depends on the clock. The path has lost the top folder.
  EXPECT_EQ(Text.substr(0, 35), "[Trash Info]\nPath=some%20dir/log\nDe");
  struct stat Info;
  ASSERT_EQ(stat(InfoPath.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0600u);

  EXPECT_EQ(create_trash_info(Files.c_str(), "log", "/other"), B_FILE_EXISTS);
  EXPECT_EQ(ReadFile(InfoPath), Text);
  EXPECT_EQ(remove_trash_info(Files.c_str(), "log"), B_OK);
  EXPECT_FALSE(FileExists(InfoPath));
  EXPECT_EQ(remove_trash_info(Files.c_str(), "log"), B_ENTRY_NOT_FOUND);
}

}  // namespace
