// A Field's own properties: requests and the replies they get.

#include "ScriptingTestSupport.h"

namespace {

using FieldScripting = ScriptingTest;

BMessage ToField(uint32 What, const char* Property, const char* FieldName) {
  // The Command's name is fixed, so a test has to add a Command called "Owner" before sending
  // these requests.
  return Request(What, {{Property}, {"Field", FieldName}, {"Command", "Owner"}});
}

// This overload attaches the data as text. The shorter one leaves "data" out, so that a caller can
// add a value of another type or none.
BMessage ToField(uint32 What, const char* Property, const char* FieldName, const char* Data) {
  return Request(What, {{Property}, {"Field", FieldName}, {"Command", "Owner"}}, "data", Data);
}

TEST_F(FieldScripting, ChangesNeedTheCommandBeingEdited) {
  // The Owner is left Ready to Run, so the changes in the table are refused while the plain get in
  // the last row succeeds.
  Command* Owner = AddCommand("Owner", {"URL", "Dest"});
  // Built separately because the helper attaches text only. The answer is B_BAD_TYPE although the
  // Command isn't being edited, so the type is checked before the state.
  BMessage IntData = ToField(B_SET_PROPERTY, "Value", "URL");
  IntData.AddInt32("data", 5);
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"Value set", ToField(B_SET_PROPERTY, "Value", "URL", "http://new"),
       {B_REPLY, B_BUSY,
        "Can't change Value of Field named \"URL\" to \"http://new\" because the related "
        "Command named \"Owner\" isn't in edit mode"}},
      {"Value set with an int32", IntData,
       {B_REPLY, B_BAD_TYPE,
        "Need to specify a \"data\" string value to set the Value property from.  Was for Field "
        "\"URL\" of Command \"Owner\""}},
      {"rename", ToField(B_SET_PROPERTY, "Name", "URL", "Link"),
       {B_REPLY, B_BUSY,
        "Can't change name of Field named \"URL\" to \"Link\" because the related Command named "
        "\"Owner\" isn't in edit mode"}},
      {"delete", Request(B_DELETE_PROPERTY, {{"Field", "URL"}, {"Command", "Owner"}}),
       {B_REPLY, B_BUSY,
        "Can't delete Field named \"URL\" because the related Command named \"Owner\" isn't in "
        "edit mode"}},
      {"get of the property Field", ToField(B_GET_PROPERTY, "Field", "URL"),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX,
        "Scripting operation code PGET (get, set, count, etc) or access type 1 (direct=1, "
        "index=2, reverse index=3, range=4, reverse range=5, name=6, ID=7) is unsupported for "
        "property \"Field\" of the Field object named \"URL\" which is part of Command named "
        "\"Owner\""}},
      {"Value get works in every state", ToField(B_GET_PROPERTY, "value", "URL"),
       {B_REPLY, B_OK, nullptr}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
  // The refused rename and delete must have left the Field in place under its old name.
  EXPECT_TRUE(Owner->DoesNamedFieldExist("URL"));
}

TEST_F(FieldScripting, RenameMovesTheFieldInIndexOrder) {
  Command* Owner = AddCommand("Owner", {"Apple", "Mango"}, CS_EDITING);
  // Even the Field's own name in another case counts as taken, so changing just the capitals is
  // refused.
  ExpectReply(Send(ToField(B_SET_PROPERTY, "Name", "Apple", "APPLE")),
              {B_REPLY, B_NAME_IN_USE,
               "Field named \"APPLE\" already exists in Command \"Owner\", can't rename \"Apple\" "
               "to it"},
              "own name in other case");
  // The serial is compared for a difference and not for an exact step, so a rename may raise it by
  // more than one.
  int32 SerialBefore = Owner->GetSerial();
  ExpectReply(Send(ToField(B_SET_PROPERTY, "Name", "Apple", "Zucchini")), {B_REPLY, B_OK, nullptr},
              "rename");
  EXPECT_NE(Owner->GetSerial(), SerialBefore);
  // "Zucchini" sorts after "Mango", so the renamed Field moves from index 0 to 1 and "Mango" takes
  // its place.
  BMessage First = Send(Request(B_GET_PROPERTY, {{"Name"}, {"Field", 0}, {"Command", "Owner"}}));
  EXPECT_STREQ(First.GetString("result"), "Mango");

  // An empty Value is accepted, unlike an empty name for a Command.
  ExpectReply(Send(ToField(B_SET_PROPERTY, "Value", "Zucchini", "")), {B_REPLY, B_OK, nullptr},
              "empty Value");
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"Field", "mango"}, {"Command", "Owner"}})),
              {B_REPLY, B_OK, nullptr}, "delete");
  // "mango" matched "Mango", which leaves "Zucchini" as the one remaining Field.
  EXPECT_EQ(Owner->m_FieldMap.size(), 1u);
  EXPECT_FALSE(Owner->DoesNamedFieldExist("Mango"));
}

}  // namespace
