/*
 * Runs the two path helpers through tables of inputs. JoinPath is checked as pure text work, while
 * GetEntryPath is checked against real folders and links in the temporary home.
 */
#include "storage/Path.h"

#include "platform/storage_sandbox.h"

namespace {

TEST(JoinPathTest, JoinsWithOneSlashAndNoNormalisation) {
  const struct {
    const char* Directory;
    const char* Leaf;
    const char* Joined;
  } Cases[] = {
      {"/a/b", "c", "/a/b/c"},   {"/a/b/", "c", "/a/b/c"}, {"/", "c", "/c"},
      {"", "c", "c"},            {"a/../b", "./c", "a/../b/./c"},
      {"//x", "y z", "//x/y z"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(JoinPath(Case.Directory, Case.Leaf), Case.Joined);
}

using EntryPathTest = StorageSandbox;

TEST_F(EntryPathTest, ResolvesTheFolderAndKeepsTheLeaf) {
  MakeFolder("real");
  MakeFile("real/file");
  ASSERT_EQ(symlink(Path("real").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(symlink("file", Path("real/filelink").c_str()), 0);
  // The relative inputs below are resolved against the working directory, which this changes for
  // the whole process.
  ASSERT_EQ(chdir(m_Home.Root().c_str()), 0);

  // Links are resolved in the folder part but not in the leaf: link/file becomes real/file, while
  // filelink stays as it is.
  const struct {
    std::string Input;
    std::string Absolute;
    std::string Leaf;
  } Cases[] = {
      {Path("real/file"), Path("real/file"), "file"},
      {Path("link/file"), Path("real/file"), "file"},
      {Path("real/../real/file"), Path("real/file"), "file"},
      {"real/file", Path("real/file"), "file"},
      {"file-not-there", Path("file-not-there"), "file-not-there"},
      {Path("real/filelink"), Path("real/filelink"), "filelink"},  // the link itself
      {Path("link") + "/", Path("link"), "link"},
  };
  for (const auto& Case : Cases) {
    std::string Absolute, Leaf;
    ASSERT_EQ(GetEntryPath(Case.Input.c_str(), &Absolute, &Leaf), B_OK) << Case.Input;
    EXPECT_EQ(Absolute, Case.Absolute) << Case.Input;
    EXPECT_EQ(Leaf, Case.Leaf) << Case.Input;
  }

  std::string Absolute;
  // None of these ends in a name of its own, so "real/.." is refused although it exists.
  for (const char* Bad : {"", "/", ".", "..", "real/.", "real/.."})
    EXPECT_EQ(GetEntryPath(Bad, &Absolute, nullptr), B_BAD_VALUE) << Bad;
  // A missing folder is an error, unlike the missing leaf above.
  EXPECT_EQ(GetEntryPath("missing/file", &Absolute, nullptr), B_ENTRY_NOT_FOUND);
}

}  // namespace
