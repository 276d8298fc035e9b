// The UserData property of Commands and Fields: set, get, count and delete
// by key and by position.

#include "ScriptingTestSupport.h"

namespace {

// Sends UserData requests to one Command, "Backup", and its one Field, "URL". OfCommand and
// OfField build the chain of specifiers, With adds a string as the value, and the inherited Send
// returns the reply.
class UserDataScripting : public ScriptingTest {
 protected:
  void SetUp() override {
    // The base class has to set up first, because AddCommand works on the application of the
    // fixture.
    ScriptingTest::SetUp();
    m_CommandPntr = AddCommand("Backup", {"URL"});
  }

  // A request for UserData of the Command, with the UserData specifier.
  BMessage OfCommand(uint32 What, Spec UserData) {
    BMessage Message(What);
    // The UserData specifier goes in first and the Command last, because scripting resolves the
    // specifier added last first: the application finds the Command, which then handles UserData.
    AddSpec(Message, UserData);
    Message.AddSpecifier("Command", "Backup");
    return Message;
  }
  BMessage OfField(uint32 What, Spec UserData) {
    BMessage Message(What);
    AddSpec(Message, UserData);
    Message.AddSpecifier("Field", "URL");
    Message.AddSpecifier("Command", "Backup");
    return Message;
  }
  // The type held in m_Key chooses the specifier: a number gives an index specifier, a string a
  // name specifier, and neither a direct one.
  static void AddSpec(BMessage& Message, const Spec& Specifier) {
    if (std::holds_alternative<int32>(Specifier.m_Key))
      Message.AddSpecifier(Specifier.m_Property, std::get<int32>(Specifier.m_Key));
    else if (std::holds_alternative<const char*>(Specifier.m_Key))
      Message.AddSpecifier(Specifier.m_Property, std::get<const char*>(Specifier.m_Key));
    else
      Message.AddSpecifier(Specifier.m_Property);
  }
  // Takes the message by value and returns the changed copy, so it can be wrapped around OfCommand
  // or OfField within an expression.
  static BMessage With(BMessage Message, const char* Data) {
    Message.AddString("data", Data);
    return Message;
  }

  Command* m_CommandPntr = nullptr;
};

// A printf format and not just a prefix: it takes the operation code, the number of the specifier
// kind and the property name, in this order. The object name is fixed, so it fits requests to
// "Backup" alone.
const char* const kUnsupportedPrefix =
    "Scripting operation code %s (get, set, count, etc) or access type %d (direct=1, index=2, "
    "reverse index=3, range=4, reverse range=5, name=6, ID=7) is unsupported for property "
    "\"%s\" of object \"Backup\"";

std::string Unsupported(const char* What, int Kind, const char* Property = "UserData") {
  char Text[512];
  snprintf(Text, sizeof(Text), kUnsupportedPrefix, What, Kind, Property);
  return Text;
}

TEST_F(UserDataScripting, SetsGetsCountsAndDeletesEntriesOfACommand) {
  // The cases store c_str() pointers into these strings, so the strings must be named variables
  // that live as long as the table.
  std::string CountByName = Unsupported("PCNT", 6);
  std::string GetDirect = Unsupported("PGET", 1);
  std::string SetDirect = Unsupported("PSET", 1);
  // The property is in lower case here because the error message repeats it as the request spelled
  // it.
  std::string CreateByName = Unsupported("PCRT", 6, "userdata");
  // The cases run in order on one store. After the three sets the keys sort as A, b, DisplayType,
  // so index 0 is A and index 1 is b. Index 3 is then just past the end, and deleting index 0
  // makes the later delete of A fail. A reply to a request by name repeats the key as it was asked
  // for: "B" for the stored "b".
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
    const char* Key;     // the reply's "key", or null for none
    const char* Result;  // the reply's first "result" string, or null for none
  } Cases[] = {
      {"set by name",
       With(OfCommand(B_SET_PROPERTY, {"UserData", "DisplayType"}), "URL"),
       {B_REPLY, B_OK, nullptr},
       nullptr,
       nullptr},
      {"get in other letter case",
       OfCommand(B_GET_PROPERTY, {"UserData", "displaytype"}),
       {B_REPLY, B_OK, nullptr},
       "displaytype",
       "URL"},
      {"set b",
       With(OfCommand(B_SET_PROPERTY, {"UserData", "b"}), "bee"),
       {B_REPLY, B_OK, nullptr},
       nullptr,
       nullptr},
      {"set A",
       With(OfCommand(B_SET_PROPERTY, {"UserData", "A"}), "ay"),
       {B_REPLY, B_OK, nullptr},
       nullptr,
       nullptr},
      {"get by index: case-insensitive order",
       OfCommand(B_GET_PROPERTY, {"UserData", 0}),
       {B_REPLY, B_OK, nullptr},
       "A",
       "ay"},
      {"set by index changes that entry",
       With(OfCommand(B_SET_PROPERTY, {"UserData", 1}), "bea"),
       {B_REPLY, B_OK, nullptr},
       nullptr,
       nullptr},
      {"get b", OfCommand(B_GET_PROPERTY, {"UserData", "B"}), {B_REPLY, B_OK, nullptr}, "B", "bea"},
      {"get an absent key",
       OfCommand(B_GET_PROPERTY, {"UserData", "HelpText"}),
       {B_REPLY, B_NAME_NOT_FOUND,
        "\"HelpText\" key does not exist for UserData of object \"Backup\""},
       nullptr,
       nullptr},
      {"count with a name specifier",
       OfCommand(B_COUNT_PROPERTIES, {"UserData", "A"}),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX, CountByName.c_str()},
       nullptr,
       nullptr},
      {"get without a key",
       OfCommand(B_GET_PROPERTY, {"UserData"}),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX, GetDirect.c_str()},
       nullptr,
       nullptr},
      {"set without a key",
       With(OfCommand(B_SET_PROPERTY, {"UserData"}), "x"),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX, SetDirect.c_str()},
       nullptr,
       nullptr},
      {"create",
       OfCommand(B_CREATE_PROPERTY, {"userdata", "A"}),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX, CreateByName.c_str()},
       nullptr,
       nullptr},
      {"an empty name",
       OfCommand(B_GET_PROPERTY, {"UserData", ""}),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX,
        "\"name\" string field is missing or empty in the scripting specifier for the "
        "\"UserData\" property of object \"Backup\""},
       nullptr,
       nullptr},
      {"delete at the count",
       OfCommand(B_DELETE_PROPERTY, {"UserData", 3}),
       {B_REPLY, B_BAD_INDEX,
        "\"index\" field for property \"UserData\" is 3, which is not between 0 and 2, for "
        "object \"Backup\""},
       nullptr,
       nullptr},
      {"delete by index",
       OfCommand(B_DELETE_PROPERTY, {"UserData", 0}),
       {B_REPLY, B_OK, nullptr},
       nullptr,
       nullptr},
      {"delete an absent key",
       OfCommand(B_DELETE_PROPERTY, {"UserData", "A"}),
       {B_REPLY, B_NAME_NOT_FOUND, "\"A\" key does not exist for UserData of object \"Backup\""},
       nullptr,
       nullptr},
      {"delete without a key",
       OfCommand(B_DELETE_PROPERTY, {"UserData"}),
       {B_REPLY, B_NAME_NOT_FOUND, "\"\" key does not exist for UserData of object \"Backup\""},
       nullptr,
       nullptr},
  };
  for (const auto& Case : Cases) {
    BMessage Reply = Send(Case.Message);
    ExpectReply(Reply, Case.Expected, Case.Label);
    if (Case.Key == nullptr) {
      // A null in the table is a check of its own: the field must be absent from the reply.
      EXPECT_FALSE(Reply.HasString("key")) << Case.Label;
    } else {
      // The default "(none)" makes a missing field show up as a readable mismatch.
      EXPECT_STREQ(Reply.GetString("key", "(none)"), Case.Key) << Case.Label;
    }
    if (Case.Result == nullptr) {
      EXPECT_FALSE(Reply.HasString("result")) << Case.Label;
    } else {
      EXPECT_STREQ(Reply.GetString("result", "(none)"), Case.Result) << Case.Label;
    }
  }
  // Three keys were set and A was deleted, which leaves b and DisplayType. The default of -1 can't
  // be mistaken for a count.
  EXPECT_EQ(Send(OfCommand(B_COUNT_PROPERTIES, {"UserData"})).GetInt32("result", -1), 2);
}

TEST_F(UserDataScripting, KeepsEveryItemOfTheDataAndTheNullValue) {
  BMessage Numbers = OfField(B_SET_PROPERTY, {"UserData", "Choices"});
  // Adding to "data" again under the same name makes a list of three items in one message, and the
  // whole list becomes the value of the key.
  for (int32 Value : {1, 2, 3}) Numbers.AddInt32("data", Value);
  ExpectReply(Send(Numbers), {B_REPLY, B_OK, nullptr}, "set three numbers");
  BMessage Reply = Send(OfField(B_GET_PROPERTY, {"UserData", "choices"}));
  int32 Value = 0;
  for (int32 Index = 0; Index < 3; Index++) {
    EXPECT_EQ(Reply.FindInt32("result", Index, &Value), B_OK);
    EXPECT_EQ(Value, Index + 1);
  }
  // Index 3 must fail, which shows that exactly three items came back.
  EXPECT_NE(Reply.FindInt32("result", 3, &Value), B_OK);

  // A set without "data" is allowed and stores a key without a value. The entry counts like any
  // other, hence the 2 together with Choices, and a get returns its key but no "result".
  ExpectReply(Send(OfField(B_SET_PROPERTY, {"UserData", "Marker"})), {B_REPLY, B_OK, nullptr},
              "set without data");
  EXPECT_EQ(Send(OfField(B_COUNT_PROPERTIES, {"UserData"})).GetInt32("result", -1), 2);
  Reply = Send(OfField(B_GET_PROPERTY, {"UserData", "Marker"}));
  ExpectReply(Reply, {B_REPLY, B_OK, nullptr}, "get of the NULL value");
  EXPECT_STREQ(Reply.GetString("key", "(none)"), "Marker");
  type_code Type = 0;
  EXPECT_NE(Reply.GetInfo("result", &Type), B_OK);
  EXPECT_EQ(m_CommandPntr->m_UserData.size(), 0u) << "the Field's store, not the Command's";
}

TEST_F(UserDataScripting, ChangesTakeANewSerialAndMarkTheSettings) {
  // "Backup" was made with a single Field, so the first entry of the map is URL.
  Field* FieldPntr = m_CommandPntr->m_FieldMap.begin()->second;
  // Both serials are read before the request. The checks below ask just that they differ
  // afterwards, not by how much.
  int32 FieldSerial = FieldPntr->GetSerial();
  int32 AppSerial = m_App->m_ChangeSerial;
  ASSERT_EQ(Send(With(OfField(B_SET_PROPERTY, {"UserData", "HelpText"}), "Where from")).what,
            B_REPLY);
  EXPECT_NE(FieldPntr->GetSerial(), FieldSerial);
  EXPECT_NE(m_App->m_ChangeSerial, AppSerial);
  EXPECT_TRUE(g_SettingsNeedSaving);

  // Cleared by hand so that the delete below has to set it again; otherwise the flag left by the
  // set would satisfy the last check.
  g_SettingsNeedSaving = false;
  // Read again because the set has changed it. The same value then serves twice: the get must
  // leave it as it is, and the delete must change it.
  FieldSerial = FieldPntr->GetSerial();
  ASSERT_EQ(Send(OfField(B_GET_PROPERTY, {"UserData", "HelpText"})).what, B_REPLY);
  EXPECT_EQ(FieldPntr->GetSerial(), FieldSerial) << "reading changes nothing";
  // The key was stored as "HelpText", so this also shows that a delete ignores letter case; the
  // empty store at the end confirms that the entry itself was removed.
  ASSERT_EQ(Send(OfField(B_DELETE_PROPERTY, {"UserData", "helptext"})).what, B_REPLY);
  EXPECT_NE(FieldPntr->GetSerial(), FieldSerial);
  EXPECT_TRUE(g_SettingsNeedSaving);
  EXPECT_TRUE(FieldPntr->m_UserData.empty());
}

}  // namespace
