// The relations kept current change by change: after every scripted
// create, Trigger or Subsidiary change, rename, duplicate and delete, the
// links are those a whole recomputation from the Triggers gives, and the
// index specifiers follow the registry's name order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptingTestSupport.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

using RelationsUpdate = ScriptingTest;

// Every registered Command with its parent, ancestor and children, in
// registry order.
std::string Relations(const KalvaneApp& App) {
  std::string Text;
  // One line per Command, with "-" for a missing link. A Command without parent or ancestor and
  // with the children A and B reads "Top <- - @ - : A B". As text, two states can be compared
  // whole, and a failure shows what differs.
  for (const auto& [Name, C] : App.m_CommandMap) {
    Text += std::string(Name) + " <- " + (C->m_CommandParent ? C->m_CommandParent->Name() : "-");
    Text += " @ " + std::string(C->m_CommandAncestor ? C->m_CommandAncestor->Name() : "-") + " :";
    // The children are written in their stored order, so a difference in order alone also counts
    // as a mismatch.
    for (const Command* Child : C->m_CommandChildren) Text += std::string(" ") + Child->Name();
    Text += "\n";
  }
  return Text;
}

BMessage On(uint32 What, const char* Property, const char* Name) {
  BMessage Request(What);
  // With a null Property the request is aimed at the Command itself, as a delete needs. When there
  // is a property it has to be added first, because specifiers go from the inside out.
  if (Property != nullptr) Request.AddSpecifier(Property);
  Request.AddSpecifier("Command", Name);
  return Request;
}

// Create and delete don't use m_Value, but it must still be a string and not null, because the
// test adds it to its trace text.
struct Step {
  const char* m_What;  // "create", "trigger", "subsidiary", "rename", "duplicate", "delete"
  const char* m_Name;
  const char* m_Value;  // the name, Trigger or new name; "1" or "0" for the flag
};

BMessage RequestFor(const Step& S) {
  const std::string What = S.m_What;
  if (What == "create") {
    BMessage Request(B_CREATE_PROPERTY);
    // The Command doesn't exist yet, so the specifier has no name and the wanted name travels as
    // data.
    Request.AddSpecifier("Command");
    Request.AddString("name", S.m_Name);
    return Request;
  }
  if (What == "trigger" || What == "rename") {
    BMessage Request = On(B_SET_PROPERTY, What == "trigger" ? "Trigger" : "Name", S.m_Name);
    Request.AddString("data", S.m_Value);
    return Request;
  }
  if (What == "subsidiary") {
    BMessage Request = On(B_SET_PROPERTY, "Subsidiary", S.m_Name);
    // Only the first character is looked at: "1" sets the flag and anything else clears it.
    Request.AddBool("data", S.m_Value[0] == '1');
    return Request;
  }
  if (What == "duplicate") {
    BMessage Request = On(B_CREATE_PROPERTY, "Duplicate", S.m_Name);
    Request.AddString("name", S.m_Value);
    return Request;
  }
  // Whatever is not matched above ends up here, so a misspelt step word would be sent as a delete.
  return On(B_DELETE_PROPERTY, nullptr, S.m_Name);
}

struct Scenario {
  const char* m_Title;
  std::vector<Step> m_Steps;
};

// Each scenario starts with an empty library and its steps build on one another, so their order
// matters. Some names are spelt in another case on purpose, such as "top" for "Top", because
// Triggers have to find Commands whatever the case.
const Scenario kScenarios[] = {
    {"a chain built, then its middle renamed and deleted",
     {{"create", "Top", ""}, {"create", "Mid", ""}, {"create", "low", ""},
      {"trigger", "Mid", "top"}, {"trigger", "low", "MID"}, {"rename", "Mid", "Middle"},
      {"trigger", "low", "Middle"}, {"delete", "Middle", ""}}},
    {"a Trigger that names a Command created later",
     {{"create", "Waiter", ""}, {"trigger", "Waiter", "Later"}, {"create", "Later", ""},
      {"rename", "Later", "Gone"}, {"rename", "Gone", "later"}}},
    {"a subsidiary family renamed, then its subsidiary made free and bound again",
     {{"create", "Top", ""}, {"create", "Sub", ""}, {"trigger", "Sub", "Top"},
      {"subsidiary", "Sub", "1"}, {"create", "Deeper", ""}, {"trigger", "Deeper", "Sub"},
      {"subsidiary", "Deeper", "1"}, {"rename", "Top", "Summit"}, {"subsidiary", "Sub", "0"},
      {"subsidiary", "Sub", "1"}}},
    {"a subsidiary chain moved under another ancestor",
     {{"create", "Top", ""}, {"create", "Other", ""}, {"create", "Sub", ""},
      {"trigger", "Sub", "Top"}, {"subsidiary", "Sub", "1"}, {"create", "Deeper", ""},
      {"trigger", "Deeper", "Sub"}, {"subsidiary", "Deeper", "1"}, {"create", "Deepest", ""},
      {"trigger", "Deepest", "Deeper"}, {"subsidiary", "Deepest", "1"},
      {"trigger", "Sub", "Other"}}},
    {"subsidiaries orphaned by a Trigger change and by a delete",
     {{"create", "Top", ""}, {"create", "Sub", ""}, {"trigger", "Sub", "Top"},
      {"subsidiary", "Sub", "1"}, {"create", "Leaf", ""}, {"trigger", "Leaf", "Sub"},
      {"subsidiary", "Leaf", "1"}, {"trigger", "Sub", "Nobody"}}},
    {"a subsidiary that is also its ancestor's parent",
     {{"create", "Top", ""}, {"create", "Sub", ""}, {"trigger", "Sub", "Top"},
      {"subsidiary", "Sub", "1"}, {"trigger", "Top", "Sub"}}},
    {"duplicates of a family and of a lone subsidiary",
     {{"create", "Top", ""}, {"create", "Sub", ""}, {"trigger", "Sub", "Top"},
      {"subsidiary", "Sub", "1"}, {"duplicate", "Top", "Copy"}, {"duplicate", "Sub", "Stray"},
      {"create", "Follower", ""}, {"trigger", "Follower", "Copy"}, {"delete", "Copy", ""}}},
};

TEST_F(RelationsUpdate, EveryChangeLeavesTheLinksAWholeRecomputationGives) {
  for (const Scenario& S : kScenarios) {
    SCOPED_TRACE(S.m_Title);
    // Clears what the scenario before left behind, since the scenarios use the same names again.
    m_App->DeleteAllCommands();
    for (const Step& Each : S.m_Steps) {
      SCOPED_TRACE(std::string(Each.m_What) + " " + Each.m_Name + " " + Each.m_Value);
      // Messages from the step and from the recomputation are captured separately. Googletest
      // allows one stderr capture at a time, so each has to be read before the next begins.
      CaptureStderr();
      // The reply is ignored: whether the step is accepted or refused, the links it leaves must
      // agree with the recomputation.
      Send(RequestFor(Each));
      const std::string Reported = GetCapturedStderr();
      // This has to be taken before RecalculateAncestry, which rewrites the links; afterwards the
      // comparison would hold whatever the step had done.
      const std::string Kept = Relations(*m_App);
      CaptureStderr();
      m_App->RecalculateAncestry();
      // The recomputation must have nothing new to report. A message here means that the step left
      // a problem for it to find.
      EXPECT_EQ("", GetCapturedStderr()) << "already reported: " << Reported;
      EXPECT_EQ(Relations(*m_App), Kept);
    }
  }
}

TEST_F(RelationsUpdate, IndexSpecifiersFollowRenamesCreatesAndDeletes) {
  for (const char* Name : {"b", "D", "f"}) AddCommand(Name);
  // A request that finds no Command has no "result" in its reply and gives "(none)", which can't
  // be confused with the names used here.
  auto NameAt = [this](int32 Index) {
    BMessage Request(B_GET_PROPERTY);
    Request.AddSpecifier("Name");
    Request.AddSpecifier("Command", Index);
    return std::string(Send(Request).GetString("result", "(none)"));
  };
  auto Names = [&] {
    std::vector<std::string> All;
    // The number of requests comes from the registry, while the names come through the index
    // specifiers, so the two have to agree.
    for (int32 Index = 0; Index < static_cast<int32>(m_App->m_CommandMap.size()); Index++)
      All.push_back(NameAt(Index));
    return All;
  };
  // The order ignores case: by character code "D" would come before "b".
  EXPECT_EQ((std::vector<std::string>{"b", "D", "f"}), Names());
  // The renamed Command moves from the front to the back, so the indexes of the other two drop by
  // one.
  Send(RequestFor({"rename", "b", "G"}));
  EXPECT_EQ((std::vector<std::string>{"D", "f", "G"}), Names());
  // One name goes in at the front and one in the middle, so an index kept from before either
  // change would point to the wrong Command.
  Send(RequestFor({"create", "a", ""}));
  Send(RequestFor({"create", "E", ""}));
  EXPECT_EQ((std::vector<std::string>{"a", "D", "E", "f", "G"}), Names());
  Send(RequestFor({"delete", "a", ""}));
  EXPECT_EQ((std::vector<std::string>{"D", "E", "f", "G"}), Names());
  // Four Commands are left with the indexes 0 to 3, so 4, which was valid before the delete, must
  // find nothing.
  EXPECT_EQ("(none)", NameAt(4));
}

}  // namespace
