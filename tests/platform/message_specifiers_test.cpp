/*
 * Checks how a BMessage keeps scripting specifiers and how a receiver works through them.
 * AddSpecifier appends nested messages under "specifiers", and the receiver resolves them from the
 * last one back to the first. GetCurrentSpecifier, PopSpecifier and SetCurrentSpecifier share one
 * current index and need a delivered message, so those tests first send the request through
 * Delivered(), which flattens, marks and unflattens it. FindDirectSpecifier is tried on requests
 * that were not delivered.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Message.h"

namespace {

// A message as a handler receives it: the delivered flag travels in the
// header's flags word.
BMessage Delivered(const BMessage& request) {
  // ORing in 0x10 leaves the other bits of that byte as Flatten wrote them. The checks are EXPECT
  // and not ASSERT because an ASSERT returns without a value, which a function returning BMessage
  // cannot do.
  std::string bytes;
  EXPECT_EQ(request.Flatten(&bytes), B_OK);
  bytes[8] = char(bytes[8] | 0x10);
  BMessage received;
  EXPECT_EQ(received.Unflatten(bytes.data(), bytes.size()), B_OK);
  return received;
}

// One row per stored specifier. -9 is also the default handed to GetInt32, so a missing number
// reads as -9, while a missing name reads as null.
struct Expected {
  uint32 kind;
  const char* property;
  int32 index;  // -9: absent
  int32 range;
  const char* name;
};

TEST(MessageSpecifiers, EachKindIsStoredInnermostFirst) {
  BMessage request(B_GET_PROPERTY);
  ASSERT_EQ(request.AddSpecifier("Name"), B_OK);
  ASSERT_EQ(request.AddSpecifier("Command", 3), B_OK);
  ASSERT_EQ(request.AddSpecifier("Command", 0, 4), B_OK);
  ASSERT_EQ(request.AddSpecifier("Command", "Backup"), B_OK);
  EXPECT_TRUE(request.HasSpecifiers());
  EXPECT_FALSE(BMessage(B_GET_PROPERTY).HasSpecifiers());

  const Expected expected[] = {
      {B_DIRECT_SPECIFIER, "Name", -9, -9, nullptr},
      {B_INDEX_SPECIFIER, "Command", 3, -9, nullptr},
      {B_RANGE_SPECIFIER, "Command", 0, 4, nullptr},
      {B_NAME_SPECIFIER, "Command", -9, -9, "Backup"},
  };
  // Row i is compared with specifier i, so the table must keep the order of the AddSpecifier calls
  // above.
  for (int32 i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    BMessage specifier;
    ASSERT_EQ(request.FindMessage("specifiers", i, &specifier), B_OK);
    EXPECT_EQ(specifier.what, expected[i].kind);
    EXPECT_STREQ(specifier.GetString("property"), expected[i].property);
    // "property" comes first, then the kind's own fields.
    const char* first = nullptr;
    type_code type = 0;
    specifier.GetInfo(B_ANY_TYPE, 0, &first, &type);
    EXPECT_STREQ(first, "property");
    EXPECT_STREQ(specifier.GetString("name"), expected[i].name);
    EXPECT_EQ(specifier.GetInt32("index", -9), expected[i].index);
    EXPECT_EQ(specifier.GetInt32("range", -9), expected[i].range);
  }
}

TEST(MessageSpecifiers, ResolvingWalksFromTheLastAdded) {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Name");
  request.AddSpecifier("Command", 0);
  BMessage received = Delivered(request);

  // -5 is no possible answer, so a later match shows that the call wrote the index.
  int32 index = -5;
  BMessage specifier;
  int32 kind = 0;
  const char* property = nullptr;
  ASSERT_EQ(received.GetCurrentSpecifier(&index, &specifier, &kind, &property), B_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(kind, int32(B_INDEX_SPECIFIER));
  EXPECT_STREQ(property, "Command");

  ASSERT_EQ(received.PopSpecifier(), B_OK);
  ASSERT_EQ(received.GetCurrentSpecifier(&index, &specifier, &kind, &property), B_OK);
  EXPECT_EQ(index, 0);
  EXPECT_STREQ(property, "Name");

  ASSERT_EQ(received.PopSpecifier(), B_OK);
  // With both specifiers popped the call fails but still stores the index, now -1. A further pop
  // is refused.
  EXPECT_EQ(received.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(received.PopSpecifier(), B_BAD_VALUE);

  // Setting the index works even after the list ran out. Two specifiers allow 0 and 1, so 2 and -1
  // are refused.
  EXPECT_EQ(received.SetCurrentSpecifier(1), B_OK);
  EXPECT_EQ(received.GetCurrentSpecifier(&index), B_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(received.SetCurrentSpecifier(2), B_BAD_INDEX);
  EXPECT_EQ(received.SetCurrentSpecifier(-1), B_BAD_INDEX);
}

TEST(MessageSpecifiers, AnUndeliveredMessageIsNotResolved) {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Name");
  int32 index = -5;
  // The failing call still reports index 0, the position of the one specifier held.
  EXPECT_EQ(request.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(request.PopSpecifier(), B_BAD_VALUE);

  // A copy of a delivered message is not delivered either.
  BMessage received = Delivered(request);
  BMessage copy(received);
  EXPECT_EQ(received.GetCurrentSpecifier(&index), B_OK);
  EXPECT_EQ(copy.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
}

TEST(MessageSpecifiers, ASpecifierWithoutPropertyIsBadSyntax) {
  // Adding a specifier without "property" succeeds; the error comes when the receiver asks for the
  // property.
  BMessage bare(B_DIRECT_SPECIFIER);
  bare.AddInt32("index", 1);
  BMessage request(B_GET_PROPERTY);
  ASSERT_EQ(request.AddSpecifier(&bare), B_OK);
  BMessage received = Delivered(request);
  BMessage specifier;
  const char* property = nullptr;
  EXPECT_EQ(received.GetCurrentSpecifier(nullptr, &specifier, nullptr, &property),
            B_BAD_SCRIPT_SYNTAX);
}


// Only a direct specifier of its property alone is read where it lies;
// any other is left to a copy, which shows it whole.
TEST(MessageSpecifiers, OnlyAPlainDirectSpecifierIsReadInPlace) {
  auto Direct = [](const char* property) {
    BMessage specifier(B_DIRECT_SPECIFIER);
    specifier.AddString("property", property);
    return specifier;
  };
  // Each variant departs from the plain form in one respect, so a refusal points to that respect.
  BMessage extra = Direct("Name"), ownSpecifiers = Direct("Name"), number(B_DIRECT_SPECIFIER),
           named(B_DIRECT_SPECIFIER), indexed(B_INDEX_SPECIFIER), twoValues = Direct("Name");
  extra.AddInt32("index", 1);
  ownSpecifiers.AddSpecifier("Inner");
  number.AddInt32("property", 3);
  // "propertx" is as long as "property" and differs in its last letter, so comparing lengths or a
  // prefix is not enough.
  named.AddString("propertx", "Name");
  indexed.AddString("property", "Name");
  indexed.AddInt32("index", 0);
  twoValues.AddString("property", "Other");
  BMessage innerNul(B_DIRECT_SPECIFIER);
  // Six bytes: N, a, NUL, m, e and the closing NUL. Read in place as a C string, this would end at
  // "Na".
  innerNul.AddData("property", B_STRING_TYPE, "Na\0me", 6, false);
  const struct {
    const char* label;
    BMessage specifier;
    const char* property;  // null: not read in place
  } cases[] = {
      {"plain", Direct("Name"), "Name"},
      {"empty property", Direct(""), ""},
      {"another field", extra, nullptr},
      {"specifiers of its own", ownSpecifiers, nullptr},
      {"property not a string", number, nullptr},
      {"another name", named, nullptr},
      {"an index", indexed, nullptr},
      {"two properties", twoValues, nullptr},
      {"a NUL inside the property", innerNul, nullptr},
  };
  for (const auto& c : cases) {
    BMessage request(B_GET_PROPERTY);
    ASSERT_EQ(request.AddSpecifier(&c.specifier), B_OK) << c.label;
    const char* property = nullptr;
    EXPECT_EQ(request.FindDirectSpecifier(0, &property), c.property != nullptr) << c.label;
    if (c.property != nullptr) {
      EXPECT_STREQ(property, c.property) << c.label;
    }
  }
  BMessage none(B_GET_PROPERTY);
  const char* property = nullptr;
  EXPECT_FALSE(none.FindDirectSpecifier(0, &property));
}

}  // namespace
