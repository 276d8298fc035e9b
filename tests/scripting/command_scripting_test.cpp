// A Command's own properties: requests and the replies they get, and what
// they do to the library.

#include <sys/stat.h>

#include "ScriptingTestSupport.h"
#include "support/Files.h"

namespace {

using CommandScripting = ScriptingTest;

// Registers a child of Parent the way the settings load does, so that a
// subsidiary keeps its own name until its family is added again.
Command* AddChild(KalvaneApp* App, const char* Name, const char* Parent, bool Subsidiary) {
  // This goes round the fixture's AddCommand so that the parent link and the subsidiary flag are
  // in place before the registry sees the Command.
  Command* Child = new Command(Name);
  Child->m_Trigger = Parent;
  Child->m_Subsidiary = Subsidiary;
  // The parse works from the text just stored in m_Trigger, so it has to follow that assignment.
  Child->ParseTriggerString();
  App->InternalAddCommandGuts(Child, nullptr, 0);
  // Parent, ancestor and child links are worked out from the Triggers of the registered Commands,
  // so this has to come after the Child has been added.
  App->RecalculateAncestry();
  // The state is set by hand so that requests find the Child idle. A Child left in another state
  // could be refused for that reason and hide the reply a test is after.
  Child->m_CommandState = CS_READY_TO_RUN;
  return Child;
}

// The message is taken by value, so the caller's copy stays as it was. The changed one is
// returned, which lets a bool be attached inside a single Send expression. The Request calls here
// attach text.
BMessage WithBool(BMessage Message, const char* Name, bool Value) {
  Message.AddBool(Name, Value);
  return Message;
}

// All the renames here are refused, so "Backup" keeps its name and each case can address it by
// that name again. A rename that slipped through would make the cases after it fail as well.
TEST_F(CommandScripting, NameChecksRunInTheirOrder) {
  AddCommand("Backup");
  AddCommand("Other");
  // "BACKUP" differs from the Command's own name only in case and is still reported as in use, so
  // the check for existing names ignores case and doesn't leave out the Command being renamed.
  const struct {
    const char* NewName;
    status_t Error;
    const char* Text;
  } Cases[] = {
      {"Other", B_NAME_IN_USE, "Command named \"Other\" already exists, can't rename \"Backup\" to it"},
      {"BACKUP", B_NAME_IN_USE, "Command named \"BACKUP\" already exists, can't rename \"Backup\" to it"},
      {"", B_BAD_VALUE,
       "Command named \"Backup\" can't be renamed to \"\" because the new name is empty and that "
       "would be confusing"},
      {"a/b", B_BAD_VALUE,
       "Command named \"Backup\" can't be renamed to \"a/b\" because the new name contains "
       "slashes which will break things when we try to use the name as a directory name or file "
       "name (such as for the log file for this Command)"},
      {"a\\b", B_BAD_VALUE,
       "Command named \"Backup\" can't be renamed to \"a\\b\" because the new name contains "
       "slashes which will break things when we try to use the name as a directory name or file "
       "name (such as for the log file for this Command)"},
      {"...", B_BAD_VALUE,
       "Command named \"Backup\" can't be renamed to \"...\" because the new name is entirely "
       "periods, which are reserved for magic directory names, like the parent directory, "
       "alternate parent directory, etc. (see QORVLink explanation)"},
  };
  for (const auto& Case : Cases) {
    // Specifiers are listed from the inside out: first the property, then the object that has it.
    // {"Name"}, {"Command", "Backup"} reads as the Name of the Command called Backup.
    BMessage Reply = Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Backup"}}, "data", Case.NewName));
    ExpectReply(Reply, {B_REPLY, Case.Error, Case.Text}, Case.NewName);
  }
  // Confirms that none of the refused requests had a partial effect on the registry.
  EXPECT_NE(m_App->InternalFindCommand("Backup"), nullptr);

  // Leaving "data" out is a different error from sending an empty string: the first gives
  // B_NAME_NOT_FOUND, the second B_BAD_VALUE as in the table above.
  BMessage NoData = Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Backup"}}));
  ExpectReply(NoData, {B_REPLY, B_NAME_NOT_FOUND,
                       "Need to specify a \"data\" string value to set the Name property from.  "
                       "Was for Command \"Backup\""},
              "no data");
}

TEST_F(CommandScripting, RenameMovesLogAndSubsidiariesAlong) {
  Command* Parent = AddCommand("Parent");
  Command* Child = AddChild(m_App.get(), "Child", "Parent", true);
  std::string OldLog;
  // The four outputs are the name, log file, temporary directory and work directory, and nullptr
  // skips one. The old log path has to be fetched now, because after the rename the same call
  // gives the new path.
  Parent->GetStockNamesAndPaths(nullptr, &OldLog, nullptr, nullptr);
  WriteFile(OldLog, "old runs\n");

  // A subsidiary cannot be renamed by itself.
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", Child->Name()}}, "data", "X")),
              {B_REPLY, B_BUSY,
               "Can't change name of Command \"Child\" because it is a subsidiary.  "
               "Instead, make it non-subsidiary or change the ancestor \"Parent\""},
              "subsidiary");

  // The state is assigned directly, so nothing is really started, and it is put back once the
  // reply has been checked.
  Parent->m_CommandState = CS_RUNNING;  // renaming needs no edit mode
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Parent"}}, "data", "Renamed")),
              {B_REPLY, B_OK, nullptr}, "rename");
  Parent->m_CommandState = CS_READY_TO_RUN;
  // The new name leads to the same object, so a rename moves the registry entry and doesn't
  // replace the Command. The Parent and Child pointers can therefore still be used below.
  EXPECT_EQ(m_App->InternalFindCommand("Renamed"), Parent);
  // Renaming an ancestor renames its family: the subsidiary loses its own name and gets the
  // ancestor's new name with a number, here .001 for the first one.
  EXPECT_STREQ(Child->Name(), "Renamed.001");
  std::string NewLog;
  Parent->GetStockNamesAndPaths(nullptr, &NewLog, nullptr, nullptr);
  // The content has to turn up under the new path and be gone from the old one, which tells a move
  // from a copy or from a fresh empty log.
  EXPECT_EQ(ReadFile(NewLog), "old runs\n");
  EXPECT_FALSE(FileExists(OldLog));
}

TEST_F(CommandScripting, DeleteNeedsEditingAndTrashesTheLog) {
  Command* Victim = AddCommand("Victim");
  // With no property in front, the delete is aimed at the Command itself. AddCommand leaves it
  // Ready to Run unless told otherwise, which is why it is refused here.
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Command", "Victim"}})),
              {B_REPLY, B_BUSY,
               "Can't delete Command named \"Victim\" because it is Ready to Run instead of "
               "Editing"},
              "not editing");
  std::string LogFile;
  Victim->GetStockNamesAndPaths(nullptr, &LogFile, nullptr, nullptr);
  WriteFile(LogFile, "log\n");
  // A second file with the same base name as the current log, so that both have to go into the
  // trash and their names clash there.
  WriteFile(m_App->GetSettingsDirectory() + "/Previous Logs/Victim", "older log\n");
  // Deleting is accepted in the Editing state, so the refusal above has to be tested before this
  // line.
  Victim->m_CommandState = CS_EDITING;

  // The single specifier Command at index 0, sent to the application.
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Command", 0}})), {B_REPLY, B_OK, nullptr},
              "delete");
  // From here on the Command is looked up by name and the Victim pointer is left alone, since the
  // delete has taken the Command out of the registry.
  EXPECT_EQ(m_App->InternalFindCommand("Victim"), nullptr);
  EXPECT_FALSE(FileExists(LogFile));
  // The trash keeps content in "files" and a matching .trashinfo record in "info", the usual
  // freedesktop.org layout, here under the test's own home.
  EXPECT_EQ(ReadFile(m_Home.Path("data/Trash/files/Victim")), "log\n");
  EXPECT_TRUE(FileExists(m_Home.Path("data/Trash/info/Victim.trashinfo")));
  // The name "Victim" is taken by then, so the older log becomes "Victim 1". The contents show the
  // order: the current log goes first, then the previous one.
  EXPECT_EQ(ReadFile(m_Home.Path("data/Trash/files/Victim 1")), "older log\n");
}

TEST_F(CommandScripting, DuplicateMakesAnEditedCopy) {
  Command* Original = AddCommand("Original", {"URL"});
  Original->m_Template = "wget URL";
  // The request carries no "name", so the copy gets the default name "Unnamed".
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Duplicate"}, {"Command", "Original"}})),
              {B_REPLY, B_OK, nullptr}, "first");
  Command* Copy = m_App->InternalFindCommand("Unnamed");
  ASSERT_NE(Copy, nullptr);
  // The copy starts in Editing although the Original is Ready to Run, so the state is not among
  // the things copied.
  EXPECT_EQ(Copy->m_CommandState, CS_EDITING);
  EXPECT_EQ(Copy->m_Template, "wget URL");
  // The Field was created as "URL" and is asked for as "url", so this also shows that Field lookup
  // ignores case.
  EXPECT_TRUE(Copy->DoesNamedFieldExist("url"));
  // The first copy still holds "Unnamed". A second request is refused and doesn't get a numbered
  // name, so a caller has to rename the first copy or pass a name.
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Duplicate"}, {"Command", "Original"}})),
              {B_REPLY, B_NAME_IN_USE,
               "Can't create a duplicate Command named \"Unnamed\" because it already exists"},
              "second");
}

TEST_F(CommandScripting, CancellingAnEditRestoresTheCommand) {
  Command* Edited = AddCommand("Edited", {"Keep"});
  Edited->m_Template = "before";
  // User data is set before the edit begins, to show that cancelling brings it back along with the
  // Template and the Fields.
  Edited->UserDataAddString("Note", "kept");
  // The operation on the Edit property chooses the step: create starts an edit, delete cancels it
  // and execute finishes it.
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Edit"}, {"Command", "Edited"}})),
              {B_REPLY, B_OK, nullptr}, "start");
  // Editing itself counts as busy, so a second start is refused. Otherwise it could replace the
  // saved state with a half-edited one.
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Edit"}, {"Command", "Edited"}})),
              {B_REPLY, B_BUSY, "Can't edit Command named \"Edited\" because it is busy Editing"},
              "start twice");
  // These replies are not checked here. The rename is proved by the cancel below, which has to
  // find the Command as "Moved"; the other two matter for what must be undone.
  Send(Request(B_SET_PROPERTY, {{"Template"}, {"Command", "Edited"}}, "data", "after"));
  Send(Request(B_CREATE_PROPERTY, {{"Field"}, {"Command", "Edited"}}, "name", "Extra"));
  Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Edited"}}, "data", "Moved"));

  // The rename took effect at once, without waiting for the edit to finish, so the Command has to
  // be addressed by its new name.
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Edit"}, {"Command", "Moved"}})),
              {B_REPLY, B_OK, nullptr}, "cancel");
  EXPECT_EQ(m_App->InternalFindCommand("Moved"), nullptr);
  // The Command is looked up again because the restored one need not be the object Edited points
  // to. That pointer is not used after the cancel.
  Command* Restored = m_App->InternalFindCommand("Edited");
  ASSERT_NE(Restored, nullptr);
  EXPECT_EQ(Restored->m_CommandState, CS_READY_TO_RUN);
  EXPECT_EQ(Restored->m_Template, "before");
  EXPECT_TRUE(Restored->DoesNamedFieldExist("Keep"));
  EXPECT_FALSE(Restored->DoesNamedFieldExist("Extra"));
  EXPECT_STREQ(Restored->UserDataGetString("Note", "", 0), "kept");

  ExpectReply(Send(Request(B_EXECUTE_PROPERTY, {{"Edit"}, {"Command", "Edited"}})),
              {B_REPLY, B_BUSY,
               "Can't finish editing of Command named \"Edited\" because it is Ready to Run "
               "instead of Editing"},
              "finish when not editing");
}

TEST_F(CommandScripting, TriggerSetWithTheOlderDisabledPrefixDisablesTheCommand) {
  AddCommand("Parent");
  // The Child is put in Editing because a Trigger can't be set on a Command that is Ready to Run.
  Command* Child = AddCommand("Child", {}, CS_EDITING);
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Trigger"}, {"Command", "Child"}}, "data",
                           "@disabled  Parent")),
              {B_REPLY, B_OK, nullptr}, "set");
  // "@disabled  Parent" is split in two: the prefix turns on the disabled flag, and the rest,
  // without the two spaces, is kept as the Trigger. The prefix must not remain in m_Trigger, or
  // "Parent" would not be recognised as a Command name.
  EXPECT_TRUE(Child->m_Disabled);
  EXPECT_EQ(Child->m_Trigger, "Parent");
  EXPECT_EQ(Child->m_TriggerType, TRG_NAMED_COMMAND);
  // The link to the parent is there without a call to RecalculateAncestry, so setting the Trigger
  // updates the relations by itself.
  EXPECT_EQ(Child->m_CommandParent, m_App->InternalFindCommand("Parent"));
}

TEST_F(CommandScripting, StateRulesOfTheOperations) {
  Command* Ready = AddCommand("Ready");
  Command* Running = AddCommand("Running", {}, CS_RUNNING);
  AddCommand("Editing", {}, CS_EDITING);
  // This entry marks the Command as following a Model. It is planted here so that the end of the
  // test can show it being dropped.
  Ready->UserDataAddString("Original Model", "Alert");
  (void)Running;
  // All these requests are refused, so the three Commands keep their states from row to row and
  // the rows don't depend on their order. In the row for Name, PEXE is the four-character code of
  // B_EXECUTE_PROPERTY.
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"edit a running Command", Request(B_CREATE_PROPERTY, {{"Edit"}, {"Command", "Running"}}),
       {B_REPLY, B_BUSY, "Can't edit Command named \"Running\" because it is busy Running"}},
      {"Template set outside editing",
       Request(B_SET_PROPERTY, {{"Template"}, {"Command", "Ready"}}, "data", "x"),
       {B_REPLY, B_BUSY,
        "Can't set Template of Command named \"Ready\" because it is Ready to Run instead of "
        "Editing"}},
      {"Trigger set outside editing",
       Request(B_SET_PROPERTY, {{"Trigger"}, {"Command", "Ready"}}, "data", "@Launch"),
       {B_REPLY, B_BUSY,
        "Can't set Trigger of Command named \"Ready\" because it is Ready to Run instead of "
        "Editing"}},
      {"run an edited Command", Request(B_EXECUTE_PROPERTY, {{"Run"}, {"Command", "Editing"}}),
       {B_REPLY, B_BUSY,
        "Can't run Command named \"Editing\" because it is Editing instead of Ready to Run"}},
      {"stop a ready Command", Request(B_DELETE_PROPERTY, {{"Run"}, {"Command", "Ready"}}),
       {B_REPLY, B_BUSY,
        "Can't stop Command named \"Ready\" because it is Ready to Run instead of Running"}},
      {"Field create outside editing",
       Request(B_CREATE_PROPERTY, {{"Field"}, {"Command", "Ready"}}),
       {B_REPLY, B_BUSY,
        "Can't create a Field named \"Unnamed\" because the related Command named \"Ready\" "
        "isn't in edit mode"}},
      {"execute on Name is unsupported",
       Request(B_EXECUTE_PROPERTY, {{"name"}, {"Command", "Ready"}}),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX,
        "Scripting operation code PEXE (get, set, count, etc) or access type 1 (direct=1, "
        "index=2, reverse index=3, range=4, reverse range=5, name=6, ID=7) is unsupported for "
        "property \"name\" of the Command object named \"Ready\"."}},
      {"a flag set without a bool",
       Request(B_SET_PROPERTY, {{"disable"}, {"Command", "Ready"}}, "data", "yes"),
       {B_REPLY, B_BAD_TYPE,
        "Need to specify a \"data\" boolean value to set the \"disable\" property.  Was for "
        "Command \"Ready\""}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);

  // Setting the Template stops the Command following its Model.
  Ready->m_CommandState = CS_EDITING;
  // The same request as in the table, accepted now because only the state has changed.
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"Template"}, {"Command", "Ready"}}, "data", "echo")),
              {B_REPLY, B_OK, nullptr}, "template");
  EXPECT_EQ(Ready->m_Template, "echo");
  // The entry has to be gone altogether; one left behind with an empty value would still be
  // counted.
  EXPECT_EQ(Ready->m_UserData.count("Original Model"), 0u);
}

TEST_F(CommandScripting, GetsReportRelativesFlagsLogAndPaths) {
  Command* Parent = AddCommand("Parent");
  AddChild(m_App.get(), "Plain", "Parent", false);
  AddChild(m_App.get(), "Sub", "Parent", true);
  Parent->m_LogAccumulated = "some output";

  // Without a "subsidiary" field in the request, children of both kinds are returned.
  BMessage All = Send(Request(B_GET_PROPERTY, {{"Children"}, {"Command", "Parent"}}));
  // The pointers start as null, so a missing result fails the comparison below and doesn't read an
  // unset pointer.
  const char* Names[2] = {};
  All.FindString("result", 0, &Names[0]);
  All.FindString("result", 1, &Names[1]);
  EXPECT_STREQ(Names[0], "Plain");
  EXPECT_STREQ(Names[1], "Sub");
  // The optional bool filters the children: true gives the subsidiaries, false the regular ones.
  BMessage Subsidiaries = Send(WithBool(
      Request(B_GET_PROPERTY, {{"Children"}, {"Command", "Parent"}}), "subsidiary", true));
  EXPECT_STREQ(Subsidiaries.GetString("result"), "Sub");
  BMessage Regular = Send(WithBool(Request(B_GET_PROPERTY, {{"Children"}, {"Command", "Parent"}}),
                                   "subsidiary", false));
  EXPECT_STREQ(Regular.GetString("result"), "Plain");
  // GetString shows just the first result, so the count is needed to prove that "Sub" was left
  // out.
  int32 Count = 0;
  Regular.GetInfo("result", nullptr, &Count);
  EXPECT_EQ(Count, 1);
  BMessage OfSub = Send(Request(B_GET_PROPERTY, {{"Children"}, {"Command", "Sub"}}));
  // The reply also names the Command's own parent, and for a subsidiary its ancestor. A regular
  // child such as "Plain" gets no "ancestor" field at all.
  EXPECT_STREQ(OfSub.GetString("ancestor"), "Parent");
  EXPECT_STREQ(OfSub.GetString("parent"), "Parent");
  BMessage OfPlain = Send(Request(B_GET_PROPERTY, {{"Children"}, {"Command", "Plain"}}));
  EXPECT_STREQ(OfPlain.GetString("parent"), "Parent");
  EXPECT_FALSE(OfPlain.HasString("result"));
  EXPECT_FALSE(OfPlain.HasString("ancestor"));

  BMessage Run = Send(Request(B_GET_PROPERTY, {{"Run"}, {"Command", "Parent"}}));
  // The default passed is the opposite of the expected value, here and below, so a reply without
  // the field fails the test.
  EXPECT_FALSE(Run.GetBool("result", true));
  EXPECT_FALSE(Run.GetBool("waiting", true));
  // A Command waiting for its subsidiaries counts as running: both "result" and "waiting" become
  // true.
  Parent->m_CommandState = CS_WAIT_SUBSIDIARY;
  Run = Send(Request(B_GET_PROPERTY, {{"Run"}, {"Command", "Parent"}}));
  EXPECT_TRUE(Run.GetBool("result", false));
  EXPECT_TRUE(Run.GetBool("waiting", false));
  Parent->m_CommandState = CS_READY_TO_RUN;

  // Reading the Log takes the accumulated text away, so the same request gives the text once and
  // then nothing. Another Log request placed before this one would use it up.
  EXPECT_STREQ(Send(Request(B_GET_PROPERTY, {{"Log"}, {"Command", "Parent"}})).GetString("result"),
               "some output");
  EXPECT_STREQ(Send(Request(B_GET_PROPERTY, {{"Log"}, {"Command", "Parent"}})).GetString("result"),
               "");

  // A subsidiary's paths are its ancestor's.
  BMessage Paths = Send(Request(B_GET_PROPERTY, {{"Paths"}, {"Command", "Sub"}}));
  std::string Name, LogFile, TempDir, WorkDir;
  Parent->GetStockNamesAndPaths(&Name, &LogFile, &TempDir, &WorkDir);
  EXPECT_STREQ(Paths.GetString("KLVName"), "Parent");
  EXPECT_EQ(Paths.GetString("KLVLogFile"), LogFile);
  EXPECT_EQ(Paths.GetString("KLVTempDir"), TempDir);
  EXPECT_EQ(Paths.GetString("KLVWorkDir"), WorkDir);

  // The flag is accepted while the Command is Ready to Run, unlike Template and Trigger, which
  // need Editing.
  ExpectReply(Send(WithBool(Request(B_SET_PROPERTY, {{"LogFileEnable"}, {"Command", "Parent"}}),
                            "data", true)),
              {B_REPLY, B_OK, nullptr}, "flag");
  EXPECT_TRUE(Parent->m_LogFileEnabled);
}

TEST_F(CommandScripting, SubsidiaryWithoutParentIsRemovedBySettingIt) {
  AddCommand("Loner", {}, CS_EDITING);
  // A subsidiary can't exist without a parent, and "Loner" has none. The request is answered with
  // B_OK and yet removes the Command, so code that sets this flag can't count on the Command still
  // being there.
  ExpectReply(Send(WithBool(Request(B_SET_PROPERTY, {{"Subsidiary"}, {"Command", "Loner"}}),
                            "data", true)),
              {B_REPLY, B_OK, nullptr}, "subsidiary");
  EXPECT_EQ(m_App->InternalFindCommand("Loner"), nullptr);
}

TEST_F(CommandScripting, FieldsAreCreatedCountedAndAddressed) {
  AddCommand("Maker", {}, CS_EDITING);
  // Without a "name" the Field is called "Unnamed", and as with Commands a second default one is
  // refused.
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Field"}, {"Command", "Maker"}})),
              {B_REPLY, B_OK, nullptr}, "first");
  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Field"}, {"Command", "Maker"}})),
              {B_REPLY, B_NAME_IN_USE,
               "Can't create a Field named \"Unnamed\" because it already exists inside Command "
               "\"Maker\""},
              "second");
  Send(Request(B_CREATE_PROPERTY, {{"Field"}, {"Command", "Maker"}}, "name", "alpha"));
  // The two are "Unnamed" and "alpha"; the refused request added nothing. The default of -1 can't
  // be mistaken for a real count.
  EXPECT_EQ(Send(Request(B_COUNT_PROPERTIES, {{"Field"}, {"Command", "Maker"}})).GetInt32("result", -1), 2);
  // "alpha" was created second but has index 0, so Fields are numbered by name and not by age.
  EXPECT_STREQ(Send(Request(B_GET_PROPERTY, {{"Name"}, {"Field", 0}, {"Command", "Maker"}}))
                   .GetString("result"),
               "alpha");
  // When an object on the way to the property can't be found, the reply is
  // B_MESSAGE_NOT_UNDERSTOOD. Requests that reach their object and are refused there get B_REPLY
  // with an error.
  ExpectReply(Send(Request(B_GET_PROPERTY, {{"Name"}, {"Field", "Gone"}, {"Command", "Maker"}})),
              {B_MESSAGE_NOT_UNDERSTOOD, B_NAME_NOT_FOUND,
               "Property \"Field\" sub-object specified by name \"Gone\" not found inside Command "
               "named \"Maker\""},
              "absent Field");
  // Two Fields give the valid indexes 0 and 1, so 2 is the first one past the end.
  ExpectReply(Send(Request(B_GET_PROPERTY, {{"Name"}, {"Field", 2}, {"Command", "Maker"}})),
              {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
               "\"index\" field for property \"Field\" is 2, which is not between 0 and 1, for "
               "Command \"Maker\""},
              "index past the end");
}

}  // namespace
