// The UserData store and the field copier it shares with archiving.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/CopyBMessageField.h"
#include "model/Field.h"
#include "model/UserDataStore.h"

namespace {

// Tests three layers that build on each other: copying one named field between BMessages, the
// store that keeps one BMessage for each key, and the UserData methods of a Field, which work on
// such a store. A stored value keeps its items under the name "result", which is where StringValue
// puts them and FindString looks. Keys compare without regard to case, and KeysOf joins them so
// that one comparison checks content and order. CountOf gives 0 for an absent field, so a count
// needs no separate status check.
int32 CountOf(const BMessage& Message, const char* Name) {
  type_code Type = 0;
  int32 Count = 0;
  return Message.GetInfo(Name, &Type, &Count) == B_OK ? Count : 0;
}

TEST(CopyBMessageFieldTest, RefusesUnusableArguments) {
  BMessage Source, Dest;
  Source.AddString("x", "1");
  // A null NewName means that the field keeps its name, but an empty one is refused. So is copying
  // a message into itself.
  struct Case {
    const BMessage* From;
    BMessage* To;
    const char* FieldName;
    const char* NewName;
  } Cases[] = {
      {nullptr, &Dest, "x", nullptr}, {&Source, nullptr, "x", nullptr},
      {&Source, &Source, "x", nullptr}, {&Source, &Dest, nullptr, nullptr},
      {&Source, &Dest, "", nullptr},  {&Source, &Dest, "x", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(B_BAD_VALUE, CopyBMessageField(C.From, C.To, C.FieldName, C.NewName));
  EXPECT_TRUE(Dest.IsEmpty());
}

TEST(CopyBMessageFieldTest, AbsentFieldLeavesDestinationAlone) {
  BMessage Source, Dest;
  Dest.AddInt32("keep", 7);
  EXPECT_EQ(B_NAME_NOT_FOUND, CopyBMessageField(&Source, &Dest, "missing", nullptr));
  EXPECT_EQ(1, CountOf(Dest, "keep"));
  EXPECT_EQ(1, Dest.CountNames(B_ANY_TYPE));
}

TEST(CopyBMessageFieldTest, AppendsEveryItemWithItsTypeUnderTheNewName) {
  BMessage Source, Dest;
  Source.AddInt32("n", 1);
  Source.AddInt32("n", 2);
  // The destination already holds one item, so the copy must append: 0 becomes 0, 1, 2, and the
  // item at index 2 is the second one of the source.
  Dest.AddInt32("m", 0);
  ASSERT_EQ(B_OK, CopyBMessageField(&Source, &Dest, "n", "m"));
  ASSERT_EQ(3, CountOf(Dest, "m"));
  int32 Value = -1;
  Dest.FindInt32("m", 2, &Value);
  EXPECT_EQ(2, Value);
  // A message field holds items of one type only, so numbers cannot join a string.
  Dest.AddString("s", "text");
  EXPECT_NE(B_OK, CopyBMessageField(&Source, &Dest, "n", "s"));  // another type
}

// The keys of the store, in the order it holds them.
std::string KeysOf(const UserDataStore& Store) {
  std::string Keys;
  for (const auto& [Key, Value] : Store) Keys += (Keys.empty() ? "" : " ") + Key;
  return Keys;
}

BMessage StringValue(const char* Text) {
  BMessage Value(B_SIMPLE_DATA);
  Value.AddString("result", Text);
  return Value;
}

TEST(UserDataStoreTest, KeepsKeyOrderThroughInsertsAndErases) {
  // The steps work on one store, so each list of keys builds on the step before. Inserting "M"
  // over "m" replaces the value but keeps the old spelling, and erasing an absent key changes
  // nothing.
  struct Step {
    bool Insert;
    const char* Key;
    const char* KeysAfter;
  } Steps[] = {
      {true, "m", "m"},           {true, "B", "B m"},       {true, "z", "B m z"},
      {true, "a", "a B m z"},     {true, "M", "a B m z"},   {true, "c", "a B c m z"},
      {false, "Z", "a B c m"},    {false, "A", "B c m"},    {false, "c", "B m"},
      {false, "absent", "B m"},   {false, "b", "m"},        {false, "m", ""},
  };
  UserDataStore Store;
  for (const Step& S : Steps) {
    if (S.Insert)
      Store.insert_or_assign(S.Key, StringValue(S.Key));
    else
      Store.erase(S.Key);
    EXPECT_EQ(S.KeysAfter, KeysOf(Store)) << (S.Insert ? "insert " : "erase ") << S.Key;
  }
  EXPECT_TRUE(Store.empty());
  EXPECT_EQ(0u, Store.size());
}

TEST(UserDataStoreTest, ReplacingAValueLeavesItsNeighboursAlone) {
  UserDataStore Store;
  for (const char* Key : {"a", "b", "c"}) Store.insert_or_assign(Key, StringValue(Key));
  // The new text is much longer than the old one, so a store that packed its values together would
  // have to move "c". Reading all three back shows that neither neighbour was damaged.
  Store.insert_or_assign("B", StringValue("a much longer value than the one it replaces"));
  EXPECT_STREQ("a", Store.FindString("a", 0));
  EXPECT_STREQ("a much longer value than the one it replaces", Store.FindString("b", 0));
  EXPECT_STREQ("c", Store.FindString("c", 0));
  EXPECT_EQ(3u, Store.size());
}

// Every kind of value goes into the archive exactly as a message field
// holding it would, in key order, and comes back the same.
TEST(UserDataStoreTest, ArchiveHoldsEachValueAsStoredAndReadsBackTheSame) {
  // Null stays empty on purpose: it stands for a key that has no "result" at all.
  BMessage Strings(B_SIMPLE_DATA), Numbers(B_SIMPLE_DATA), Nested(B_SIMPLE_DATA),
      Raw(B_SIMPLE_DATA), Null(B_SIMPLE_DATA), Inner(0x496e6e52);
  Strings.AddString("result", "one");
  Strings.AddString("result", "two");
  Numbers.AddInt32("result", -7);
  Numbers.AddInt32("result", 40000);
  Inner.AddString("text", "inside");
  Nested.AddMessage("result", &Inner);
  // The zero bytes inside show that the length comes from the given size and not from a
  // terminator.
  const char Bytes[] = {0, 1, 2, 0, 3};
  Raw.AddData("result", B_RAW_TYPE, Bytes, sizeof Bytes, false);
  struct Entry {
    const char* Key;
    const BMessage* Value;
  } Entries[] = {{"Strings", &Strings}, {"numbers", &Numbers}, {"Nested", &Nested},
                 {"raw", &Raw},         {"Null", &Null}};
  // The order without regard to case. Plain byte order would put "Strings" before "numbers".
  const char* const KeyOrder[] = {"Nested", "Null", "numbers", "raw", "Strings"};

  UserDataStore Store;
  for (const Entry& E : Entries) Store.insert_or_assign(E.Key, *E.Value);
  BMessage Expected(B_ARCHIVED_OBJECT);
  // Builds by hand what the store should write: one message for each key, with "key" added before
  // "result". The order of these calls matters, because the flattened bytes are compared. For
  // "Null" the copy finds nothing and only the key goes in.
  for (const char* Key : KeyOrder) {
    BMessage Archived(B_SIMPLE_DATA);
    Archived.AddString("key", Key);
    for (const Entry& E : Entries)
      if (strcmp(E.Key, Key) == 0) CopyBMessageField(E.Value, &Archived, "result", nullptr);
    Expected.AddMessage("UserData", &Archived);
  }
  BMessage Archive(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, Store.AddToArchive(&Archive));
  std::string ExpectedBytes, ArchiveBytes, ReadBackBytes;
  Expected.Flatten(&ExpectedBytes);
  Archive.Flatten(&ArchiveBytes);
  EXPECT_EQ(ExpectedBytes, ArchiveBytes);

  // A value that changed its type, its order or its number of items on the way would make the
  // second archive differ from the first.
  UserDataStore ReadBack;
  ReadBack.ReadFromArchive(&Archive);
  BMessage Again(B_ARCHIVED_OBJECT);
  ASSERT_EQ(B_OK, ReadBack.AddToArchive(&Again));
  Again.Flatten(&ReadBackBytes);
  EXPECT_EQ(ArchiveBytes, ReadBackBytes);
  EXPECT_EQ(Strings.ToString(), ReadBack.at("STRINGS").ToString());
  EXPECT_EQ(nullptr, ReadBack.FindString("numbers", 0));  // not a string
}

TEST(UserDataStoreTest, ReadingAnArchiveOrdersItAndKeepsTheFirstOfARepeatedKey) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  // "B" repeats "b" and "a" repeats "A". The first of each pair wins, unlike insert_or_assign,
  // where the later value does.
  for (const char* Key : {"b", "A", "B", "a", "c"}) {
    BMessage Archived(B_SIMPLE_DATA);
    Archived.AddString("key", Key);
    Archived.AddString("result", std::string("from ") + Key);
    Archive.AddMessage("UserData", &Archived);
  }
  UserDataStore Store;
  // Reading replaces the whole content rather than adding to it, so this key must be gone
  // afterwards.
  Store.insert_or_assign("old", StringValue("replaced by the archive"));
  Store.ReadFromArchive(&Archive);
  EXPECT_EQ("A b c", KeysOf(Store));
  EXPECT_STREQ("from A", Store.FindString("a", 0));
  EXPECT_STREQ("from b", Store.FindString("B", 0));
}

class UserDataTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for every test, so each one starts with empty UserData.
  Field m_Object{"Object"};
};

TEST_F(UserDataTest, SetTakesDataBeforeResult) {
  BMessage Source;
  Source.AddString("data", "from data");
  Source.AddString("result", "from result");
  ASSERT_EQ(B_OK, m_Object.UserDataSet("Key", &Source));
  EXPECT_STREQ("from data", m_Object.UserDataGetString("Key", nullptr, 0));

  // Without "data" the items of "result" are taken, both of them. They replace the earlier value,
  // since the two keys differ only in case.
  BMessage ResultOnly;
  ResultOnly.AddString("result", "a");
  ResultOnly.AddString("result", "b");
  ASSERT_EQ(B_OK, m_Object.UserDataSet("KEY", &ResultOnly));
  EXPECT_STREQ("b", m_Object.UserDataGetString("key", nullptr, 1));
  ASSERT_EQ(1u, m_Object.m_UserData.size());
  EXPECT_EQ("Key", m_Object.m_UserData.begin()->first);  // the first spelling stays
}

TEST_F(UserDataTest, SetWithoutValueLeavesTheNullValue) {
  BMessage Source;
  Source.AddString("data", "old");
  m_Object.UserDataSet("Key", &Source);
  BMessage Empty;
  // A failed set still has an effect: the old text is gone and the key stays with an empty
  // message. An unusable key, as below, is refused before anything changes.
  EXPECT_EQ(B_NAME_NOT_FOUND, m_Object.UserDataSet("Key", &Empty));
  ASSERT_EQ(1u, m_Object.m_UserData.count("key"));
  EXPECT_TRUE(m_Object.m_UserData.find("key")->second.IsEmpty());
  EXPECT_EQ(B_BAD_VALUE, m_Object.UserDataSet("", &Source));
  EXPECT_EQ(B_BAD_VALUE, m_Object.UserDataSet(nullptr, &Source));
  EXPECT_EQ(1u, m_Object.m_UserData.size());
}

TEST_F(UserDataTest, GetStringFallsBackToTheDefault) {
  BMessage Number;
  Number.AddInt32("result", 5);
  m_Object.UserDataSet("Number", &Number);
  m_Object.UserDataAddString("Text", "only");
  // The default is returned for a value of another type, an absent or null key, and an index past
  // the last item ("Text" has only index 0). A null default becomes an empty string, so the result
  // can be compared without a null check.
  struct Case {
    const char* Key;
    const char* Default;
    int32 Index;
    const char* Expected;
  } Cases[] = {
      {"Number", "dflt", 0, "dflt"}, {"Absent", "dflt", 0, "dflt"},
      {nullptr, "dflt", 0, "dflt"},  {"Text", "dflt", 1, "dflt"},
      {"Absent", nullptr, 0, ""},    {"TEXT", "dflt", 0, "only"},
  };
  for (const Case& C : Cases)
    EXPECT_STREQ(C.Expected, m_Object.UserDataGetString(C.Key, C.Default, C.Index))
        << (C.Key ? C.Key : "(null)");
}

TEST_F(UserDataTest, AddStringAppendsAndDeleteRemoves) {
  // The first call creates the key and the second appends to it.
  EXPECT_TRUE(m_Object.UserDataAddString("List", "one"));
  EXPECT_TRUE(m_Object.UserDataAddString("list", "two"));
  EXPECT_STREQ("one", m_Object.UserDataGetString("List", nullptr, 0));
  EXPECT_STREQ("two", m_Object.UserDataGetString("List", nullptr, 1));
  EXPECT_FALSE(m_Object.UserDataAddString("", "x"));
  EXPECT_FALSE(m_Object.UserDataAddString(nullptr, "x"));
  // A null string is refused without leaving an empty "Other" behind, as the size below shows.
  EXPECT_FALSE(m_Object.UserDataAddString("Other", nullptr));
  EXPECT_EQ(1u, m_Object.m_UserData.size());

  // The result tells whether there was something to delete, so the second call gives false.
  EXPECT_TRUE(m_Object.UserDataDelete("LIST"));
  EXPECT_FALSE(m_Object.UserDataDelete("List"));
  EXPECT_FALSE(m_Object.UserDataDelete(nullptr));
}

}  // namespace
