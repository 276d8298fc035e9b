// Archives the fuzzer found faults with, kept in fuzz_findings/ and
// replayed here: each must rebuild (or be refused) without a crash or a
// leak, and a rebuilt Command must hold only what belongs to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "support/Files.h"

namespace {

using FuzzFindingsTest = AppFixture;

const std::string kFindings = std::string(KALVANE_SOURCE_DIR) + "/tests/model/fuzz_findings";

// Every child kept inside a rebuilt Command is subsidiary, at every depth.
void ExpectOnlySubsidiaryChildren(const Command* CommandPntr) {
  for (const Command* ChildPntr : CommandPntr->m_CommandChildren) {
    EXPECT_TRUE(ChildPntr->IsSubsidiary()) << ChildPntr->Name();
    ExpectOnlySubsidiaryChildren(ChildPntr);
  }
}

TEST_F(FuzzFindingsTest, EveryKeptArchiveRebuildsSafely) {
  int Replayed = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(kFindings)) {
    std::string Bytes = ReadFile(Entry.path());
    BMessage Archive;
    if (Archive.Unflatten(Bytes.data(), Bytes.size()) != B_OK) continue;
    std::unique_ptr<BArchivable> Object(instantiate_object(&Archive));
    if (const Command* CommandPntr = dynamic_cast<const Command*>(Object.get()))
      ExpectOnlySubsidiaryChildren(CommandPntr);
    Replayed++;
  }
  EXPECT_GT(Replayed, 0);
}

TEST_F(FuzzFindingsTest, ChildListEntryThatIsNotSubsidiaryIsDropped) {
  BMessage Stranger(B_ARCHIVED_OBJECT);
  Stranger.AddString("class", "Command");
  Stranger.AddString("_name", "Stranger");
  BMessage Sub(B_ARCHIVED_OBJECT);
  Sub.AddString("class", "Command");
  Sub.AddString("_name", "Sub");
  Sub.AddBool("Subsidiary", true);
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", "Holder");
  Archive.AddMessage("ChildList", &Stranger);
  Archive.AddMessage("ChildList", &Sub);

  std::unique_ptr<BArchivable> Object(instantiate_object(&Archive));
  const Command* CommandPntr = dynamic_cast<const Command*>(Object.get());
  ASSERT_NE(nullptr, CommandPntr);
  ASSERT_EQ(1u, CommandPntr->m_CommandChildren.size());
  EXPECT_STREQ("Sub", CommandPntr->m_CommandChildren[0]->Name());
}

}  // namespace
