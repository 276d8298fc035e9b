/*
 * Checks BNode's attribute calls against the extended attributes Linux really stores. Values are
 * written through BNode and read back both through it and with getxattr, where the same name
 * carries the prefix "user.". The other tests cover renamed folders, links, a FIFO and missing
 * entries. The sandbox must lie on a file system that supports user attributes.
 */
#include "storage/Node.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <cstring>

#include "platform/storage_sandbox.h"

namespace {

using NodeTest = StorageSandbox;

TEST_F(NodeTest, AttributesLiveInTheUserNamespace) {
  MakeFile("file");
  BNode Node(Path("file").c_str());
  ASSERT_EQ(Node.InitCheck(), B_OK);

  attr_info Info;
  EXPECT_EQ(Node.GetAttrInfo("_trk/original_path", &Info), B_ENTRY_NOT_FOUND);
  const char Value[] = "/home/me/log";
  // sizeof counts the closing NUL, so 13 bytes are stored and the value can later be compared as a
  // C string.
  ASSERT_EQ(Node.WriteAttr("_trk/original_path", B_STRING_TYPE, 0, Value, sizeof Value),
            (ssize_t)sizeof Value);
  ASSERT_EQ(Node.GetAttrInfo("_trk/original_path", &Info), B_OK);
  EXPECT_EQ(Info.size, (off_t)sizeof Value);

  char Raw[64] = {0};
  ASSERT_EQ(getxattr(Path("file").c_str(), "user._trk/original_path", Raw, sizeof Raw),
            (ssize_t)sizeof Value);
  EXPECT_EQ(memcmp(Raw, Value, sizeof Value), 0);

  char Read[64] = {0};
  EXPECT_EQ(Node.ReadAttr("_trk/original_path", B_STRING_TYPE, 0, Read, sizeof Read),
            (ssize_t)sizeof Value);
  EXPECT_STREQ(Read, Value);
  // Offset 6 skips "/home/", and the next three bytes are "me/".
  EXPECT_EQ(Node.ReadAttr("_trk/original_path", B_STRING_TYPE, 6, Read, 3), 3);
  EXPECT_EQ(std::string(Read, 3), "me/");

  // A shorter value replaces the whole attribute.
  ASSERT_EQ(Node.WriteAttr("_trk/original_path", B_STRING_TYPE, 0, "x", 2), 2);
  ASSERT_EQ(Node.GetAttrInfo("_trk/original_path", &Info), B_OK);
  EXPECT_EQ(Info.size, 2);
  // A write replaces the whole value, so one starting at offset 1 is refused.
  EXPECT_EQ(Node.WriteAttr("_trk/original_path", B_STRING_TYPE, 1, "x", 2), B_BAD_VALUE);

  EXPECT_EQ(Node.RemoveAttr("_trk/original_path"), B_OK);
  EXPECT_EQ(Node.RemoveAttr("_trk/original_path"), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(Node.GetAttrInfo("", &Info), B_BAD_VALUE);
}

TEST_F(NodeTest, NodeFollowsItsEntryThroughARename) {
  MakeFolder("dir");
  BNode Node(Path("dir").c_str());
  ASSERT_EQ(Node.InitCheck(), B_OK);
  // The node was opened under the old name. Its next write must reach the folder itself, now found
  // as "moved".
  ASSERT_EQ(rename(Path("dir").c_str(), Path("moved").c_str()), 0);
  ASSERT_EQ(Node.WriteAttr("note", B_STRING_TYPE, 0, "hi", 3), 3);
  char Raw[8] = {0};
  EXPECT_EQ(getxattr(Path("moved").c_str(), "user.note", Raw, sizeof Raw), 3);
}

TEST_F(NodeTest, LinksAndSpecialFilesCarryNoAttributes) {
  MakeFile("target");
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  // Opening a FIFO in the ordinary blocking way waits for a partner, so the node must be set up
  // without such an open.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  // Initialising works for all three, even the dangling link. Reading then reports a missing
  // attribute, while writing is refused outright.
  for (const char* Name : {"link", "dangling", "fifo"}) {
    BNode Node(Path(Name).c_str());
    ASSERT_EQ(Node.InitCheck(), B_OK) << Name;
    attr_info Info;
    EXPECT_EQ(Node.GetAttrInfo("note", &Info), B_ENTRY_NOT_FOUND) << Name;
    EXPECT_EQ(Node.WriteAttr("note", B_STRING_TYPE, 0, "x", 2), B_NOT_ALLOWED) << Name;
  }
  // The link's target was not touched.
  char Raw[8];
  EXPECT_LT(getxattr(Path("target").c_str(), "user.note", Raw, sizeof Raw), 0);
}

TEST_F(NodeTest, MissingEntryFailsInit) {
  BNode Node(Path("missing").c_str());
  EXPECT_EQ(Node.InitCheck(), B_ENTRY_NOT_FOUND);
  attr_info Info;
  EXPECT_EQ(Node.GetAttrInfo("note", &Info), B_ENTRY_NOT_FOUND);
  // After a failed init, reads and writes return the init error again.
  EXPECT_EQ(Node.WriteAttr("note", B_STRING_TYPE, 0, "x", 2), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(BNode(nullptr).InitCheck(), B_BAD_VALUE);
}

}  // namespace
