// The UserData store and the field copier it shares with archiving.

#include <gtest/gtest.h>

#include "model/CopyBMessageField.h"
#include "model/Field.h"

namespace {

int32 CountOf(const BMessage& Message, const char* Name) {
  type_code Type = 0;
  int32 Count = 0;
  return Message.GetInfo(Name, &Type, &Count) == B_OK ? Count : 0;
}

TEST(CopyBMessageFieldTest, RefusesUnusableArguments) {
  BMessage Source, Dest;
  Source.AddString("x", "1");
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
  Dest.AddInt32("m", 0);
  ASSERT_EQ(B_OK, CopyBMessageField(&Source, &Dest, "n", "m"));
  ASSERT_EQ(3, CountOf(Dest, "m"));
  int32 Value = -1;
  Dest.FindInt32("m", 2, &Value);
  EXPECT_EQ(2, Value);
  Dest.AddString("s", "text");
  EXPECT_NE(B_OK, CopyBMessageField(&Source, &Dest, "n", "s"));  // another type
}

class UserDataTest : public ::testing::Test {
 protected:
  Field m_Object{"Object"};
};

TEST_F(UserDataTest, SetTakesDataBeforeResult) {
  BMessage Source;
  Source.AddString("data", "from data");
  Source.AddString("result", "from result");
  ASSERT_EQ(B_OK, m_Object.UserDataSet("Key", &Source));
  EXPECT_STREQ("from data", m_Object.UserDataGetString("Key", nullptr, 0));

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
  EXPECT_TRUE(m_Object.UserDataAddString("List", "one"));
  EXPECT_TRUE(m_Object.UserDataAddString("list", "two"));
  EXPECT_STREQ("one", m_Object.UserDataGetString("List", nullptr, 0));
  EXPECT_STREQ("two", m_Object.UserDataGetString("List", nullptr, 1));
  EXPECT_FALSE(m_Object.UserDataAddString("", "x"));
  EXPECT_FALSE(m_Object.UserDataAddString(nullptr, "x"));
  EXPECT_FALSE(m_Object.UserDataAddString("Other", nullptr));
  EXPECT_EQ(1u, m_Object.m_UserData.size());

  EXPECT_TRUE(m_Object.UserDataDelete("LIST"));
  EXPECT_FALSE(m_Object.UserDataDelete("List"));
  EXPECT_FALSE(m_Object.UserDataDelete(nullptr));
}

}  // namespace
