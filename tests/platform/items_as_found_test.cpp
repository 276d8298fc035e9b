// The items of one field told as a flattened message is opened: a reader
// on another thread takes each as it is found, the same items the field
// holds, and learns when the finding ended before an item.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/Message.h"
#include "app/MessageFieldSpans.h"

namespace {

std::string Flattened(const BMessage& Message) {
  std::string Bytes;
  EXPECT_EQ(Message.Flatten(&Bytes), B_OK);
  return Bytes;
}

// A message with Count messages in "List", between two other fields.
std::string ListMessage(int Count) {
  BMessage Message(B_SIMPLE_DATA);
  Message.AddString("before", "first");
  for (int Index = 0; Index < Count; Index++) {
    BMessage Item(B_SIMPLE_DATA);
    Item.AddInt32("index", Index);
    Item.AddString("text", std::string(Index % 50, 'x').c_str());
    Message.AddMessage("List", &Item);
  }
  Message.AddString("after", "last");
  return Flattened(Message);
}

struct Outcome {
  bool Opened = false;
  std::vector<std::string_view> Taken;  // by the reader, until it was told no more
  size_t Told = 0;                      // the count Tell was given, or 0
};

// Opens the bytes on this thread, the reader taking "List" on another.
Outcome OpenWhileTaking(const std::string& Bytes) {
  Outcome Result;
  std::vector<std::string_view> Items;
  ItemsAsFound Found("List", &Items);
  Found.Tell = [&](size_t Count) { Result.Told = Count; };
  std::thread Reader([&] {
    std::string_view Item;
    for (size_t Index = 0; Found.Take(Index, &Item); Index++) Result.Taken.push_back(Item);
  });
  FlattenedMessageView View;
  Result.Opened = View.Open(Bytes, nullptr, &Found);
  Reader.join();
  return Result;
}

// The items of "List" as an open with every field listed gives them.
std::vector<std::string_view> ListItems(const std::string& Bytes) {
  std::vector<FlattenedField> Fields;
  FlattenedMessageView View;
  EXPECT_TRUE(View.Open(Bytes, &Fields));
  for (const FlattenedField& Field : Fields)
    if (Field.Name == "List") return Field.Items;
  return {};
}

TEST(ItemsAsFound, ReaderTakesEachItemOfTheFieldAsItIsFound) {
  for (int Count : {1, 5000}) {
    SCOPED_TRACE(Count);
    const std::string Bytes = ListMessage(Count);
    const Outcome Result = OpenWhileTaking(Bytes);
    EXPECT_TRUE(Result.Opened);
    EXPECT_EQ(Result.Told, size_t(Count));
    EXPECT_EQ(Result.Taken, ListItems(Bytes));
  }
}

TEST(ItemsAsFound, ReaderIsToldWhenTheFindingEndsBeforeAnItem) {
  // The last item's size word claims a byte more than the message has.
  std::string Damaged = ListMessage(3000);
  const std::vector<std::string_view> Items = ListItems(Damaged);
  const size_t LastSize = size_t(Items.back().data() - Damaged.data()) - 4;
  Damaged[LastSize] = char(Damaged[LastSize] + 1);
  BMessage Strings(B_SIMPLE_DATA);
  Strings.AddString("List", "not messages");
  struct Case {
    const char* Name;
    std::string Bytes;
    size_t Told, Taken;
  };
  const Case Cases[] = {
      {"an item that does not fit", Damaged, 3000, 2999},
      {"no field of the name", ListMessage(0), 0, 0},
      {"a field of the name holding strings", Flattened(Strings), 0, 0},
      {"not a message", "List", 0, 0},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    const Outcome Result = OpenWhileTaking(Each.Bytes);
    EXPECT_EQ(Result.Told, Each.Told);
    EXPECT_EQ(Result.Taken.size(), Each.Taken);
  }
}

}  // namespace
