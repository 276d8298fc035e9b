// The application's properties and its resolution of Command specifiers:
// requests and the replies they get.

#include <algorithm>
#include <string>

#include "ScriptingTestSupport.h"
#include "app/MessageFormat.h"

namespace {

using AppScripting = ScriptingTest;

// Requests go through the application's scripting entry, and each reply is compared by its what
// code, error and full text. Specifiers are resolved from the outside in: first the Command, then
// a Field inside it, and last the property that is operated on. A specifier that cannot be
// resolved is answered with B_MESSAGE_NOT_UNDERSTOOD, while a request that reaches a known
// property but fails there gets B_REPLY with an error, as with the text below. Other tests create
// Commands, with and without a Model, and check that a refused request leaves no Command behind.
const char* const kSerialUnsupported =
    "Scripting operation code PSET (get, set, count, etc) or access type 1 (direct=1, index=2, "
    "reverse index=3, range=4, reverse range=5, name=6, ID=7) is unsupported for property "
    "\"Serial\" of the QORVKalvane Application level object";

TEST_F(AppScripting, ResolvesCommandsAndAnswersItsOwnPropertiesWithTheirTexts) {
  AddCommand("Backup");
  AddCommand("alpha");
  BMessage NoName(B_NAME_SPECIFIER);  // a name specifier without its "name"
  NoName.AddString("property", "Command");
  BMessage NoIndex(B_INDEX_SPECIFIER);
  NoIndex.AddString("property", "Command");
  BMessage ByNoName = Request(B_COUNT_PROPERTIES, {{"UserData"}});
  // A ready-made specifier is added because the forms taking a property and a key would fill in
  // the very field that has to be missing. It is added after "UserData" since the outermost
  // specifier comes last.
  ByNoName.AddSpecifier(&NoName);
  BMessage ByNoIndex = Request(B_COUNT_PROPERTIES, {{"UserData"}});
  ByNoIndex.AddSpecifier(&NoIndex);

  // With two Commands the valid indexes are 0 and 1, so 2 and -1 fall just outside at either end.
  // The texts quote the property as the client spelled it: a request for "command" is answered
  // with "command", although the lookup ignores letter case.
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"Command by name, letter case ignored",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Command", "backup"}}),
       {B_REPLY, B_OK, nullptr}},
      {"Command by index",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Command", 1}}),
       {B_REPLY, B_OK, nullptr}},
      {"no such name",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"command", "Gone"}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_NAME_NOT_FOUND,
        "Property \"command\" sub-object specified by name \"Gone\" not found"}},
      {"an empty name is looked up like any other",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Command", ""}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_NAME_NOT_FOUND,
        "Property \"Command\" sub-object specified by name \"\" not found"}},
      {"index of the number of Commands",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Command", 2}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
        "\"index\" field for property \"Command\" is 2, which is not between 0 and 1"}},
      {"index -1",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Command", -1}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
        "\"index\" field for property \"Command\" is -1, which is not between 0 and 1"}},
      {"name specifier without a name",
       ByNoName,
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_SCRIPT_SYNTAX,
        "\"name\" string field is missing in the scripting specifier for the \"Command\" "
        "property"}},
      {"index specifier without an index",
       ByNoIndex,
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_SCRIPT_SYNTAX,
        "\"index\" field is missing in the scripting specifier for the \"Command\" property"}},
      {"set of Serial",
       Request(B_SET_PROPERTY, {{"Serial"}}, "data", "5"),
       {B_REPLY, B_BAD_SCRIPT_SYNTAX, kSerialUnsupported}},
      {"property names in any letter case",
       Request(B_GET_PROPERTY, {{"sERIAL"}}),
       {B_REPLY, B_OK, nullptr}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
}

TEST_F(AppScripting, AnIndexOnAnEmptyRegistryGivesTheRangeAsZeroToMinusOne) {
  // The fallback of -1 keeps a reply without a "result" from passing as a count of zero.
  EXPECT_EQ(Send(Request(B_COUNT_PROPERTIES, {{"Command"}})).GetInt32("result", -1), 0);
  // The upper end of the range is the number of Commands less one, so with none it reads 0 - 1 =
  // -1 and even index 0 is refused.
  ExpectReply(Send(Request(B_GET_PROPERTY, {{"Name"}, {"Command", 0}})),
              {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
               "\"index\" field for property \"Command\" is 0, which is not between 0 and -1"},
              "empty registry");
}

TEST_F(AppScripting, ReportsItsSerialAndCommandCount) {
  AddCommand("One");
  AddCommand("Two");
  // Registering a change directly makes the test compare with the serial as it stands at the
  // request, after the two additions.
  m_App->ChangeHappened(false);
  BMessage Serial = Send(Request(B_GET_PROPERTY, {{"Serial"}}));
  EXPECT_EQ(Serial.GetInt32("result", -1), m_App->m_ChangeSerial);
  EXPECT_EQ(Send(Request(B_COUNT_PROPERTIES, {{"Command"}})).GetInt32("result", -1), 2);
}

// A client may write a specifier's fields in another layout than this
// platform does (here the field headers in the other order than their
// data); the request means the same and gets the same answer.
TEST_F(AppScripting, ASpecifierInAnyLayoutIsAnsweredAlike) {
  m_App->ChangeHappened(false);
  BMessage Specifier(B_DIRECT_SPECIFIER);
  // The extra field gives the specifier two field headers, the least that can be swapped. It also
  // shows that an unknown field in a specifier does no harm.
  Specifier.AddInt32("extra", 7);
  Specifier.AddString("property", "Serial");
  std::string SpecifierBytes;
  // The specifier is flattened on its own first, so that its bytes can be searched for inside the
  // flattened request; this relies on a nested message being stored in its flattened form.
  ASSERT_EQ(Specifier.Flatten(&SpecifierBytes), B_OK);
  // The first pass leaves the bytes as written and serves as the baseline; only the second pass
  // swaps the headers.
  for (bool HeadersSwapped : {false, true}) {
    BMessage Written(B_GET_PROPERTY);
    Written.AddSpecifier(&Specifier);
    std::string Bytes;
    ASSERT_EQ(Written.Flatten(&Bytes), B_OK);
    size_t Inner = Bytes.find(SpecifierBytes);
    // This has to stop the test, because the offset is used for pointer arithmetic below and npos
    // would point outside the buffer.
    ASSERT_NE(Inner, std::string::npos);
    if (HeadersSwapped) {
      // The field headers directly follow the fixed message header, so the first starts
      // kHeaderSize bytes into the specifier and the second kFieldHeaderSize bytes after that.
      char* FirstHeader = Bytes.data() + Inner + kHeaderSize;
      // The two neighbouring headers trade places while the field data stays where it was. Both
      // have the same size, so the length of the request and every other offset remain as they
      // were.
      std::swap_ranges(FirstHeader, FirstHeader + kFieldHeaderSize, FirstHeader + kFieldHeaderSize);
    }
    BMessage Received;
    ASSERT_EQ(Received.Unflatten(Bytes.data(), Bytes.size()), B_OK) << HeadersSwapped;
    BMessage Reply = Send(Received);
    EXPECT_EQ(Reply.what, uint32(B_REPLY)) << HeadersSwapped;
    EXPECT_EQ(Reply.GetInt32("result", -1), m_App->m_ChangeSerial) << HeadersSwapped;
  }
}

TEST_F(AppScripting, PropertiesItDoesNotListGoToThePlatform) {
  BMessage Reply = Send(Request(B_GET_PROPERTY, {{"Template"}}));
  // Compare this with setting "Serial": there the application knows the property and answers
  // B_REPLY with its own text, but "Template" is not among its properties and so is not understood
  // at all.
  EXPECT_EQ(Reply.what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_EQ(Reply.GetInt32("error", B_OK), B_BAD_SCRIPT_SYNTAX);
  // "Model" is deleted by name only: an index is nobody's.
  EXPECT_EQ(Send(Request(B_DELETE_PROPERTY, {{"Model", 0}})).what, B_MESSAGE_NOT_UNDERSTOOD);
}

TEST_F(AppScripting, CreatesCommandsByNameWithoutTheRenamingChecks) {
  AddCommand("Backup");
  // The cases share one application, so their order counts: the first registers "Unnamed", which
  // makes the second fail. "BACKUP" clashes with the existing "Backup" because names are compared
  // without regard to letter case.
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"without a name", Request(B_CREATE_PROPERTY, {{"Command"}}), {B_REPLY, B_OK, nullptr}},
      {"a second without a name",
       Request(B_CREATE_PROPERTY, {{"Command"}}),
       {B_REPLY, B_NAME_IN_USE,
        "Can't create a Command named \"Unnamed\" because it already exists"}},
      {"a name taken in other letter case",
       Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "BACKUP"),
       {B_REPLY, B_NAME_IN_USE,
        "Can't create a Command named \"BACKUP\" because it already exists"}},
      {"a name with a slash",
       Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "a/b"),
       {B_REPLY, B_OK, nullptr}},
      {"a Model that does not exist",
       [] {
         // Request adds at most one string field, so the second one, "model", is added in a lambda
         // that is called on the spot.
         BMessage Message = Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "New");
         Message.AddString("model", "Nothing");
         return Message;
       }(),
       {B_REPLY, B_NAME_NOT_FOUND,
        "Can't create a Command named \"New\" because the Model named \"Nothing\" doesn't "
        "exist"}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);

  ASSERT_TRUE(m_App->DoesNamedCommandExist("Unnamed"));
  Command* CreatedPntr = m_App->InternalFindCommand("Unnamed");
  EXPECT_EQ(CreatedPntr->m_CommandState, CS_EDITING);
  EXPECT_TRUE(CreatedPntr->m_FieldMap.empty());
  EXPECT_TRUE(m_App->DoesNamedCommandExist("a/b"));
  // The missing Model must be noticed before anything is registered, or an empty "New" would
  // remain.
  EXPECT_FALSE(m_App->DoesNamedCommandExist("New"));
  // The three are "Backup", "Unnamed" and "a/b"; the refused requests added none.
  EXPECT_EQ(m_App->m_CommandMap.size(), 3u);
}

TEST_F(AppScripting, AModelThatDoesNotRebuildIntoACommandIsRefused) {
  // The archive has a name, so it can be found as a Model, but its class cannot be instantiated.
  // The failure therefore comes from rebuilding the Command and not from looking up the Model.
  BMessage* BrokenPntr = new BMessage(B_ARCHIVED_OBJECT);
  BrokenPntr->AddString("class", "NoSuchClass");
  BrokenPntr->AddString("_name", "Broken");
  const char* KeyPntr = nullptr;
  // KeyPntr points at the string inside the message, so the key lives as long as the Model it
  // belongs to. The message's "_name" must not be changed while the map holds it.
  BrokenPntr->FindString("_name", &KeyPntr);
  m_App->m_ModelMap[KeyPntr] = BrokenPntr;

  BMessage Message = Request(B_CREATE_PROPERTY, {{"Command"}}, "name", "New");
  Message.AddString("model", "broken");
  ExpectReply(Send(Message),
              {B_REPLY, B_ERROR,
               "Something went wrong when instantiating a Command named \"New\" from a Model "
               "named \"broken\""},
              "broken Model");
  // A failed instantiation must leave no half-made Command in the registry.
  EXPECT_TRUE(m_App->m_CommandMap.empty());
}

TEST_F(AppScripting, ResolvesFieldsInsideACommandWithTheCommandsTexts) {
  AddCommand("Backup", {"URL", "dest"});
  // Specifiers without their "name" or "index", as a client might send them.
  BMessage ByNoName = Request(B_COUNT_PROPERTIES, {{"UserData"}});
  BMessage ByNoIndex = Request(B_COUNT_PROPERTIES, {{"UserData"}});
  // Both messages get the same treatment: "UserData" is already the innermost specifier, the
  // incomplete "Field" comes next and the complete "Command" goes on last. The Command is thus
  // found first, and the fault shows only when its Field is looked up.
  for (auto [MessagePntr, Kind] :
       {std::pair{&ByNoName, B_NAME_SPECIFIER}, std::pair{&ByNoIndex, B_INDEX_SPECIFIER}}) {
    BMessage Specifier(Kind);
    Specifier.AddString("property", "Field");
    MessagePntr->AddSpecifier(&Specifier);
    MessagePntr->AddSpecifier("Command", "Backup");
  }
  // Backup has two Fields, so index 2 is refused with the range 0 to 1. That case picks the
  // Command by index 0, yet the text names "Backup", so the name comes from the Command found and
  // not from the request. The "Nonsense" case would be wrong in its property too, but the absent
  // Field is reported because it is resolved first.
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
  } Cases[] = {
      {"Field by name",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Field", "url"}, {"Command", "Backup"}}),
       {B_REPLY, B_OK, nullptr}},
      {"Field by index",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Field", 1}, {"Command", "Backup"}}),
       {B_REPLY, B_OK, nullptr}},
      {"an absent Field, before the operation is looked at",
       Request(B_EXECUTE_PROPERTY, {{"Nonsense"}, {"Field", "Host"}, {"Command", "Backup"}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_NAME_NOT_FOUND,
        "Property \"Field\" sub-object specified by name \"Host\" not found inside Command "
        "named \"Backup\""}},
      {"an index past the Fields",
       Request(B_COUNT_PROPERTIES, {{"UserData"}, {"Field", 2}, {"Command", 0}}),
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
        "\"index\" field for property \"Field\" is 2, which is not between 0 and 1, for "
        "Command \"Backup\""}},
      {"a name specifier without a name",
       ByNoName,
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_SCRIPT_SYNTAX,
        "\"name\" string field is missing in the scripting specifier for the \"Field\" "
        "property"}},
      {"an index specifier without an index",
       ByNoIndex,
       {B_MESSAGE_NOT_UNDERSTOOD, B_BAD_SCRIPT_SYNTAX,
        "\"index\" field is missing in the scripting specifier for the \"Field\" property of "
        "Command \"Backup\""}},
  };
  for (const auto& Case : Cases) ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
}

}  // namespace
