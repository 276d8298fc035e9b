// Listing, counting, creating and deleting Models by scripting.

#include "ScriptingTestSupport.h"

namespace {

using ModelScripting = ScriptingTest;

// These tests send create, get, count and delete requests for "Model" to the application
// in-process, then check the reply and also the application's own state: its map of Models, its
// change serials and the flag that settings need saving. A test gets its Models either by loading
// the settings, which brings in the five built-in ones, or by registering a Command and having a
// Model made from it. The helpers turn repeated fields of a reply or an archive into vectors, so
// that number, order and content are compared in one step. Tables of cases run from top to bottom
// against one application, so an earlier case can prepare a later one.
std::vector<std::string> Strings(const BMessage& Message, const char* FieldName) {
  std::vector<std::string> Result;
  const char* ValuePntr = nullptr;
  for (int32 Index = 0; Message.FindString(FieldName, Index, &ValuePntr) == B_OK; Index++)
    Result.push_back(ValuePntr);
  return Result;
}

// The "UserData" entries of an archive whose key is exactly KeyPntr.
std::vector<BMessage> EntriesWithKey(const BMessage& Archive, const char* KeyPntr) {
  std::vector<BMessage> Entries;
  BMessage Entry;
  // The key comparison is exact, unlike the lookups by name that these tests exercise, so an entry
  // under a differently cased key is not counted. Entry is overwritten by the next find, which is
  // why a match is stored as a copy.
  for (int32 Index = 0; Archive.FindMessage("UserData", Index, &Entry) == B_OK; Index++)
    if (std::string(Entry.GetString("key", "")) == KeyPntr) Entries.push_back(Entry);
  return Entries;
}

TEST_F(ModelScripting, ListsTheBuiltInModelsWithTheirDataTypesAndTheModelSerial) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  BMessage Reply = Send(Request(B_GET_PROPERTY, {{"Model"}}));
  EXPECT_EQ(Strings(Reply, "result"),
            (std::vector<std::string>{"Alert", "Copy a Web Site", "Download File(s)",
                                      "List Subdirectories", "Play Sound"}));
  // The data types run parallel to the names: a Model without one still takes a place with an
  // empty string, giving five entries for five Models. Leaving the blanks out would shift later
  // values to the wrong Model.
  EXPECT_EQ(Strings(Reply, "Datatype of Input"), std::vector<std::string>(5, ""));
  EXPECT_EQ(Strings(Reply, "Datatype of Output"), std::vector<std::string>(5, ""));
  EXPECT_EQ(Reply.GetInt32("serial", -2), m_App->m_SerialWhenModelsLastChanged);
  EXPECT_FALSE(Reply.HasData("error", B_INT32_TYPE));
  // Counting Models gives the Model serial, not their number.
  EXPECT_EQ(Send(Request(B_COUNT_PROPERTIES, {{"Model"}})).GetInt32("result", -2),
            m_App->m_SerialWhenModelsLastChanged);
}

TEST_F(ModelScripting, MakesAModelFromACommandStampedWithItsNameAndTheDate) {
  Command* SourcePntr = AddCommand("Fetch", {"URL"});
  SourcePntr->m_Template = "wget URL";
  // Two values under one key form a stamp, the name at index 0 and the date at index 1. The
  // Command starts with an old stamp so that the test can tell replacing from appending.
  SourcePntr->UserDataAddString("Original Model", "Download File(s)");
  SourcePntr->UserDataAddString("Original Model", "Sat Feb 17 17:20:22 2018");
  // The key is in lower case here, yet the listing further down must still report "BaseURL" under
  // "Datatype of Input".
  SourcePntr->UserDataAddString("datatype of input", "BaseURL");
  SourcePntr->UserDataAddString("Datatype of Output", "ProcessDir");

  ExpectReply(Send(Request(B_CREATE_PROPERTY, {{"Model"}}, "name", "Fetch")),
              {B_REPLY, B_OK, nullptr}, "create Model");
  // Looking up "fetch" finds the Model made from "Fetch", so the map's keys compare without regard
  // to letter case.
  ASSERT_EQ(m_App->m_ModelMap.count("fetch"), 1u);
  EXPECT_EQ(m_App->m_SerialWhenModelsLastChanged, m_App->m_ChangeSerial);
  EXPECT_TRUE(g_SettingsNeedSaving);
  const BMessage* ModelPntr = m_App->m_ModelMap.find("Fetch")->second;
  EXPECT_STREQ(ModelPntr->GetString("Template", ""), "wget URL");
  std::vector<BMessage> Stamps = EntriesWithKey(*ModelPntr, "Original Model");
  // One entry holding two strings means the old stamp was replaced; appending would have left four
  // strings or a second entry.
  ASSERT_EQ(Stamps.size(), 1u);
  EXPECT_EQ(Stamps[0].what, B_SIMPLE_DATA);
  std::vector<std::string> Stamp = Strings(Stamps[0], "result");
  ASSERT_EQ(Stamp.size(), 2u);
  EXPECT_EQ(Stamp[0], "Fetch");
  EXPECT_FALSE(Stamp[1].empty());
  // The new date depends on the clock, so the test asks only that it is present and is not the old
  // one.
  EXPECT_NE(Stamp[1], "Sat Feb 17 17:20:22 2018");

  BMessage List = Send(Request(B_GET_PROPERTY, {{"Model"}}));
  EXPECT_EQ(Strings(List, "result"), std::vector<std::string>{"Fetch"});
  EXPECT_EQ(Strings(List, "Datatype of Input"), std::vector<std::string>{"BaseURL"});
  EXPECT_EQ(Strings(List, "Datatype of Output"), std::vector<std::string>{"ProcessDir"});

  // A Command made from it carries the stamp, which the upgrade compares.
  BMessage Create = Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "Fetch Again");
  Create.AddString("model", "fetch");
  ExpectReply(Send(Create), {B_REPLY, B_OK, nullptr}, "Command from the new Model");
  Command* CopyPntr = m_App->InternalFindCommand("Fetch Again");
  ASSERT_NE(CopyPntr, nullptr);
  EXPECT_EQ(CopyPntr->m_CommandState, CS_EDITING);
  EXPECT_EQ(CopyPntr->m_Template, "wget URL");
  EXPECT_TRUE(CopyPntr->DoesNamedFieldExist("URL"));
  EXPECT_STREQ(CopyPntr->UserDataGetString("Original Model", "", 0), "Fetch");
  // The Command gets the Model's own date, not the time at which the Command was created.
  EXPECT_EQ(CopyPntr->UserDataGetString("Original Model", "", 1), Stamp[1]);
}

TEST_F(ModelScripting, RefusesModelsThatCannotBeMadeWithTheirTexts) {
  AddCommand("Backup");
  // This Model must exist before the table runs, for the case that expects B_NAME_IN_USE. "Other"
  // is left without a Model, so that "OTHER" gets as far as the check of the archived name, which
  // does depend on letter case.
  ASSERT_EQ(Send(Request(B_CREATE_PROPERTY, {{"Model"}}, "name", "Backup")).what, B_REPLY);
  AddCommand("Other");
  const char* const kNeedName =
      "Need an additional \"name\" string to specify the name of the Command to use for the "
      "new Model";
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"no name", Request(B_CREATE_PROPERTY, {{"Model"}}), {B_REPLY, B_NAME_NOT_FOUND, kNeedName}},
      {"an empty name",
       Request(B_CREATE_PROPERTY, {{"Model"}}, "name", ""),
       {B_REPLY, B_BAD_VALUE, kNeedName}},
      {"no such Command",
       Request(B_CREATE_PROPERTY, {{"Model"}}, "name", "Gone"),
       {B_REPLY, B_NAME_NOT_FOUND,
        "Unable to create a Model for Command named \"Gone\" because no Command with that name "
        "exists"}},
      {"the Model exists",
       Request(B_CREATE_PROPERTY, {{"Model"}}, "name", "Backup"),
       {B_REPLY, B_NAME_IN_USE,
        "Unable to create a Model for Command named \"Backup\" because a Model with that name "
        "already exists.  Delete it first if you want to replace it"}},
      {"the Command named in other letter case",
       Request(B_CREATE_PROPERTY, {{"Model"}}, "name", "OTHER"),
       {B_REPLY, B_BAD_VALUE,
        "Something wrong with internal name in Archived copy of Command \"OTHER\".  Doesn't "
        "exist or doesn't match Command name"}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
  EXPECT_EQ(m_App->m_ModelMap.size(), 1u);
}

TEST_F(ModelScripting, DeletesAModelByName) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"a built-in one, letter case ignored",
       Request(B_DELETE_PROPERTY, {{"Model", "ALERT"}}),
       {B_REPLY, B_OK, nullptr}},
      {"it is gone",
       Request(B_DELETE_PROPERTY, {{"Model", "Alert"}}),
       {B_REPLY, B_NAME_NOT_FOUND,
        "Unable to delete Model named \"Alert\" because it doesn't exist"}},
      {"an empty name",
       Request(B_DELETE_PROPERTY, {{"Model", ""}}),
       {B_REPLY, B_BAD_VALUE, "Need to specify the name of the Model to be deleted"}},
  };
  int32 SerialBefore = m_App->m_ChangeSerial;
  // The order matters: the second case finds "Alert" missing only because the first deleted it as
  // "ALERT". One of five Models goes, leaving four.
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
  EXPECT_EQ(m_App->m_ModelMap.size(), 4u);
  EXPECT_NE(m_App->m_ChangeSerial, SerialBefore);
  // The Model serial equals the newest change serial, so the two refused deletions did not advance
  // the change serial on its own.
  EXPECT_EQ(Send(Request(B_COUNT_PROPERTIES, {{"Model"}})).GetInt32("result", -2),
            m_App->m_ChangeSerial);
}

}  // namespace
