// A Command's log file and work directory, kept under its sanitised name:
// no two Commands share them, and renaming, cancelling an edit and
// deleting move only the Command's own files, never over another file.

#include <sys/stat.h>

#include <filesystem>

#include "ScriptingTestSupport.h"
#include "support/Files.h"

namespace {

// The tests put files with known texts under a Command's sanitised name, send rename, edit or
// delete requests, and then look at which files are where. The fixture builds the paths of the
// log, the previous log and the work directory below the settings directory, and writes or checks
// all three together. The text tells whose files they are, so a file that was overwritten or moved
// by the wrong Command shows up as a wrong text. Several outcomes combine an error reply with a
// check that neither side lost its files.
class CommandFiles : public ScriptingTest {
 protected:
  std::string LogOf(const char* SanitisedName) const {
    return m_App->GetSettingsDirectory() + "/Logs/" + SanitisedName;
  }
  std::string WorkOf(const char* SanitisedName) const {
    return m_App->GetSettingsDirectory() + "/Work/" + SanitisedName;
  }
  std::string PreviousLogOf(const char* SanitisedName) const {
    return m_App->GetSettingsDirectory() + "/Previous Logs/" + SanitisedName;
  }
  // A log file, a previous one and a work directory (holding one file)
  // with these texts.
  void MakeFiles(const char* SanitisedName, const std::string& Text) const {
    WriteFile(LogOf(SanitisedName), Text);
    WriteFile(PreviousLogOf(SanitisedName), Text);
    // A directory has no text of its own, so a file inside it shows whether this very directory
    // was kept or moved.
    WriteFile(WorkOf(SanitisedName) + "/kept", Text);
  }
  void ExpectFiles(const char* SanitisedName, const std::string& Text) const {
    EXPECT_EQ(ReadFile(LogOf(SanitisedName)), Text) << SanitisedName;
    EXPECT_EQ(ReadFile(PreviousLogOf(SanitisedName)), Text) << SanitisedName;
    EXPECT_EQ(ReadFile(WorkOf(SanitisedName) + "/kept"), Text) << SanitisedName;
  }
  bool TrashIsEmpty() const {
    std::string Files = m_Home.Path("data/Trash/files");
    // A trash directory that does not exist yet counts as empty. That has to be tested first,
    // because is_empty throws for a missing path.
    return !FileExists(Files) || std::filesystem::is_empty(Files);
  }
  BMessage Rename(const char* From, const char* To) {
    return Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", From}}, "data", To));
  }
  BMessage Edit(uint32 What, const char* Name) {
    // Creating "Edit" starts editing the Command, and deleting it cancels the edit.
    return Send(Request(What, {{"Edit"}, {"Command", Name}}));
  }
};

TEST_F(CommandFiles, DeletingASubsidiaryLeavesTheFamilysFiles) {
  AddCommand("Family");
  Command* Child = new Command("Child");
  Child->m_Trigger = "Family";
  Child->m_Subsidiary = true;
  // The trigger and the subsidiary flag are set before parsing, and parsing is done before the
  // Command is registered.
  Child->ParseTriggerString();
  m_App->InternalAddCommand(Child);
  // The name is read after registering and copied into a string, because it is still needed once
  // the Command has been deleted.
  std::string ChildName = Child->Name();
  MakeFiles("Family", "family runs\n");

  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Command", ChildName.c_str()}})),
              {B_REPLY, B_OK, nullptr}, "delete");
  EXPECT_FALSE(m_App->DoesNamedCommandExist(ChildName.c_str()));
  ExpectFiles("Family", "family runs\n");
  EXPECT_TRUE(TrashIsEmpty());
}

TEST_F(CommandFiles, NamesThatShareAFileNameOrPassItsBoundAreRefused) {
  AddCommand("a$b");
  AddCommand("Other");
  // The limit is 255 bytes for a file name: the first string just fits, the second is one byte
  // over.
  const std::string Longest(255, 'x'), TooLong(256, 'x');
  const std::string ClashTail =
      " because Command \"a$b\" already keeps its log file and work directory under the file "
      "name \"a-b\"";
  // The characters $, /, !, ' and " each become "-" in the file name, so every clashing name here
  // gives "a-b". The cases run in order, and "a$b" is renamed only after the clashes whose texts
  // mention it. Its new name gives "a-b" as well, but that file name is already its own.
  const struct {
    const char* Label;
    BMessage Message;
    status_t Error;
    std::string Text;
  } Cases[] = {
      {"create", Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "a/b"), B_NAME_IN_USE,
       "Can't create a Command named \"a/b\"" + ClashTail},
      {"rename", Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Other"}}, "data", "a!b"),
       B_NAME_IN_USE, "Can't rename \"Other\" to \"a!b\"" + ClashTail},
      {"duplicate",
       Request(B_CREATE_PROPERTY, {{"Duplicate"}, {"Command", "Other"}}, "name", "a'b"),
       B_NAME_IN_USE, "Can't create a duplicate Command named \"a'b\"" + ClashTail},
      {"too long", Request(B_CREATE_PROPERTY, {{"Command"}}, "name", TooLong.c_str()),
       B_NAME_TOO_LONG,
       "Can't create a Command named \"" + TooLong +
           "\" because the name gives a file name of 256 bytes, more than the 255 bytes a file "
           "name can have"},
      // The Command itself may take another name of the same file name.
      {"own file name", Request(B_SET_PROPERTY, {{"Name"}, {"Command", "a$b"}}, "data", "a\"b"),
       B_OK, ""},
      {"longest", Request(B_CREATE_PROPERTY, {{"Command"}}, "name", Longest.c_str()), B_OK, ""},
  };
  for (const auto& Case : Cases)
    ExpectReply(Send(Case.Message), {B_REPLY, Case.Error, Case.Text.c_str()}, Case.Label);
  // The three are the renamed Command, "Other" and the one with the longest name.
  EXPECT_EQ(m_App->m_CommandMap.size(), 3u);
  EXPECT_TRUE(m_App->DoesNamedCommandExist("a\"b"));
}

TEST_F(CommandFiles, RenameNeverReplacesAFileThatIsThere) {
  AddCommand("Old");
  MakeFiles("Old", "old runs\n");
  // Nothing registered is called "New", so the name is free and only the leftover files stand in
  // the way.
  MakeFiles("New", "left over\n");

  BMessage Reply = Rename("Old", "New");
  EXPECT_EQ(Reply.GetInt32("error", B_OK), B_FILE_EXISTS);
  // The text already calls the Command "New": the name changes before the files are moved, and a
  // failed move does not undo it.
  EXPECT_STREQ(Reply.GetString("message", ""),
               ("Unable to rename work directory for Command \"New\" from \"" + WorkOf("Old") +
                "\" to \"" + WorkOf("New") + "\"")
                   .c_str());
  EXPECT_TRUE(m_App->DoesNamedCommandExist("New"));  // the name changed all the same
  ExpectFiles("Old", "old runs\n");
  ExpectFiles("New", "left over\n");
}

TEST_F(CommandFiles, CancellingAnEditMovesTheFilesBackWithTheName) {
  AddCommand("Start");
  MakeFiles("Start", "runs\n");
  ExpectReply(Edit(B_CREATE_PROPERTY, "Start"), {B_REPLY, B_OK, nullptr}, "edit");
  ExpectReply(Rename("Start", "Middle"), {B_REPLY, B_OK, nullptr}, "first rename");
  // With two renames, cancelling has to return to the name at the start of the edit; going back
  // one step would end at "Middle".
  ExpectReply(Rename("Middle", "End"), {B_REPLY, B_OK, nullptr}, "second rename");
  ExpectFiles("End", "runs\n");

  ExpectReply(Edit(B_DELETE_PROPERTY, "End"), {B_REPLY, B_OK, nullptr}, "cancel");
  EXPECT_TRUE(m_App->DoesNamedCommandExist("Start"));
  ExpectFiles("Start", "runs\n");
  // The files must have been moved and not copied, so nothing may remain under the abandoned name.
  EXPECT_FALSE(FileExists(LogOf("End")));
  EXPECT_FALSE(FileExists(PreviousLogOf("End")));
  EXPECT_FALSE(FileExists(WorkOf("End")));
}

TEST_F(CommandFiles, CancelIsRefusedWhenAnotherCommandTookTheFormerName) {
  // The former name can be taken in three ways: by the same name, by one differing only in letter
  // case, and by another name with the same file name, as "Job!1" and "Job$1" both give "Job-1".
  const struct {
    const char* Taker;
  } Cases[] = {{"Job!1"}, {"JOB!1"}, {"Job$1"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Taker);
    AddCommand("Job!1");
    ExpectReply(Edit(B_CREATE_PROPERTY, "Job!1"), {B_REPLY, B_OK, nullptr}, "edit");
    ExpectReply(Rename("Job!1", "Renamed"), {B_REPLY, B_OK, nullptr}, "rename");
    // The rename has freed "Job!1" and its file name, so the taker can be registered now.
    Command* Taker = AddCommand(Case.Taker);
    MakeFiles("Job-1", "the taker's\n");

    std::string Text = std::string("Can't cancel editing of Command named \"Renamed\" because "
                                   "Command \"") +
                       Case.Taker +
                       "\" has taken its former name \"Job!1\" (or its file name) meanwhile.  "
                       "Rename or delete \"" +
                       Case.Taker + "\" first, or finish editing instead";
    ExpectReply(Edit(B_DELETE_PROPERTY, "Renamed"), {B_REPLY, B_NAME_IN_USE, Text.c_str()},
                "cancel");
    // Comparing pointers shows that the taker is still the same object and was not replaced by
    // another Command of that name.
    EXPECT_EQ(m_App->InternalFindCommand(Case.Taker), Taker);
    Command* Edited = m_App->InternalFindCommand("Renamed");
    ASSERT_NE(Edited, nullptr);
    // A refused cancel leaves the edit open, so the user can still finish it or try again.
    EXPECT_TRUE(Edited->IsEditing());
    ExpectFiles("Job-1", "the taker's\n");
    // All rounds share one fixture, so Commands and files are both cleared; otherwise the next
    // round would meet "Renamed" and the files of "Job-1" again.
    m_App->DeleteAllCommands();
    std::filesystem::remove_all(m_App->GetSettingsDirectory());
  }
}

}  // namespace
