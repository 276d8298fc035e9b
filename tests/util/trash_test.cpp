/*
 * Runs trash() on real files in a sandboxed home and checks both records it leaves: the former
 * path as an attribute on the moved item, and the entry in info/ with path and time. The tests
 * cover the choice of a free name, links, folders, long names, and the refusals and failures,
 * where the item must still be at its old place. The last test leaves the sandbox for /dev/shm and
 * cleans up after itself.
 */
#include "util/Trash.h"

#include <sys/xattr.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "platform/storage_sandbox.h"
#include "storage/TrashInfo.h"

namespace {

class TrashTest : public StorageSandbox {
 protected:
  std::string TrashFiles() const { return Path("data/Trash/files"); }
  std::string TrashInfoOf(const std::string& Name) const {
    return ReadFile(Path("data/Trash/info/" + Name + ".trashinfo"));
  }
  // The former path recorded on the node, or "" when there is none.
  static std::string OriginalPathOf(const std::string& Absolute) {
    char Value[4096];
    ssize_t Size = getxattr(Absolute.c_str(), "user._trk/original_path", Value, sizeof Value);
    // The stored value counts its closing null, so one without it reads as no path; this also
    // makes returning Value as a C string sound.
    if (Size <= 0 || Value[Size - 1] != 0) return "";
    return Value;
  }
  // Results of mkdir are ignored, so this can be called again for more names. It makes no info
  // entry: the name is taken in files/ alone.
  void MakeTrashEntry(const std::string& Name) const {
    mkdir(Path("data").c_str(), 0700);
    mkdir(Path("data/Trash").c_str(), 0700);
    mkdir(TrashFiles().c_str(), 0700);
    mkdir(Path("data/Trash/info").c_str(), 0700);
    MakeFile("data/Trash/files/" + Name, "older");
  }
};

// A number is added only when the plain name is taken: with "log" and "log 1" there, the item
// becomes "log 2", but with "log 1" alone it stays "log". The number follows the whole name,
// extension included.
TEST_F(TrashTest, FileGetsTheFirstFreeName) {
  const struct {
    std::vector<std::string> AlreadyThere;
    const char* Leaf;
    const char* Expected;
  } Cases[] = {
      {{}, "log", "log"},
      {{"log", "log 1"}, "log", "log 2"},
      {{"notes.txt"}, "notes.txt", "notes.txt 1"},
      {{"log 1"}, "log", "log"},
  };
  int Number = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Expected);
    for (const std::string& Name : Case.AlreadyThere) MakeTrashEntry(Name);
    std::string Folder = "work" + std::to_string(Number++);
    MakeFolder(Folder);
    std::string Item = Path(Folder + "/" + Case.Leaf);
    MakeFile(Folder + "/" + Case.Leaf, "new");

    ASSERT_EQ(trash(Item.c_str()), B_OK);
    std::string Landed = TrashFiles() + "/" + Case.Expected;
    EXPECT_FALSE(FileExists(Item));
    EXPECT_EQ(ReadFile(Landed), "new");
    EXPECT_EQ(OriginalPathOf(Landed), Item);
    for (const std::string& Name : Case.AlreadyThere)
      EXPECT_EQ(ReadFile(TrashFiles() + "/" + Name), "older");
    // The next case must start with an empty Trash, or names from this one would count as taken.
    std::filesystem::remove_all(Path("data"));
  }
}

TEST_F(TrashTest, InfoEntryRecordsPathAndTime) {
  MakeFolder("Old logs");
  MakeFile("Old logs/caf\xC3\xA9 log");
  time_t Before = time(nullptr);
  ASSERT_EQ(trash(Path("Old logs/caf\xC3\xA9 log").c_str()), B_OK);

  std::string Info = TrashInfoOf("caf\xC3\xA9 log");
  std::smatch Match;
  ASSERT_TRUE(std::regex_match(
      Info, Match,
      std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
      << Info;
  // The path is percent-encoded byte by byte: the space becomes %20 and the two bytes of the
  // accented letter %C3%A9, while slashes stay.
  EXPECT_EQ(Match[1].str(), m_Home.Root() + "/Old%20logs/caf%C3%A9%20log");
  tm Deleted{};
  strptime(Match[2].str().c_str(), "%Y-%m-%dT%H:%M:%S", &Deleted);
  // The entry holds local time without an offset; -1 lets mktime work out whether daylight saving
  // time applies.
  Deleted.tm_isdst = -1;
  time_t When = mktime(&Deleted);
  EXPECT_GE(When, Before);
  EXPECT_LE(When, time(nullptr));
}

// A name is free only when both files/ and info/ lack it. Here "log" is taken in info/ alone, so
// the item becomes "log 1" and the foreign entry keeps its contents.
TEST_F(TrashTest, NameTakenOnlyByAnInfoEntryIsSkipped) {
  MakeTrashEntry("unrelated");
  MakeFile("data/Trash/info/log.trashinfo", "[Trash Info]\n");
  MakeFile("log");
  ASSERT_EQ(trash(Path("log").c_str()), B_OK);
  EXPECT_TRUE(FileExists(TrashFiles() + "/log 1"));
  EXPECT_FALSE(FileExists(TrashFiles() + "/log"));
  EXPECT_EQ(ReadFile(Path("data/Trash/info/log.trashinfo")), "[Trash Info]\n");

  // The search goes on past a name taken in files/ after one taken in info/.
  MakeFile("log");
  ASSERT_EQ(trash(Path("log").c_str()), B_OK);
  EXPECT_TRUE(FileExists(TrashFiles() + "/log 2"));
}

TEST_F(TrashTest, DirectoryMovesWholeWithTheAttributeOnIt) {
  MakeFolder("job");
  MakeFolder("job/sub");
  MakeFile("job/sub/out.txt", "output");
  ASSERT_EQ(trash(Path("job").c_str()), B_OK);
  EXPECT_FALSE(FileExists(Path("job")));
  EXPECT_EQ(ReadFile(TrashFiles() + "/job/sub/out.txt"), "output");
  EXPECT_EQ(OriginalPathOf(TrashFiles() + "/job"), Path("job"));
  // Only the item that was thrown away carries the former path, not what lies inside it.
  EXPECT_EQ(OriginalPathOf(TrashFiles() + "/job/sub/out.txt"), "");
}

// Links in the folder part are resolved, so via/log is recorded as real/log; the link "via" itself
// stays.
TEST_F(TrashTest, RelativePathAndLinkFolderGiveTheAbsoluteFormerPath) {
  MakeFolder("real");
  MakeFile("real/log");
  ASSERT_EQ(symlink("real", Path("via").c_str()), 0);
  ASSERT_EQ(chdir(m_Home.Root().c_str()), 0);
  EXPECT_EQ(trash("via/log"), B_OK);
  EXPECT_EQ(OriginalPathOf(TrashFiles() + "/log"), Path("real/log"));
  EXPECT_TRUE(FileExists(Path("via")));
}

TEST_F(TrashTest, LinkIsTrashedAsTheLinkItself) {
  MakeFile("target", "kept");
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  // The link lands in the Trash, but a link cannot carry the attribute.
  EXPECT_EQ(trash(Path("link").c_str()), B_NOT_ALLOWED);
  EXPECT_FALSE(FileExists(Path("link")));
  char Target[64] = {0};
  // readlink succeeds only on a link, and 6 is the length of "target": the link was moved, not
  // followed.
  EXPECT_EQ(readlink((TrashFiles() + "/link").c_str(), Target, sizeof Target - 1), 6);
  EXPECT_EQ(ReadFile(Path("target")), "kept");
  EXPECT_NE(TrashInfoOf("link").find("Path=" + Path("link") + "\n"), std::string::npos);
}

// Three ways to be refused: lying in this Trash's files/, lying elsewhere under the Trash folder,
// and carrying the attribute below another Trash/files. The relative call at the end shows that
// the working folder is taken into account, and that no second copy named "inside 1" appears.
TEST_F(TrashTest, RefusesWhatIsAlreadyThrownAway) {
  MakeTrashEntry("inside");
  MakeFolder("data/Trash/filesX");
  MakeFile("data/Trash/filesX/sibling");
  // Marked inside another Trash (as on another volume).
  for (const char* Folder :
       {"other", "other/Trash", "other/Trash/info", "other/Trash/files", "other/Trash/files/folder"})
    MakeFolder(Folder);
  MakeFile("other/Trash/files/folder/marked");
  // The 5 bytes are the four characters of "/old" and the closing null.
  ASSERT_EQ(setxattr(Path("other/Trash/files/folder/marked").c_str(), "user._trk/original_path",
                     "/old", 5, 0),
            0);

  for (const std::string& Item : {TrashFiles() + "/inside", Path("data/Trash/filesX/sibling"),
                                  Path("other/Trash/files/folder/marked")}) {
    EXPECT_EQ(trash(Item.c_str()), (status_t)0x80007025) << Item;
    EXPECT_TRUE(FileExists(Item)) << Item;
  }
  ASSERT_EQ(chdir(TrashFiles().c_str()), 0);
  EXPECT_EQ(trash("inside"), (status_t)0x80007025);
  EXPECT_TRUE(FileExists(TrashFiles() + "/inside"));
  EXPECT_FALSE(FileExists(TrashFiles() + "/inside 1"));
}

// The attribute alone does not make an item refused; without a Trash folder above it, it is thrown
// away again and the old value is overwritten. The second item finds "restored" taken and lands as
// "restored 1".
TEST_F(TrashTest, AttributeLeftByAPutBackItemIsReplaced) {
  MakeFolder("files");  // a folder named files, but no Trash
  for (const char* Item : {"restored", "files/restored"}) {
    SCOPED_TRACE(Item);
    MakeFile(Item);
    ASSERT_EQ(setxattr(Path(Item).c_str(), "user._trk/original_path", "/old", 5, 0), 0);
    ASSERT_EQ(trash(Path(Item).c_str()), B_OK);
    EXPECT_FALSE(FileExists(Path(Item)));
  }
  EXPECT_EQ(OriginalPathOf(TrashFiles() + "/restored"), Path("restored"));
  EXPECT_EQ(OriginalPathOf(TrashFiles() + "/restored 1"), Path("files/restored"));
}

// A file name holds at most 255 bytes and ".trashinfo" takes 10, which leaves 245. A character is
// never cut in half: 244 letters and a two-byte accent make 246, so the whole accent goes. The
// number counts too: 243 letters and " 1" are 245 again.
TEST_F(TrashTest, LongLeafNamesAreShortenedToFitTheInfoEntry) {
  const std::string Accent = "\xC3\xA9";  // two bytes
  const struct {
    std::string Leaf;
    bool Taken;  // the shortened name is taken: the number follows it
    std::string Expected;
  } Cases[] = {
      {std::string(245, 'a'), false, std::string(245, 'a')},
      {std::string(246, 'b'), false, std::string(245, 'b')},
      {std::string(255, 'c'), false, std::string(245, 'c')},
      {std::string(244, 'd') + Accent, false, std::string(244, 'd')},
      {std::string(250, 'e'), true, std::string(243, 'e') + " 1"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Leaf.size());
    if (Case.Taken) MakeTrashEntry(Case.Leaf.substr(0, 245));
    MakeFile(Case.Leaf, "long");
    ASSERT_EQ(trash(Path(Case.Leaf).c_str()), B_OK);
    EXPECT_EQ(ReadFile(TrashFiles() + "/" + Case.Expected), "long");
    // The shortening touches only the name in the Trash; the recorded path keeps the full one.
    EXPECT_NE(TrashInfoOf(Case.Expected).find("Path=" + trash_info_encode(Path(Case.Leaf))),
              std::string::npos);
  }
}

TEST_F(TrashTest, MissingPathFailsWithoutMakingAnything) {
  EXPECT_EQ(trash(Path("missing").c_str()), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(trash(Path("missing/below").c_str()), B_ENTRY_NOT_FOUND);
  // The missing item is noticed before any Trash folder is made.
  EXPECT_FALSE(FileExists(Path("data")));
  EXPECT_EQ(trash(""), B_BAD_VALUE);
  EXPECT_EQ(trash(nullptr), B_BAD_VALUE);
}

TEST_F(TrashTest, FailedMoveLeavesItemAndNoInfoEntry) {
  // A folder cannot go into the Trash that lies inside it.
  std::string Data = Path("data");
  MakeFolder("data");
  EXPECT_EQ(trash(Data.c_str()), B_BAD_VALUE);
  // The Trash folders made on the way stay, but the info entry must not outlive the failed move.
  EXPECT_TRUE(FileExists(Data + "/Trash/files"));
  EXPECT_FALSE(FileExists(Data + "/Trash/info/data.trashinfo"));
}

TEST_F(TrashTest, OverlongDestinationIsRefused) {
  std::string Leaf(200, 'n');
  std::string Folder = "deep";
  MakeFolder(Folder);
  // The Trash path grows past the destination limit through its data folder.
  std::string DataHome = Path(Folder);
  // Each round adds 101 bytes, in folder names short enough for the file system. With
  // "/Trash/files/" and the 200-byte leaf, the destination is at least 900 + 13 + 200 = 1113
  // bytes.
  while (DataHome.size() < 900) {
    DataHome += "/" + std::string(100, 'd');
    mkdir(DataHome.c_str(), 0755);
  }
  setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
  MakeFile(Leaf);
  EXPECT_EQ(trash(Path(Leaf).c_str()), B_NAME_TOO_LONG);
  EXPECT_TRUE(FileExists(Path(Leaf)));
}

// An item on another file system goes to the trash at that file system's top
// folder, with its info entry relative to it. Uses /dev/shm when it is a
// separate, writable file system.
TEST_F(TrashTest, ItemOnAnotherVolumeUsesThatVolumesTrash) {
  struct stat Shm, Home;
  char Folder[] = "/dev/shm/kalvane-trash-XXXXXX";
  // mkdtemp comes last, so a folder is made only when the other conditions hold and nothing is
  // left behind by a skip.
  if (stat("/dev/shm", &Shm) != 0 || stat(m_Home.Root().c_str(), &Home) != 0 ||
      Shm.st_dev == Home.st_dev || mkdtemp(Folder) == nullptr)
    GTEST_SKIP() << "no second writable file system";
  const std::string Top = "/dev/shm";
  const std::string Root = Top + "/.Trash-" + std::to_string(geteuid());
  const bool RootWasThere = FileExists(Root);
  // Skips the 9 characters of "/dev/shm/", leaving the folder's name that mkdtemp made unique.
  const std::string Leaf = std::string(Folder + 9) + " item";  // unique: no collision
  const std::string Item = std::string(Folder) + "/" + Leaf;
  WriteFile(Item, "far");

  status_t Status = trash(Item.c_str());
  std::string Landed = Root + "/files/" + Leaf;
  std::string InfoPath = Root + "/info/" + Leaf + ".trashinfo";
  std::string Info = ReadFile(InfoPath);
  EXPECT_TRUE(Status == B_OK || Status == B_NOT_SUPPORTED) << Status;  // tmpfs before Linux 6.6
  EXPECT_FALSE(FileExists(Item));
  EXPECT_EQ(ReadFile(Landed), "far");
  EXPECT_NE(Info.find("\nPath=" + trash_info_encode(Item.substr(Top.size() + 1)) + "\n"),
            std::string::npos)
      << Info;
  // The Trash in the home must not even be created for this item.
  EXPECT_FALSE(FileExists(Path("data")));

  unlink(Landed.c_str());
  unlink(InfoPath.c_str());
  rmdir(Folder);
  // A Trash that was there before the test is kept; rmdir also leaves any folder that is not
  // empty.
  if (!RootWasThere) {
    rmdir((Root + "/files").c_str());
    rmdir((Root + "/info").c_str());
    rmdir(Root.c_str());
  }
}

}  // namespace
