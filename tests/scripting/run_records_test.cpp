// The run records (history and Output window) of a Command and of its
// subsidiaries follow the family through renames, a cancelled edit and
// deletion.

#include "ScriptingTestSupport.h"

namespace {

using RunRecords = ScriptingTest;

// A subsidiary of Parent, registered as the settings load does: under the
// name it was saved with.
Command* AddSubsidiary(KalvaneApp* App, const char* Name, const char* Parent) {
  Command* Child = new Command(Name);
  Child->m_Trigger = Parent;
  Child->m_Subsidiary = true;
  // The parent link comes from the parsed trigger, so the text is parsed before the Command is
  // added and before RecalculateAncestry looks for its parent.
  Child->ParseTriggerString();
  App->InternalAddCommandGuts(Child, nullptr, 0);
  App->RecalculateAncestry();
  Child->m_CommandState = CS_READY_TO_RUN;
  return Child;
}

// One finished run of each member, and text in the head's window.
void RecordRuns(KalvaneApp* App, Command* Head, Command* Child) {
  for (Command* Member : {Head, Child}) {
    App->RunStarted(*Member);
    App->RunEnded(*Member);
  }
  // LogReceived takes the text with its byte count: "printed\n" is seven letters and a line break,
  // so 8. The child gets a run history but no window text.
  App->LogReceived(*Head, "printed\n", 8);
}

// Records are looked up by name and not by Command, so a test can still ask about a name that no
// Command bears any more.
bool HasRecords(KalvaneApp* App, const char* Name) {
  return App->m_RunHistory.Runs(Name) != nullptr;
}

TEST_F(RunRecords, FollowARenameOfTheFamily) {
  Command* Parent = AddCommand("Parent");
  // The saved name is deliberately not of the form "Parent.001": the rename must then move the
  // child's records from a name that can't be worked out from the parent's old one.
  Command* Child = AddSubsidiary(m_App.get(), "Saved Child", "Parent");
  RecordRuns(m_App.get(), Parent, Child);
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Parent"}}, "data", "Renamed")),
              {B_REPLY, B_OK, nullptr}, "rename");
  // Renaming the head also renames the subsidiary, to the head's new name and a number. The checks
  // below rest on this exact name, so the test stops here if it differs.
  ASSERT_STREQ(Child->Name(), "Renamed.001");
  EXPECT_TRUE(HasRecords(m_App.get(), "Renamed"));
  EXPECT_TRUE(HasRecords(m_App.get(), "Renamed.001"));
  EXPECT_FALSE(HasRecords(m_App.get(), "Parent"));
  EXPECT_FALSE(HasRecords(m_App.get(), "Saved Child"));
  EXPECT_NE(m_App->FindOutputWindow("Renamed"), nullptr);
  EXPECT_EQ(m_App->FindOutputWindow("Parent"), nullptr);
}

TEST_F(RunRecords, GoBackWithTheNameACancelledEditRestores) {
  Command* Parent = AddCommand("Parent");
  // Here the child already bears the name that the cancelled edit has to give back, so the records
  // must end up where they began.
  Command* Child = AddSubsidiary(m_App.get(), "Parent.001", "Parent");
  RecordRuns(m_App.get(), Parent, Child);
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Edit"}, {"Command", "Parent"}})),
              {B_REPLY, B_OK, nullptr}, "edit");
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Parent"}}, "data", "Renamed")),
              {B_REPLY, B_OK, nullptr}, "rename");
  // Checked halfway to show that the records did move with the rename; otherwise the checks after
  // the cancel would also pass if they had stayed put.
  EXPECT_TRUE(HasRecords(m_App.get(), "Renamed.001"));
  // The cancel has to address the Command as "Renamed", the name it bears while the edit is open.
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Edit"}, {"Command", "Renamed"}})),
              {B_REPLY, B_OK, nullptr}, "cancel");
  ASSERT_NE(m_App->InternalFindCommand("Parent.001"), nullptr);
  EXPECT_TRUE(HasRecords(m_App.get(), "Parent"));
  EXPECT_TRUE(HasRecords(m_App.get(), "Parent.001"));
  EXPECT_FALSE(HasRecords(m_App.get(), "Renamed"));
  EXPECT_NE(m_App->FindOutputWindow("Parent"), nullptr);
}

TEST_F(RunRecords, GoAtOnceWithTheDeletedFamily) {
  Command* Parent = AddCommand("Parent");
  Command* Child = AddSubsidiary(m_App.get(), "Parent.001", "Parent");
  RecordRuns(m_App.get(), Parent, Child);
  // The state is set directly on the whole family, without an Edit request, so that the delete
  // request finds both members in editing.
  Parent->SetStateRecursive(CS_EDITING);
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Command", "Parent"}})), {B_REPLY, B_OK, nullptr},
              "delete");
  EXPECT_FALSE(HasRecords(m_App.get(), "Parent"));
  EXPECT_FALSE(HasRecords(m_App.get(), "Parent.001"));
  EXPECT_EQ(m_App->FindOutputWindow("Parent"), nullptr);
}

TEST_F(RunRecords, GoWithAnOrphanedSubsidiary) {
  Command* Parent = AddCommand("Parent");
  Command* Child = AddSubsidiary(m_App.get(), "Parent.001", "Parent");
  RecordRuns(m_App.get(), Parent, Child);
  // No Command is named "Nobody", so after the new parse the child has no parent.
  // RecalculateAncestry then drops it from the application, and Child is not used again after that
  // call.
  Child->m_Trigger = "Nobody";
  Child->ParseTriggerString();
  m_App->RecalculateAncestry();
  ASSERT_EQ(m_App->InternalFindCommand("Parent.001"), nullptr);
  EXPECT_FALSE(HasRecords(m_App.get(), "Parent.001"));
  EXPECT_TRUE(HasRecords(m_App.get(), "Parent"));
}

}  // namespace
