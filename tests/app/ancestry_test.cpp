// Recomputing parents, children and ancestors from Triggers, with the two
// repairs, and the state and finish propagation over a family.

#include <gtest/gtest.h>

#include <vector>

#include "AppTestSupport.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Checks how Triggers become parent, child and ancestor links, and what is repaired on the way. A
// test makes Commands, hands them to Load, which registers them and recomputes once, and then
// compares the links and the captured reports; an empty report means that nothing was repaired.
// Repairs can delete Commands, so pointers made earlier are followed only for Commands expected to
// survive, and Find looks up the others by name. Tests that load several families empty the
// registry between them, since all of them share the fixture's application.
class AncestryTest : public AppFixture {
 protected:
  // Registers the Commands without renaming, then recomputes the links
  // once, as the settings load does; returns what was reported.
  std::string Load(std::vector<Command*> Commands) {
    // All Commands are registered before the links are computed, so a Trigger may name one that
    // comes later in the list.
    for (Command* C : Commands) m_App->InternalAddCommandGuts(C, nullptr, 0);
    CaptureStderr();
    m_App->RecalculateAncestry();
    return GetCapturedStderr();
  }
  Command* Find(const char* Name) { return m_App->InternalFindCommand(Name); }
};

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t Count = 0;
  // The search resumes one character after the last match began, so overlapping matches count too:
  // "aa" occurs twice in "aaa".
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
    Count++;
  return Count;
}

TEST_F(AncestryTest, ChildrenAreInNameOrderAndSubsidiariesFindTheirAncestor) {
  Command* Top = MakeCommand("Top");
  Command* Zed = MakeCommand("zed", "top");
  Command* Mid = MakeCommand("Mid", "TOP", true);
  Command* Low = MakeCommand("Low", "mid", true);
  // Loaded out of name order and with Triggers in other letter cases, so neither may affect the
  // links.
  EXPECT_EQ("", Load({Low, Zed, Mid, Top}));
  EXPECT_EQ((std::vector<Command*>{Mid, Zed}), Top->m_CommandChildren);
  EXPECT_EQ(Top, Mid->m_CommandAncestor);
  // The ancestor is the head of the whole subsidiary chain, not the direct parent: Low hangs below
  // Mid, yet both lead to Top.
  EXPECT_EQ(Top, Low->m_CommandAncestor);
  EXPECT_EQ(Mid, Low->m_CommandParent);
  // Zed is not a subsidiary, so it has a parent but no ancestor.
  EXPECT_EQ(nullptr, Zed->m_CommandAncestor);
}

TEST_F(AncestryTest, EachTriggerFindsTheCommandItNamesWhereverItStands) {
  // Triggers a search from the Command itself could miss by one: the
  // Commands at steps of one to sixteen either way and its own name, in
  // another letter case now and then; and names that no Command has,
  // before, between and after them.
  const int kSteps[] = {1, 2, 3, 4, 5, 8, 16, -1, -2, -3, -4, -5, -8, -16, 0};
  const char* const kNobody[] = {"A", "N1", "N1000", "N12", "N1205", "Z"};
  // Starting at 100 keeps every name three digits long, so name order equals index order.
  auto NameOf = [](int Index) { return "N" + std::to_string(100 + Index); };
  const int Count = 60;
  std::vector<Command*> Commands;
  for (int Index = 0; Index < Count; Index++) {
    // Adding Count keeps the sum from going negative before the modulo: index 13 has step -16,
    // giving 13 - 16 + 60 = 57 and the Trigger "N157".
    std::string Trigger = NameOf((Index + kSteps[Index % std::size(kSteps)] + Count) % Count);
    if (Index % 7 == 3) Trigger[0] = 'n';
    if (Index % 11 == 5) Trigger = kNobody[Index % std::size(kNobody)];
    Commands.push_back(MakeCommand(NameOf(Index).c_str(), Trigger.c_str()));
  }
  EXPECT_EQ("", Load(Commands));
  for (Command* C : Commands) {
    SCOPED_TRACE(std::string(C->Name()) + " <- " + C->m_Trigger);
    // Find gives null for a name that no Command has, so this one comparison also covers Triggers
    // that must stay without a parent.
    EXPECT_EQ(C->m_CommandParent, Find(C->m_Trigger.c_str()));
  }
}

// A registry large enough for the recomputation on several threads
// repairs, deletes and relinks as a small one does: Commands that name
// each other or are cron ones around a family with a subsidiary that is
// its ancestor's parent, and an orphan with a chain below it; then the
// family's head goes, which the Trigger index relinks from.
TEST_F(AncestryTest, ALargeRegistryRecomputesAsASmallOne) {
  // Runs the whole scenario and returns its reports and links as text. Whatever depends on the
  // number of fillers is left out of the text, so that runs of different sizes can be compared.
  auto Outcome = [&](int Fillers) {
    std::vector<Command*> Commands{
        MakeCommand("Top", "A.Kept"), MakeCommand("A.Kept", "Top", true),
        MakeCommand("D.Below", "A.Kept", true), MakeCommand("B.Orphan", "Nobody", true),
        MakeCommand("C.Chained", "B.Orphan", true), MakeCommand("Zed", "top")};
    for (int Index = 0; Index < Fillers; Index++) {
      // Fillers come in threes: index 3 is a cron one, index 4 names "F10003" just before it, and
      // index 5 names "Top".
      std::string Trigger = Index % 3 == 0   ? "* * * * *"
                            : Index % 3 == 1 ? "F" + std::to_string(10000 + Index - 1)
                                             : "Top";
      Commands.push_back(
          MakeCommand(("F" + std::to_string(10000 + Index)).c_str(), Trigger.c_str()));
    }
    std::string Text = Load(Commands);
    auto AddLinks = [&](const char* Name) {
      Command* C = Find(Name);
      Text += std::string("\n") + Name + ":";
      if (C == nullptr) return;
      Text += std::string(" <-") + (C->m_CommandParent ? C->m_CommandParent->Name() : "-") +
              " up " + (C->m_CommandAncestor ? C->m_CommandAncestor->Name() : "-") + " [" +
              C->m_Trigger + "] ";
      for (const Command* Child : C->m_CommandChildren)
        if (Child->Name()[0] != 'F') Text += std::string(" ") + Child->Name();
    };
    // The fillers that name the head: linked to it, then to nothing.
    auto FillersOfTop = [&] {
      size_t Linked = 0;
      for (int Index = 2; Index < Fillers; Index += 3)
        Linked += Find(("F" + std::to_string(10000 + Index)).c_str())->m_CommandParent != nullptr;
      return Linked;
    };
    // Every third filler, from index 2 on, names the head: 12000 fillers give 12001 / 3 = 4000,
    // and none give 1 / 3 = 0.
    EXPECT_EQ(size_t(Fillers + 1) / 3, FillersOfTop());
    for (const char* Name : {"Top", "A.Kept", "D.Below", "B.Orphan", "C.Chained", "Zed"})
      AddLinks(Name);
    CaptureStderr();
    Command* TopPntr = Find("Top");
    // Removal only takes the Command out of the registry; the test then owns it and deletes it.
    m_App->InternalRemoveCommand(TopPntr);
    delete TopPntr;
    Text += GetCapturedStderr();
    EXPECT_EQ(0u, FillersOfTop());
    for (const char* Name : {"A.Kept", "D.Below", "Zed"}) AddLinks(Name);
    Text += "\n" + std::to_string(m_App->m_CommandMap.size() - Fillers);
    m_App->DeleteAllCommands();
    return Text;
  };
  const std::string Small = Outcome(0);
  // Guards the comparison below, which would also hold if neither run had repaired anything.
  EXPECT_NE(std::string::npos, Small.find("orphaned subsidiary Command named \"C.Chained\""))
      << Small;
  EXPECT_EQ(Small, Outcome(12000));
}

// Plain Commands may trigger each other in a circle, or themselves, without any repair or report;
// only subsidiaries have to lead up to an ancestor.
TEST_F(AncestryTest, NonSubsidiaryCyclesAreKept) {
  Command* A = MakeCommand("A", "B");
  Command* B = MakeCommand("B", "A");
  Command* Self = MakeCommand("Self", "self");
  EXPECT_EQ("", Load({A, B, Self}));
  EXPECT_EQ(B, A->m_CommandParent);
  EXPECT_EQ(A, B->m_CommandParent);
  EXPECT_EQ((std::vector<Command*>{Self}), Self->m_CommandChildren);
  EXPECT_EQ(Self, Self->m_CommandParent);
}

// The circle is broken at the ancestor: A loses its Trigger and becomes manual, while S survives
// as its subsidiary.
TEST_F(AncestryTest, AncestorTriggeredByItsSubsidiaryLosesItsTrigger) {
  Command* A = MakeCommand("A", "S");
  Command* S = MakeCommand("S", "A", true);
  std::string Errors = Load({A, S});
  EXPECT_NE(std::string::npos,
            Errors.find("AncestryUpdateAncestry: Removing Command \"S\" as a parent of Command "
                        "\"A\" since it's also a descendant."));
  EXPECT_EQ("", A->m_Trigger);
  EXPECT_EQ(TRG_MANUAL, A->m_TriggerType);
  EXPECT_EQ(nullptr, A->m_CommandParent);
  EXPECT_EQ(A, S->m_CommandAncestor);
  EXPECT_TRUE(S->m_CommandChildren.empty());
  EXPECT_TRUE(g_SettingsNeedSaving);
}

// A subsidiary whose chain of parents never reaches a plain Command is deleted. Tail names an
// existing Command, but that one is an orphan itself, so both go and two reports are expected.
TEST_F(AncestryTest, OrphanedSubsidiariesAreDestroyedWithOneReportEach) {
  struct Case {
    const char* Title;
    std::vector<std::pair<const char*, const char*>> SubsidiaryNameAndTrigger;
    size_t Reports;
  } Cases[] = {
      {"empty trigger", {{"Lonely", ""}}, 1},
      {"missing parent", {{"Lost", "Nobody"}}, 1},
      {"naming each other", {{"P", "Q"}, {"Q", "P"}}, 2},
      {"its own parent", {{"Self", "SELF"}}, 1},
      {"chain below an orphan", {{"Head", "Gone"}, {"Tail", "Head"}}, 2},
  };
  for (const Case& C : Cases) {
    std::vector<Command*> Commands{MakeCommand("Survivor")};
    for (const auto& [Name, Trigger] : C.SubsidiaryNameAndTrigger)
      Commands.push_back(MakeCommand(Name, Trigger, true));
    // Cleared for each case, so that a flag left set by the case before cannot satisfy the check
    // below.
    g_SettingsNeedSaving = false;
    std::string Errors = Load(Commands);
    EXPECT_EQ(C.Reports, Occurrences(Errors, "RecalculateAncestry: Deleting unexpectedly "
                                             "orphaned subsidiary Command named"))
        << C.Title;
    EXPECT_EQ(1u, m_App->m_CommandMap.size()) << C.Title;
    EXPECT_TRUE(g_SettingsNeedSaving) << C.Title;
    m_App->DeleteAllCommands();
  }
}

// The subsidiaries ahead of an orphan in name order are updated before
// it is found, and again by the passes that delete it: once repaired, a
// family reports nothing more.
TEST_F(AncestryTest, AnOrphanBehindRepairedSubsidiariesIsReportedOnceWithItsChain) {
  Command* Top = MakeCommand("Top", "A.Kept");
  Command* Kept = MakeCommand("A.Kept", "Top", true);
  Command* Below = MakeCommand("D.Below", "A.Kept", true);
  // No pointers are kept to these two, because the recomputation deletes them.
  std::string Errors = Load({Top, Kept, Below, MakeCommand("B.Orphan", "Nobody", true),
                             MakeCommand("C.Chained", "B.Orphan", true)});
  EXPECT_EQ(1u, Occurrences(Errors, "since it's also a descendant"));
  const std::string Deleting = "Deleting unexpectedly orphaned subsidiary Command named ";
  size_t Orphan = Errors.find(Deleting + "\"B.Orphan\"");
  size_t Chained = Errors.find(Deleting + "\"C.Chained\"");
  ASSERT_NE(std::string::npos, Orphan) << Errors;
  ASSERT_NE(std::string::npos, Chained) << Errors;
  // The orphan is reported ahead of the Command below it.
  EXPECT_LT(Orphan, Chained);
  EXPECT_EQ(2u, Occurrences(Errors, Deleting));
  EXPECT_EQ(3u, m_App->m_CommandMap.size());
  EXPECT_EQ(Top, Kept->m_CommandAncestor);
  EXPECT_EQ(Top, Below->m_CommandAncestor);
  EXPECT_EQ(nullptr, Top->m_CommandParent);
}

// With a Model, the subsidiaries share the number and differ by suffix, as in "New.001.X" and
// "New.001.Y"; without one, they are told apart by number alone.
TEST_F(AncestryTest, RenamedAncestorRenamesItsSubsidiariesByModel) {
  struct Case {
    const char* FirstModel;
    const char* SecondModel;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"X", "Y", {"New", "New.001.X", "New.001.Y"}},
      {nullptr, nullptr, {"New", "New.001", "New.002"}},
  };
  for (const Case& C : Cases) {
    Command* Old = MakeCommand("Old");
    Command* First = MakeCommand("Old.001.a", "Old", true);
    Command* Second = MakeCommand("Old.001.b", "Old", true);
    if (C.FirstModel) First->UserDataAddString("Original Model", C.FirstModel);
    if (C.SecondModel) Second->UserDataAddString("Original Model", C.SecondModel);
    Load({Old, First, Second});

    // The registry is keyed by name, so the Command is out of it while its name changes; adding it
    // again renames the subsidiaries.
    m_App->InternalRemoveCommand(Old);
    Old->SetName("New");
    m_App->InternalAddCommand(Old);
    std::vector<std::string> Names;
    for (const auto& [Name, CommandPntr] : m_App->m_CommandMap) Names.push_back(Name);
    EXPECT_EQ(C.Expected, Names);
    EXPECT_EQ(Old, Find(C.Expected[2].c_str())->m_CommandAncestor);
    m_App->DeleteAllCommands();
  }
}

TEST_F(AncestryTest, StateFollowsTheSubsidiaryFamilyOnly) {
  Command* Top = MakeCommand("Top");
  Command* Sub = MakeCommand("Top.001", "Top", true);
  Command* Other = MakeCommand("Other", "Top");
  Load({Top, Sub, Other});
  // Set beforehand so that the check below can show the state change clearing it.
  Sub->m_TriggerNamedCommandHasFinished = true;
  int32 SubSerial = Sub->GetSerial();

  Top->SetStateRecursive(CS_READY_TO_RUN);
  EXPECT_EQ(CS_READY_TO_RUN, Sub->m_CommandState);
  // Other is triggered by Top but is no subsidiary, so it keeps its own state.
  EXPECT_EQ(CS_EDITING, Other->m_CommandState);
  EXPECT_FALSE(Sub->m_TriggerNamedCommandHasFinished);
  EXPECT_NE(SubSerial, Sub->GetSerial());

  Other->ParentCommandFinished();  // editing: not flagged
  // Sub is flagged because the state change above made it ready to run.
  Sub->ParentCommandFinished();
  EXPECT_FALSE(Other->m_TriggerNamedCommandHasFinished);
  EXPECT_TRUE(Sub->m_TriggerNamedCommandHasFinished);
}

}  // namespace
