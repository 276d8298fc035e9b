// The archived form of Commands and Fields, and rebuilding from archives
// that come from files and clients.

#include <gtest/gtest.h>

#include <memory>

#include "app/AppTestSupport.h"

namespace {

using ArchiveTest = AppFixture;

// Tests the archived form from both sides: live Commands are archived and the stored fields
// examined, and archives, some built by hand with wrong types, classes or nesting, are rebuilt and
// the objects examined. CountOf tells how many items a field holds and gives 0 for one that is
// absent. Rebuild goes through instantiate_object and returns an owned Command, or null if
// something else came out. Together the tests fix which entries are dropped, which defaults apply
// and which of two duplicates is kept.
int32 CountOf(const BMessage& Message, const char* Name) {
  type_code Type = 0;
  int32 Count = 0;
  return Message.GetInfo(Name, &Type, &Count) == B_OK ? Count : 0;
}

std::unique_ptr<Command> Rebuild(BMessage& Archive) {
  BArchivable* ObjectPntr = instantiate_object(&Archive);
  Command* CommandPntr = dynamic_cast<Command*>(ObjectPntr);
  // An object of another class would otherwise leak, since only a Command is handed on. Deleting
  // null does nothing.
  if (CommandPntr == nullptr) delete ObjectPntr;
  return std::unique_ptr<Command>(CommandPntr);
}

// A minimal Command archive with the given Trigger.
BMessage CommandArchive(const char* Name, const char* Trigger) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", Name);
  Archive.AddString("Trigger", Trigger);
  return Archive;
}

TEST_F(ArchiveTest, RoundTripKeepsWhatIsStored) {
  Command Original("Backup");
  Original.m_Disabled = true;
  Original.m_LogFileEnabled = true;
  Original.m_Template = "tar czf Target Source";
  Original.m_Trigger = "Nightly";
  Original.UserDataAddString("HelpText", "Backs up");
  Field* Source = new Field("Source");
  Source->m_Value = "/home";
  Source->UserDataAddString("DisplayType", "LocalDir");
  Original.InternalAddField(Source);
  // A Field with neither value nor UserData, which must still take its place in the FieldList.
  Original.InternalAddField(new Field("Target"));

  BMessage Archive(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, Original.Archive(&Archive, false));
  EXPECT_STREQ("Command", Archive.GetString("class"));
  // The archive names one class only, with no second name from a base class.
  EXPECT_EQ(1, CountOf(Archive, "class"));
  EXPECT_EQ(2, CountOf(Archive, "FieldList"));

  std::unique_ptr<Command> Copy = Rebuild(Archive);
  ASSERT_NE(nullptr, Copy);
  EXPECT_STREQ("Backup", Copy->Name());
  EXPECT_TRUE(Copy->m_Disabled);
  EXPECT_TRUE(Copy->m_LogFileEnabled);
  EXPECT_FALSE(Copy->m_Subsidiary);
  EXPECT_EQ(Original.m_Template, Copy->m_Template);
  EXPECT_EQ("Nightly", Copy->m_Trigger);
  // Original was given only the Trigger's text. The type is worked out from it while rebuilding:
  // "Nightly" is no time, so it is taken as the name of a Command.
  EXPECT_EQ(TRG_NAMED_COMMAND, Copy->m_TriggerType);
  EXPECT_EQ(CS_EDITING, Copy->m_CommandState);
  EXPECT_STREQ("Backs up", Copy->UserDataGetString("HelpText", nullptr, 0));
  // Stored as "Source" and asked for as "source": Field names are matched without regard to case.
  ASSERT_TRUE(Copy->DoesNamedFieldExist("source"));
  Field* CopiedSource = Copy->m_FieldMap.find("Source")->second;
  EXPECT_EQ("/home", CopiedSource->m_Value);
  // The Field must point to the Command rebuilt around it, not to Original.
  EXPECT_EQ(Copy.get(), CopiedSource->m_OwnerCommand);
  EXPECT_STREQ("LocalDir", CopiedSource->UserDataGetString("DisplayType", nullptr, 0));
}

TEST_F(ArchiveTest, EmptyCommandHasNoListsAndMissingFieldsTakeDefaults) {
  Command Bare("Bare");
  BMessage Archive(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, Bare.Archive(&Archive, true));
  // An empty list leaves its field out altogether, even in the deep form asked for here.
  for (const char* Absent : {"FieldList", "UserData", "ChildList"})
    EXPECT_EQ(0, CountOf(Archive, Absent)) << Absent;

  BMessage Sparse(B_ARCHIVED_OBJECT);
  Sparse.AddString("class", "Command");
  Sparse.AddInt32("Disabled", 1);    // wrong type: false
  Sparse.AddInt32("Template", 7);    // wrong type: empty
  Sparse.AddString("UserData", "x");  // not messages: ignored
  std::unique_ptr<Command> Rebuilt = Rebuild(Sparse);
  ASSERT_NE(nullptr, Rebuilt);
  // A missing name reads as an empty string, not as null.
  EXPECT_STREQ("", Rebuilt->Name());
  EXPECT_FALSE(Rebuilt->m_Disabled);
  EXPECT_TRUE(Rebuilt->m_Template.empty());
  // No Trigger at all makes the Command manual.
  EXPECT_EQ(TRG_MANUAL, Rebuilt->m_TriggerType);
  EXPECT_TRUE(Rebuilt->m_UserData.empty());
}

TEST_F(ArchiveTest, DeepArchiveHoldsOnlySubsidiaryChildrenNested) {
  Command Parent("Parent");
  Command* Sub = MakeCommand("Sub", "Parent", true);
  Command* SubSub = MakeCommand("SubSub", "Sub", true);
  Command* Plain = MakeCommand("Plain", "Parent", false);
  // Plain stands first, so the single child found below must have been picked by its subsidiary
  // flag and not by its place.
  Parent.m_CommandChildren = {Plain, Sub};
  Sub->m_CommandChildren = {SubSub};

  BMessage Shallow(B_ARCHIVED_OBJECT), Deep(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, Parent.Archive(&Shallow, false));
  ASSERT_EQ(B_OK, Parent.Archive(&Deep, true));
  // The shallow form leaves out even subsidiary children; only the deep form has a ChildList.
  EXPECT_EQ(0, CountOf(Shallow, "ChildList"));
  ASSERT_EQ(1, CountOf(Deep, "ChildList"));
  BMessage SubArchive;
  Deep.FindMessage("ChildList", &SubArchive);
  EXPECT_STREQ("Sub", SubArchive.GetString("_name"));
  // The child's archive carries its own ChildList, so the deep form goes on below the first level.
  EXPECT_EQ(1, CountOf(SubArchive, "ChildList"));

  std::unique_ptr<Command> Copy = Rebuild(Deep);
  ASSERT_NE(nullptr, Copy);
  ASSERT_EQ(1u, Copy->m_CommandChildren.size());
  Command* CopiedSub = Copy->m_CommandChildren[0];
  EXPECT_STREQ("Sub", CopiedSub->Name());
  // The rebuild sets the links from child to parent as well as the lists of children.
  EXPECT_EQ(Copy.get(), CopiedSub->m_CommandParent);
  ASSERT_EQ(1u, CopiedSub->m_CommandChildren.size());
  EXPECT_STREQ("SubSub", CopiedSub->m_CommandChildren[0]->Name());

  // Emptied first so that Parent, which lives until the end of the test, does not keep pointers to
  // the two Commands deleted next.
  Parent.m_CommandChildren.clear();  // these were never registered
  delete Plain;
  delete Sub;
}

TEST_F(ArchiveTest, OlderDisabledPrefixIsConverted) {
  // The prefix counts in either case, but only as the whole word at the very start. The blanks and
  // tabs after it are dropped with it, so "@Disabled \t0 3 * * *" leaves "0 3 * * *". "@Disable"
  // and " @Disabled" stay as they are and count as names of Commands.
  struct Case {
    const char* StoredTrigger;
    bool Disabled;
    const char* Trigger;
    TriggerTypeEnum Type;
  } Cases[] = {
      {"@Disabled \t0 3 * * *", true, "0 3 * * *", TRG_CRON},
      {"@disabled Nightly", true, "Nightly", TRG_NAMED_COMMAND},
      {"@Disabled", true, "", TRG_MANUAL},
      {"@Disable", false, "@Disable", TRG_NAMED_COMMAND},
      {" @Disabled", false, " @Disabled", TRG_NAMED_COMMAND},
  };
  for (const Case& C : Cases) {
    BMessage Archive = CommandArchive("Old", C.StoredTrigger);
    std::unique_ptr<Command> Rebuilt = Rebuild(Archive);
    ASSERT_NE(nullptr, Rebuilt);
    EXPECT_EQ(C.Disabled, Rebuilt->m_Disabled) << C.StoredTrigger;
    EXPECT_EQ(C.Trigger, Rebuilt->m_Trigger) << C.StoredTrigger;
    EXPECT_EQ(C.Type, Rebuilt->m_TriggerType) << C.StoredTrigger;
  }
}

TEST_F(ArchiveTest, UserDataEntriesWithoutValueOrKeyAndDuplicates) {
  Command Original("Original");
  // A message without fields stands for the NULL value; it is stored as an entry that has a key
  // but no "result".
  BMessage NoValue;
  Original.UserDataSet("Empty", &NoValue);  // the NULL value
  BMessage Archive(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, Original.Archive(&Archive, false));
  BMessage Entry;
  ASSERT_EQ(B_OK, Archive.FindMessage("UserData", &Entry));
  EXPECT_STREQ("Empty", Entry.GetString("key"));
  EXPECT_EQ(0, CountOf(Entry, "result"));

  // These are added to the archive that already holds "Empty", making four entries in all.
  BMessage First(B_SIMPLE_DATA), Second(B_SIMPLE_DATA), Keyless(B_SIMPLE_DATA);
  First.AddString("key", "Note");
  First.AddString("result", "first");
  Second.AddString("key", "NOTE");
  Second.AddString("result", "second");
  Keyless.AddString("result", "lost");
  Archive.AddMessage("UserData", &First);
  Archive.AddMessage("UserData", &Second);
  Archive.AddMessage("UserData", &Keyless);

  std::unique_ptr<Command> Rebuilt = Rebuild(Archive);
  ASSERT_NE(nullptr, Rebuilt);
  // Two of the four are left, Empty and Note. "NOTE" repeats "Note" but for its case, and the
  // entry without a key has nothing to be stored under.
  EXPECT_EQ(2u, Rebuilt->m_UserData.size());
  EXPECT_TRUE(Rebuilt->m_UserData.find("Empty")->second.IsEmpty());
  // The first of two duplicates is kept, and looking it up ignores case too.
  EXPECT_STREQ("first", Rebuilt->UserDataGetString("note", nullptr, 0));
}

TEST_F(ArchiveTest, ListElementsOfTheWrongClassAreDropped) {
  BMessage Archive = CommandArchive("Holder", "");
  // A valid archive, only of the wrong class for a FieldList, so it is the class that gets it
  // dropped.
  BMessage NotAField = CommandArchive("Impostor", "");
  BMessage NotACommand(B_ARCHIVED_OBJECT);
  NotACommand.AddString("class", "Field");
  NotACommand.AddString("_name", "Impostor");
  // Has a name but no class, so there is nothing to say what should be made of it.
  BMessage NoClass(B_ARCHIVED_OBJECT);
  NoClass.AddString("_name", "Nobody");
  Archive.AddMessage("FieldList", &NotAField);
  Archive.AddMessage("FieldList", &NoClass);
  Archive.AddMessage("ChildList", &NotACommand);
  Archive.AddString("ChildList", "not a message");

  std::unique_ptr<Command> Rebuilt = Rebuild(Archive);
  ASSERT_NE(nullptr, Rebuilt);
  EXPECT_TRUE(Rebuilt->m_FieldMap.empty());
  EXPECT_TRUE(Rebuilt->m_CommandChildren.empty());
  // Each class's own Instantiate also refuses the other's archive, so the check does not rest on
  // the lists alone.
  EXPECT_EQ(nullptr, Field::Instantiate(&NotAField));
  EXPECT_EQ(nullptr, Command::Instantiate(&NotACommand));
}

TEST_F(ArchiveTest, DeeplyNestedChildListIsBounded) {
  BMessage Nested = CommandArchive("Level", "");
  Nested.AddBool("Subsidiary", true);
  // Each turn puts the family so far inside a new Command, so 100 turns give 101 levels.
  for (int Level = 0; Level < 100; Level++) {
    BMessage Outer = CommandArchive("Level", "");
    Outer.AddBool("Subsidiary", true);
    Outer.AddMessage("ChildList", &Nested);
    Nested = Outer;
  }
  std::unique_ptr<Command> Rebuilt = Rebuild(Nested);
  // Too deep an archive is cut short, not refused: the outermost Command still comes out.
  ASSERT_NE(nullptr, Rebuilt);
  int Depth = 0;
  // Follows the first child down to a Command without children, counting the steps below the
  // outermost one.
  for (Command* Walk = Rebuilt.get(); !Walk->m_CommandChildren.empty();
       Walk = Walk->m_CommandChildren[0])
    Depth++;
  // An upper bound only, so a tighter limit in the rebuild would pass as well.
  EXPECT_LE(Depth, 64);
}

}  // namespace
