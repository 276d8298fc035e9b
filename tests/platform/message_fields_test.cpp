/*
 * Checks how a BMessage keeps named, typed fields of one or more values, and which status it gives
 * when a call cannot be carried out. Each test builds its own messages and shares no state with
 * the others. Where the storage itself is in question, a message that was edited, shared, copied
 * or assigned is flattened and its bytes are compared with those of one built the plain way, so a
 * misplaced item shows even if a lookup would still succeed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Message.h"

namespace {

// The values are chosen so that a wrong width or a lost sign would change them, and they are read
// back by index in the order they were added.
TEST(MessageFields, EveryTypeAddsAndFindsSeveralValuesInOrder) {
  BMessage message(0x514B4C56);
  // Each round adds one value to every field, so a field gets its second and third value after
  // other fields have followed it.
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(message.AddString("string", "text " + std::to_string(i)), B_OK);
    ASSERT_EQ(message.AddBool("bool", i % 2 == 1), B_OK);
    ASSERT_EQ(message.AddInt8("int8", int8(-i)), B_OK);
    // The last value is -600, too large for 8 bits.
    ASSERT_EQ(message.AddInt16("int16", int16(-300 * i)), B_OK);
    // The last value is -140000, too large for 16 bits.
    ASSERT_EQ(message.AddInt32("int32", -70000 * i), B_OK);
    // Multiples of 2 to the 40th, which 32 bits would cut to 0.
    ASSERT_EQ(message.AddInt64("int64", -(int64(1) << 40) * i), B_OK);
    // The topmost values of the type, which would come out negative if read as signed.
    ASSERT_EQ(message.AddUInt64("uint64", ~uint64(0) - uint64(i)), B_OK);
    // 0, 0.5 and 1 have exact binary forms, so the values can be compared with plain equality.
    ASSERT_EQ(message.AddFloat("float", 0.5f * float(i)), B_OK);
    ASSERT_EQ(message.AddDouble("double", 0.25 * i), B_OK);
    ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, "ab", 2), B_OK);
  }
  for (int i = 0; i < 3; i++) {
    // Declared inside the loop, so a value found in one round cannot pass for the result of the
    // next.
    std::string text;
    bool flag = false;
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    int64 i64 = 0;
    uint64 u64 = 0;
    float f = 0;
    double d = 0;
    const void* raw = nullptr;
    ssize_t rawSize = 0;
    EXPECT_EQ(message.FindString("string", i, &text), B_OK);
    EXPECT_EQ(text, "text " + std::to_string(i));
    EXPECT_EQ(message.FindBool("bool", i, &flag), B_OK);
    EXPECT_EQ(flag, i % 2 == 1);
    EXPECT_EQ(message.FindInt8("int8", i, &i8), B_OK);
    EXPECT_EQ(i8, -i);
    EXPECT_EQ(message.FindInt16("int16", i, &i16), B_OK);
    EXPECT_EQ(i16, -300 * i);
    EXPECT_EQ(message.FindInt32("int32", i, &i32), B_OK);
    EXPECT_EQ(i32, -70000 * i);
    EXPECT_EQ(message.FindInt64("int64", i, &i64), B_OK);
    EXPECT_EQ(i64, -(int64(1) << 40) * i);
    EXPECT_EQ(message.FindUInt64("uint64", i, &u64), B_OK);
    EXPECT_EQ(u64, ~uint64(0) - uint64(i));
    EXPECT_EQ(message.FindFloat("float", i, &f), B_OK);
    EXPECT_EQ(f, 0.5f * float(i));
    EXPECT_EQ(message.FindDouble("double", i, &d), B_OK);
    EXPECT_EQ(d, 0.25 * i);
    // Raw data comes back as a pointer and a size. It has no terminator, so the size has to be
    // used to build the string.
    EXPECT_EQ(message.FindData("raw", B_RAW_TYPE, i, &raw, &rawSize), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(raw), size_t(rawSize)), "ab");
  }
  // Names are counted, not values: ten fields, though there are thirty values.
  EXPECT_EQ(message.CountNames(B_ANY_TYPE), 10);
  EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
}

// A missing name, a wrong type, a bad index and a null name each have their own status, so a
// caller can tell them apart.
TEST(MessageFields, FindFailsWithTheStatusOfWhatIsWrong) {
  BMessage message;
  message.AddInt32("count", 5);
  // Starts as something other than 0, so that the clearing on failure can be seen.
  int32 value = 7;
  EXPECT_EQ(message.FindInt32("missing", &value), B_NAME_NOT_FOUND);
  EXPECT_EQ(value, 0);  // cleared, as the platform does
  const char* text = "x";
  EXPECT_EQ(message.FindString("count", &text), B_BAD_TYPE);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(message.FindInt32("count", 1, &value), B_BAD_INDEX);
  // A negative index is treated like one past the end.
  EXPECT_EQ(message.FindInt32("count", -1, &value), B_BAD_INDEX);
  EXPECT_EQ(message.FindInt32(nullptr, &value), B_BAD_VALUE);
  EXPECT_EQ(message.GetInt32("missing", 42), 42);
  // The fallback serves a field of another type as well as a missing one. Comparing with a
  // std::string compares the text and not the pointers.
  EXPECT_EQ(message.GetString("count", "dflt"), std::string("dflt"));
}

// The first value added settles the type of a field and whether its items share one size; later
// values have to fit that.
TEST(MessageFields, AddRefusesWhatTheFieldCannotHold) {
  BMessage message;
  ASSERT_EQ(message.AddInt32("n", 1), B_OK);
  EXPECT_EQ(message.AddString("n", "one"), B_BAD_TYPE);
  ASSERT_EQ(message.AddData("fixed", B_RAW_TYPE, "abc", 3), B_OK);
  // The field was made with items of 3 bytes, so one of 2 is refused.
  EXPECT_EQ(message.AddData("fixed", B_RAW_TYPE, "ab", 2), B_BAD_VALUE);
  ASSERT_EQ(message.AddData("var", B_RAW_TYPE, "abc", 3, false), B_OK);
  // The field was started with sizes free to vary, and that holds although this call does not say
  // so again.
  EXPECT_EQ(message.AddData("var", B_RAW_TYPE, "ab", 2), B_OK);
  EXPECT_EQ(message.AddData("empty", B_RAW_TYPE, "", 0), B_BAD_VALUE);
  // The size of 6 leaves out the literal's own NUL, and string data must bring its terminator
  // along.
  EXPECT_EQ(message.AddData("s", B_STRING_TYPE, "no nul", 6), B_BAD_VALUE);
  EXPECT_EQ(message.AddData("m", B_MESSAGE_TYPE, "not a message", 13), B_NOT_A_MESSAGE);
  EXPECT_EQ(message.AddString(nullptr, "x"), B_BAD_VALUE);
  EXPECT_EQ(message.AddMessage("m", nullptr), B_BAD_VALUE);
}

// A field can be looked up by name, or by its position among the fields of one type.
TEST(MessageFields, InfoByNameAndByIndex) {
  BMessage message;
  message.AddString("name", "a");
  message.AddString("name", "b");
  message.AddInt32("count", 1);
  message.AddData("blob", B_RAW_TYPE, "xy", 2, false);

  type_code type = 0;
  int32 count = 0;
  bool fixedSize = true;
  EXPECT_EQ(message.GetInfo("name", &type, &count), B_OK);
  EXPECT_EQ(type, B_STRING_TYPE);
  EXPECT_EQ(count, 2);
  // The type of the last argument picks the overload: a bool tells whether the size is fixed, an
  // int32 how many values there are.
  EXPECT_EQ(message.GetInfo("count", &type, &fixedSize), B_OK);
  EXPECT_TRUE(fixedSize);
  EXPECT_EQ(message.GetInfo("blob", &type, &fixedSize), B_OK);
  EXPECT_FALSE(fixedSize);
  EXPECT_EQ(message.GetInfo("nope", &type, &count), B_NAME_NOT_FOUND);

  const char* name = nullptr;
  // With any type allowed, positions follow the order of adding: "name" 0, "count" 1, "blob" 2.
  EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 2, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "blob");
  // Only int32 fields are counted here, so "count" is at position 0 although it was added second.
  EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 0, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "count");
  EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type), B_BAD_INDEX);
  // With no field of the type at all the status is B_BAD_TYPE; running past those that exist gives
  // B_BAD_INDEX.
  EXPECT_EQ(message.GetInfo(B_DOUBLE_TYPE, 0, &name, &type), B_BAD_TYPE);
  EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type), B_BAD_INDEX);
}

TEST(MessageFields, ReplaceAndRemove) {
  BMessage message(0x514B4C56);
  message.AddString("name", "a");
  message.AddString("name", "b");
  message.AddInt32("count", 1);

  // The new text is longer than the old, so the item has to grow without disturbing the one before
  // it.
  EXPECT_EQ(message.ReplaceString("name", 1, "longer text"), B_OK);
  EXPECT_STREQ(message.GetString("name"), "a");
  std::string text;
  message.FindString("name", 1, &text);
  EXPECT_EQ(text, "longer text");
  // Replacing does not append: with two values, index 2 is already past the end.
  EXPECT_EQ(message.ReplaceString("name", 2, "c"), B_BAD_INDEX);
  EXPECT_EQ(message.ReplaceInt32("name", 3), B_BAD_TYPE);
  EXPECT_EQ(message.ReplaceInt32("nope", 3), B_NAME_NOT_FOUND);
  EXPECT_EQ(message.ReplaceInt32("count", 3), B_OK);
  EXPECT_EQ(message.GetInt32("count"), 3);

  // The later values move down, so what was at index 1 is now at 0.
  EXPECT_EQ(message.RemoveData("name", 0), B_OK);
  EXPECT_STREQ(message.GetString("name"), "longer text");
  EXPECT_EQ(message.RemoveData("name", 0), B_OK);  // the last value takes the field along
  EXPECT_FALSE(message.HasString("name"));
  EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
  EXPECT_EQ(message.RemoveData("count", 1), B_BAD_INDEX);
  EXPECT_EQ(message.RemoveName("nope"), B_NAME_NOT_FOUND);

  message.AddString("other", "x");
  // A refused rename leaves the field under its old name, as the next call shows by renaming it.
  EXPECT_EQ(message.Rename("other", "count"), B_NAME_IN_USE);
  EXPECT_EQ(message.Rename("other", "renamed"), B_OK);
  EXPECT_STREQ(message.GetString("renamed"), "x");

  // Emptying removes the fields but keeps the message's code.
  message.MakeEmpty();
  EXPECT_TRUE(message.IsEmpty());
  EXPECT_EQ(message.what, 0x514B4C56u);
}

// A field's items share one buffer: after any edit, every item must still
// be found and the bytes must be those of the same items added afresh.
TEST(MessageFields, EditsInTheMiddleOfAFieldKeepEveryItemInPlace) {
  using Items = std::vector<std::string>;
  // The edit is run on a message holding the start items; expected is what the field must hold
  // afterwards.
  struct Case {
    const char* label;
    std::function<void(BMessage&)> edit;
    Items expected;
  };
  // The items differ in length, and one is empty, so an offset worked out from the wrong neighbour
  // does not land on the right text by chance.
  const Items start = {"first", "", "a much longer third item", "4"};
  const Case cases[] = {
      {"remove the first", [](BMessage& m) { m.RemoveData("s", 0); },
       {"", "a much longer third item", "4"}},
      {"remove one inside", [](BMessage& m) { m.RemoveData("s", 2); }, {"first", "", "4"}},
      {"remove the last", [](BMessage& m) { m.RemoveData("s", 3); },
       {"first", "", "a much longer third item"}},
      {"replace the first, longer", [](BMessage& m) { m.ReplaceString("s", 0, "the new first"); },
       {"the new first", "", "a much longer third item", "4"}},
      {"replace one inside, shorter", [](BMessage& m) { m.ReplaceString("s", 2, "3"); },
       {"first", "", "3", "4"}},
      {"replace with another item of the field",
       [](BMessage& m) { m.ReplaceString("s", 1, m.GetString("s")); },
       {"first", "first", "a much longer third item", "4"}},
      {"add the field's own items until the buffer moves",
       [](BMessage& m) {
         // GetString returns a pointer into the field's own buffer, which the add may have to move
         // in order to grow. The text must survive that move, and forty rounds give the buffer
         // reason to grow.
         for (int i = 0; i < 40; i++)
           m.AddString("s", m.GetString("s"));
       },
       [&] {
         // The four start items followed by forty copies of the first, 44 in all.
         Items items = start;
         items.insert(items.end(), 40, "first");
         return items;
       }()},
  };
  for (const Case& c : cases) {
    // Both have the same code, because the flattened bytes compared below include it.
    BMessage edited(1), fresh(1);
    for (const std::string& item : start)
      edited.AddString("s", item);
    // A field behind the edited one, so that an edit reaching past its own items is noticed.
    edited.AddInt32("after", 7);
    c.edit(edited);
    for (const std::string& item : c.expected)
      fresh.AddString("s", item);
    fresh.AddInt32("after", 7);

    for (size_t i = 0; i < c.expected.size(); i++) {
      std::string text;
      EXPECT_EQ(edited.FindString("s", int32(i), &text), B_OK) << c.label << " " << i;
      EXPECT_EQ(text, c.expected[i]) << c.label << " " << i;
    }
    std::string editedBytes, freshBytes;
    edited.Flatten(&editedBytes);
    fresh.Flatten(&freshBytes);
    // Equal bytes mean that no gap or stale size is left behind, which the lookups above could
    // miss.
    EXPECT_EQ(editedBytes, freshBytes) << c.label;
  }

  // A fixed-size field the same way.
  BMessage numbers(1);
  for (int32 n : {10, 20, 30})
    numbers.AddInt32("n", n);
  // Leaves 20 and 30, with 20 now at index 0.
  numbers.RemoveData("n", 0);
  // The four bytes are the number 5 with its lowest byte first; they replace the 30.
  numbers.ReplaceData("n", B_INT32_TYPE, 1, "\x05\0\0\0", 4);
  int32 first = 0, second = 0;
  numbers.FindInt32("n", 0, &first);
  numbers.FindInt32("n", 1, &second);
  EXPECT_EQ(first, 20);
  EXPECT_EQ(second, 5);
  EXPECT_EQ(numbers.FindInt32("n", 2, &first), B_BAD_INDEX);
}

// Messages kept flattened and shared by the messages they are added to:
// each holder keeps the bytes it was given, whatever is changed later.
TEST(MessageFields, SharedMessagesStayAsTheyWereForEveryHolder) {
  // The text is as long as the number, so messages for different numbers differ in length as well
  // as content.
  auto flattened = [](int32 n) {
    BMessage m(2);
    m.AddInt32("n", n);
    m.AddString("text", std::string(size_t(n), 'x'));
    std::string bytes;
    m.Flatten(&bytes);
    return bytes;
  };
  // Gives -1 when there is no such item, since the inner message then stays without an "n".
  auto numberAt = [](const BMessage& holder, int32 index) {
    BMessage inner;
    holder.FindMessage("r", index, &inner);
    return inner.GetInt32("n", -1);
  };
  BSharedMessages shared;
  for (int32 n : {1, 2, 3}) ASSERT_EQ(shared.Add(flattened(n)), B_OK);
  EXPECT_EQ(shared.Add("not a message"), B_BAD_DATA);
  // Three messages take indices 0 to 2, so 3 is refused and not appended.
  EXPECT_EQ(shared.Replace(3, flattened(4)), B_BAD_INDEX);

  BMessage holder(1), copied(1);
  ASSERT_EQ(holder.AddSharedMessages("r", shared), B_OK);
  for (int32 n : {1, 2, 3}) copied.AddFlattenedMessage("r", flattened(n));
  std::string sharedBytes, copiedBytes;
  holder.Flatten(&sharedBytes);
  copied.Flatten(&copiedBytes);
  // Sharing must not be visible in the flattened form: it equals that of a message given its own
  // copy of each item.
  EXPECT_EQ(sharedBytes, copiedBytes);

  // Replaced in the list, of another size and of the same size; then a
  // change of the holder's own field.
  ASSERT_EQ(shared.Replace(1, flattened(20)), B_OK);
  // The list now holds 9, 20 and 3, while the holder filled earlier must still read 1, 2 and 3. A
  // replacement written over bytes in shared use would change the holder too.
  ASSERT_EQ(shared.Replace(0, flattened(9)), B_OK);
  EXPECT_EQ(numberAt(holder, 0), 1);
  EXPECT_EQ(numberAt(holder, 1), 2);
  // Filled after the replacements, so it gets the new messages.
  BMessage later(1);
  later.AddSharedMessages("r", shared);
  EXPECT_EQ(numberAt(later, 0), 9);
  EXPECT_EQ(numberAt(later, 1), 20);
  // The other direction: a holder that edits its field must change neither the list nor other
  // holders.
  ASSERT_EQ(holder.RemoveData("r", 0), B_OK);
  EXPECT_EQ(numberAt(holder, 0), 2);
  EXPECT_EQ(numberAt(later, 0), 9);

  // Added to a field that has values: appended after them; to a field of
  // another type: refused.
  ASSERT_EQ(later.AddSharedMessages("r", shared), B_OK);
  type_code type = 0;
  int32 count = 0;
  later.GetInfo("r", &type, &count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(numberAt(later, 3), 9);
  later.AddInt32("number", 1);
  EXPECT_EQ(later.AddSharedMessages("number", shared), B_BAD_TYPE);
}

TEST(MessageFields, NestedMessagesAndSystemCodes) {
  BMessage inner(0x494E4E52);
  inner.AddString("name", "x");
  BMessage outer(B_REPLY);
  ASSERT_EQ(outer.AddMessage("result", &inner), B_OK);
  // The outer message took the inner one as it was when added, so the copy found in it has one
  // name and not two.
  inner.AddString("name", "changed after adding");

  BMessage found;
  ASSERT_EQ(outer.FindMessage("result", &found), B_OK);
  EXPECT_EQ(found.what, 0x494E4E52u);
  type_code type = 0;
  int32 count = 0;
  found.GetInfo("name", &type, &count);
  EXPECT_EQ(count, 1);

  // A message added as its flattened bytes reads back as one added whole;
  // bytes of another form or of the wrong length are refused.
  std::string bytes;
  ASSERT_EQ(inner.Flatten(&bytes), B_OK);
  BMessage byBytes(B_REPLY), whole(B_REPLY);
  ASSERT_EQ(byBytes.AddFlattenedMessage("result", bytes), B_OK);
  ASSERT_EQ(whole.AddMessage("result", &inner), B_OK);
  std::string byBytesFlat, wholeFlat;
  byBytes.Flatten(&byBytesFlat);
  whole.Flatten(&wholeFlat);
  EXPECT_EQ(byBytesFlat, wholeFlat);
  // One byte short, one byte too many, another first word, and the right first word with nothing
  // behind it.
  for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes + '\0',
                                 std::string("1BOF") + bytes.substr(4), std::string("HMF1")})
    EXPECT_EQ(byBytes.AddFlattenedMessage("result", bad), B_BAD_DATA);

  EXPECT_TRUE(BMessage(B_QUIT_REQUESTED).IsSystem());
  EXPECT_TRUE(BMessage(B_PULSE).IsSystem());
  EXPECT_FALSE(BMessage(B_REPLY).IsSystem());
  EXPECT_FALSE(BMessage(0x5F517271).IsSystem());
}


// The first field lives inside the message and the rest beside it; a
// value found stays where it is while fields come and go, and copies and
// moves of either kind of message keep every field.
TEST(MessageFields, ValuesStayInPlaceWhileFieldsComeAndGo) {
  BMessage message(B_REPLY);
  ASSERT_EQ(message.AddString("first", "one"), B_OK);
  // Points straight at the stored text and is used again after twenty more fields have been added.
  const char* first = nullptr;
  ASSERT_EQ(message.FindString("first", &first), B_OK);
  for (int32 i = 0; i < 20; i++) message.AddInt32(("field " + std::to_string(i)).c_str(), i);
  EXPECT_STREQ(first, "one");
  const char* later = nullptr;
  ASSERT_EQ(message.FindString("first", &later), B_OK);
  // The same address, not merely equal text, so the value was not moved.
  EXPECT_EQ(later, first);

  // With the first field gone, the others must still be found under their names and be counted
  // without it.
  ASSERT_EQ(message.RemoveName("first"), B_OK);
  EXPECT_EQ(message.GetInt32("field 0", -1), 0);
  EXPECT_EQ(message.CountNames(B_ANY_TYPE), 20);
  for (int32 i = 0; i < 20; i++) message.RemoveName(("field " + std::to_string(i)).c_str());
  EXPECT_TRUE(message.IsEmpty());
  // A message that had many fields and lost them all has to accept a new one like a fresh message.
  message.AddString("again", "two");

  BMessage many(B_REPLY);
  many.AddInt32("a", 1);
  many.AddInt32("b", 2);
  // One message has a single field and the other has two, so both ways of storing are copied.
  for (const BMessage* original : {&message, &many}) {
    // One copy goes through the constructor and the other through assignment, which replaces what
    // an existing message holds.
    BMessage copied(*original), assigned;
    assigned = *original;
    std::string bytes, copiedBytes, assignedBytes;
    original->Flatten(&bytes);
    copied.Flatten(&copiedBytes);
    assigned.Flatten(&assignedBytes);
    EXPECT_EQ(copiedBytes, bytes);
    EXPECT_EQ(assignedBytes, bytes);
    BMessage read;
    ASSERT_EQ(read.Unflatten(bytes.data(), bytes.size()), B_OK);
    read = many;  // a message of one field takes one of two, and back
    // Going back to one field must drop the second one taken from "many", or the bytes below would
    // differ.
    read = message;
    std::string readBytes, messageBytes;
    read.Flatten(&readBytes);
    message.Flatten(&messageBytes);
    EXPECT_EQ(readBytes, messageBytes);
  }
}

}  // namespace
