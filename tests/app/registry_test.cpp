// The Command registry: identity without letter case, order, replacement,
// subsidiary naming and removal faults.

#include <gtest/gtest.h>

#include <vector>

#include "AppTestSupport.h"

namespace {

using RegistryTest = AppFixture;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Drives the app's Command map directly and checks how entries are keyed, named, linked and taken
// out. Commands are built on the heap and handed over with InternalAddCommand, which names a whole
// family, or with InternalAddCommandGuts, which takes an explicit ancestor name and starting
// depth. From then on the map owns them, so a Command has to be removed from it before a test
// renames or deletes it. Parent and child pointers are either set by hand before the add or
// derived afterwards from the triggers by the ancestry calls. The helper here lists the map's keys
// in iteration order, so one comparison covers both content and sorting.
std::vector<std::string> RegisteredNames(const KalvaneApp& App) {
  std::vector<std::string> Names;
  for (const auto& [Name, CommandPntr] : App.m_CommandMap) Names.push_back(Name);
  return Names;
}

int g_CommandsDestroyed = 0;
// Counts destructions, which shows that the registry deletes a Command it replaces; the pointer
// itself can't be examined once that has happened.
struct CountedCommand : Command {
  using Command::Command;
  ~CountedCommand() override { g_CommandsDestroyed++; }
};

TEST_F(RegistryTest, NamesDifferingInCaseAreOneEntryAndTheNewcomerReplaces) {
  // The counter is global and outlives a single test run, so it starts from zero here.
  g_CommandsDestroyed = 0;
  Command* First = new CountedCommand("Backup");
  m_App->InternalAddCommand(First);
  EXPECT_EQ(First, m_App->InternalFindCommand("BACKUP"));
  EXPECT_TRUE(m_App->DoesNamedCommandExist("backup"));
  EXPECT_FALSE(m_App->DoesNamedCommandExist("backups"));
  EXPECT_EQ(m_App.get(), First->Looper());

  // A plain Command, so its own destruction never reaches the counter. Once it is added, First
  // points to a deleted object and must not be used.
  Command* Second = new Command("BACKUP");
  m_App->InternalAddCommand(Second);
  EXPECT_EQ(1, g_CommandsDestroyed);
  EXPECT_EQ(Second, m_App->InternalFindCommand("Backup"));
  EXPECT_EQ(1u, m_App->m_CommandMap.size());
}

TEST_F(RegistryTest, IterationIgnoresLetterCase) {
  for (const char* Name : {"gamma", "Beta", "alpha"}) m_App->InternalAddCommand(new Command(Name));
  EXPECT_EQ((std::vector<std::string>{"alpha", "Beta", "gamma"}), RegisteredNames(*m_App));
}

TEST_F(RegistryTest, AddingARegisteredCommandAgainChangesNothing) {
  Command* Parent = MakeCommand("Parent");
  m_App->InternalAddCommand(Parent);
  // The arguments are name, trigger and the subsidiary flag; a trigger that holds another
  // Command's name makes that Command the parent.
  Command* Unregistered = MakeCommand("Stray", "Parent", true);
  Parent->m_CommandChildren.push_back(Unregistered);  // not visited by the second add
  m_App->InternalAddCommandGuts(Parent, "Parent", 0);
  EXPECT_FALSE(m_App->DoesNamedCommandExist("Parent.001"));
  EXPECT_FALSE(m_App->DoesNamedCommandExist("Stray"));
  // The child list holds a bare pointer, so it is emptied before the stray is deleted; Parent
  // would otherwise keep a dangling child until the app is torn down.
  Parent->m_CommandChildren.clear();
  delete Unregistered;
}

// Builds Backup <- child(Model Fetch) <- grandchild(Model List), then
// registers it the way a new or renamed family is registered.
TEST_F(RegistryTest, SubsidiariesAreNamedAfterTheirAncestorByDepth) {
  // The names "c" and "g" are placeholders that the add replaces. The new name is the ancestor's
  // name, a number that starts at the depth, and the first "Original Model" string.
  Command* Backup = MakeCommand("Backup");
  Command* Child = MakeCommand("c", "Backup", true);
  Command* Grandchild = MakeCommand("g", "c", true);
  Child->UserDataAddString("Original Model", "Fetch");
  Grandchild->UserDataAddString("Original Model", "List");
  Backup->m_CommandChildren = {Child};
  Child->m_CommandParent = Backup;
  Child->m_CommandChildren = {Grandchild};
  Grandchild->m_CommandParent = Child;
  m_App->InternalAddCommand(Backup);

  // Child sits at depth 1 and Grandchild at depth 2, hence 001 and 002. Both names start from
  // Backup, the top of the family, and not from the direct parent.
  EXPECT_EQ((std::vector<std::string>{"Backup", "Backup.001.Fetch", "Backup.002.List"}),
            RegisteredNames(*m_App));
  EXPECT_EQ("Backup", Child->m_Trigger);
  // The trigger follows the direct parent, and it has to take the parent's new name: "c" no longer
  // exists after the renaming.
  EXPECT_EQ("Backup.001.Fetch", Grandchild->m_Trigger);
  EXPECT_EQ(Backup, Grandchild->m_CommandAncestor);

  // A second subsidiary from Fetch added at depth 1 takes the next number.
  Command* Another = MakeCommand("x", "Backup", true);
  // Numbering starts at 1, but "Backup.001.Fetch" is taken, so 2 is tried. "Backup.002.List"
  // doesn't block it, because the whole name has to be free and not just the number.
  Another->UserDataAddString("Original Model", "Fetch");
  m_App->InternalAddCommandGuts(Another, "Backup", 1);
  EXPECT_STREQ("Backup.002.Fetch", Another->Name());
}

// The holder of a file name follows renames, removals and the ancestor
// link: a subsidiary keeps its files under its ancestor's name.
TEST_F(RegistryTest, FileNameHoldersFollowRenamesRemovalsAndAncestors) {
  Command* First = MakeCommand("a$b");
  m_App->InternalAddCommand(First);
  EXPECT_EQ(First, m_App->FindCommandSharingPaths("a!b", nullptr));
  // The second argument is a Command to leave out of the search, so a Command can ask whether
  // anyone else holds its file name.
  EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths("a!b", First));

  // The map is keyed by name, so the Command leaves under its old name, is renamed, and comes back
  // under the new one. Renaming it in place would leave it filed under the wrong key.
  m_App->InternalRemoveCommand(First);
  First->SetName("c/d");
  m_App->InternalAddCommand(First);
  EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths("a!b", nullptr));
  EXPECT_EQ(First, m_App->FindCommandSharingPaths("c`d", nullptr));

  // "c/d" and "c'd" are two registry entries that share the file name "c-d". With First left out,
  // the search has to find Second, and nothing once Second is gone.
  Command* Second = MakeCommand("c'd");
  m_App->InternalAddCommand(Second);
  EXPECT_EQ(Second, m_App->FindCommandSharingPaths("c-d", First));
  m_App->InternalRemoveCommand(Second);
  delete Second;
  EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths("c-d", First));

  Command* Child = MakeCommand("x", "c/d", true);
  First->m_CommandChildren = {Child};
  Child->m_CommandParent = First;
  m_App->InternalAddCommandGuts(Child, First->Name(), 1);
  m_App->UpdateAncestry();
  ASSERT_STREQ("c/d.001", Child->Name());
  EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths("c-d.001", nullptr));
  Child->m_Subsidiary = false;  // a Command of its own again
  // Clearing the flag is not enough by itself; the ancestor link has to be worked out again before
  // Child counts as a holder under its own name.
  m_App->UpdateAncestry(Child);
  EXPECT_EQ(Child, m_App->FindCommandSharingPaths("c-d.001", nullptr));
}

// Names that no other name sanitises to are found through the registry,
// the others through the file-name index: either way a file name is held
// by exactly the Commands whose names sanitise to it, letter case and all.
TEST_F(RegistryTest, FileNameHoldersOfEveryKindOfName) {
  // The set mixes names that are their own file name, such as "a-b", with "#..", which is also
  // what ".." turns into.
  const char* const kRegistered[] = {"Backup", "a-b", "#..", "x#y", "Tidy"};
  for (const char* Name : kRegistered) m_App->InternalAddCommand(MakeCommand(Name));
  struct Case {
    const char* Asked;
    const char* Holder;  // null for none
  } Cases[] = {
      {"Backup", "Backup"}, {"backup", nullptr}, {"BACKUP", nullptr}, {"Backup ", nullptr},
      {"a$b", "a-b"},       {"a-b", "a-b"},      {"A-b", nullptr},    {"a\\b", "a-b"},
      {"..", "#.."},        {"#..", "#.."},      {"...", nullptr},    {"x#y", "x#y"},
      {"Tidy", "Tidy"},     {"Tid", nullptr},    {"", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Asked);
    Command* Found = m_App->FindCommandSharingPaths(C.Asked, nullptr);
    // EXPECT_STREQ accepts two null pointers as equal and treats null and a string as different,
    // so the rows without a holder need no branch of their own.
    EXPECT_STREQ(C.Holder, Found != nullptr ? Found->Name() : nullptr);
    if (Found != nullptr) {
      // Leaving out the Command just found must give nothing, which proves that it was the sole
      // holder.
      EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths(C.Asked, Found));
    }
  }
  // A subsidiary keeps its files under its ancestor's name, so it holds none.
  Command* Child = MakeCommand("x", "Tidy", true);
  Command* Tidy = m_App->InternalFindCommand("Tidy");
  Tidy->m_CommandChildren = {Child};
  Child->m_CommandParent = Tidy;
  m_App->InternalAddCommandGuts(Child, "Tidy", 1);
  m_App->UpdateAncestry();
  ASSERT_STREQ("Tidy.001", Child->Name());
  EXPECT_EQ(nullptr, m_App->FindCommandSharingPaths("Tidy.001", nullptr));
}

// The number is the depth padded with zeros: 1 gives 001, 10 gives 010 and 123 fills all three
// digits. 1000 doesn't fit, so no name is made and the Command keeps "loose".
TEST_F(RegistryTest, SequenceNumberStartsAtTheDepthAndPadsToThreeDigits) {
  struct Case {
    int Depth;
    const char* Expected;
  } Cases[] = {{1, "Top.001"}, {10, "Top.010"}, {123, "Top.123"}, {1000, "loose"}};
  for (const Case& C : Cases) {
    Command* Loose = MakeCommand("loose", "", true);
    m_App->InternalAddCommandGuts(Loose, "Top", C.Depth);
    EXPECT_STREQ(C.Expected, Loose->Name());
    // Taken out of the map before the delete, so that the map never holds a pointer to a freed
    // Command.
    m_App->InternalRemoveCommandGuts(Loose);
    delete Loose;
  }
}

TEST_F(RegistryTest, SubsidiaryAddedUnderItsOwnNameNamesItsChildrenAfterThatName) {
  // As when a Command is made from a Model of a subsidiary: the Command's
  // own name, replaced by the renaming, still names its children.
  m_App->InternalAddCommand(MakeCommand("Base"));
  Command* Top = MakeCommand("A subsidiary name too long to be short", "Base", true);
  Command* Child = MakeCommand("c", "the parent's old name", true);
  Top->m_CommandChildren = {Child};
  Child->m_CommandParent = Top;
  // The add starts at depth 0, so Top, being a subsidiary, gets .000 and its child .001. Child's
  // number follows the name Top had before, not "….000.001".
  m_App->InternalAddCommand(Top);
  EXPECT_STREQ("A subsidiary name too long to be short.000", Top->Name());
  EXPECT_STREQ("A subsidiary name too long to be short.001", Child->Name());
  EXPECT_EQ(Top->Name(), Child->m_Trigger);
}

TEST_F(RegistryTest, SubsidiaryWithoutAncestorNameKeepsItsStoredName) {
  Command* Stored = MakeCommand("Backup.007.Fetch", "Backup", true);
  // A null ancestor name means that names are taken as stored, so 007 survives although the depth
  // is 0.
  m_App->InternalAddCommandGuts(Stored, nullptr, 0);
  EXPECT_STREQ("Backup.007.Fetch", Stored->Name());
}

TEST_F(RegistryTest, RemovingAnUnregisteredCommandIsReportedAndHarmless) {
  m_App->InternalAddCommand(new Command("Kept"));
  Command Stranger("Stranger");
  // Lookup ignores case, so "kept" does find an entry, but that entry is a different object.
  // Removal compares the pointer as well as the name, and so Kept stays registered.
  Command SameName("kept");
  CaptureStderr();
  m_App->InternalRemoveCommandGuts(&Stranger);
  m_App->InternalRemoveCommandGuts(&SameName);
  std::string Errors = GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            Errors.find("InternalRemoveCommandGuts: Internal fault, trying to remove Command "
                        "\"Stranger\" which isn't in the global list, error code $80000003/"));
  EXPECT_NE(std::string::npos,
            Errors.find("Internal fault, while removing Command \"kept\", the global list has "
                        "some other Command with the same name"));
  EXPECT_EQ(1u, m_App->m_CommandMap.size());
}

TEST_F(RegistryTest, RemovingTakesTheSubsidiaryFamilyAlongAndDetachesOthers) {
  Command* Top = MakeCommand("Top");
  Command* Sub = MakeCommand("Top.001", "Top", true);
  Command* Follower = MakeCommand("Follower", "Top");
  // No child lists are set yet and the ancestor name is null, so the three go in one by one under
  // their stored names. RecalculateAncestry then links Sub and Follower to Top, since both have
  // the trigger "Top".
  for (Command* C : {Top, Sub, Follower}) m_App->InternalAddCommandGuts(C, nullptr, 0);
  m_App->RecalculateAncestry();
  ASSERT_EQ(2u, Top->m_CommandChildren.size());

  m_App->InternalRemoveCommand(Top);
  EXPECT_EQ((std::vector<std::string>{"Follower"}), RegisteredNames(*m_App));
  // Sub leaves the map with Top but stays in its child list, which is what lets the family return
  // together. Follower is no subsidiary, so it stays registered and loses its parent link.
  EXPECT_EQ((std::vector<Command*>{Sub}), Top->m_CommandChildren);
  EXPECT_EQ(nullptr, Sub->Looper());
  EXPECT_EQ(nullptr, Follower->m_CommandParent);

  // Renaming: the family comes back under names derived from the new one.
  Top->SetName("Renamed");
  m_App->InternalAddCommand(Top);
  EXPECT_EQ((std::vector<std::string>{"Follower", "Renamed", "Renamed.001"}),
            RegisteredNames(*m_App));
  EXPECT_EQ("Renamed", Sub->m_Trigger);
}

TEST_F(RegistryTest, FamilyMemberNamedLikeAnotherMemberIsDropped) {
  // From a hostile archive: a child stored under its parent's own name.
  Command* Parent = MakeCommand("Twin");
  Command* Child = MakeCommand("TWIN", "Twin", false);
  Parent->m_CommandChildren = {Child};
  Child->m_CommandParent = Parent;
  // While the family is walked, a child whose name is already taken by a member is left out of the
  // child list; it does not replace the earlier entry as a separately added newcomer would. Child
  // must not be used after this call.
  m_App->InternalAddCommandGuts(Parent, nullptr, 0);
  EXPECT_EQ(Parent, m_App->InternalFindCommand("twin"));
  EXPECT_TRUE(Parent->m_CommandChildren.empty());
}

TEST_F(RegistryTest, ApplicationChangeRenewsSerialAndMarksSaveOnlyWhenAsked) {
  int32 Before = m_App->m_ChangeSerial;
  m_App->ChangeHappened(false);
  // The serial is compared for difference alone; nothing here relies on it growing.
  EXPECT_NE(Before, m_App->m_ChangeSerial);
  EXPECT_FALSE(g_SettingsNeedSaving);
  m_App->ChangeHappened(true);
  EXPECT_TRUE(g_SettingsNeedSaving);
}

}  // namespace
