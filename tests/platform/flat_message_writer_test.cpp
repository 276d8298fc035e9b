// Writing a message as it is made gives the bytes BMessage::Flatten gives
// of the same message, and refuses what BMessage's Add calls refuse.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app/FlatMessageWriter.h"
#include "app/Message.h"

namespace {

// Streams messages to a descriptor with BFlatMessageWriter and holds the result against BMessage.
// Each test passes a callback to Written, which runs it on a writer over an in-memory file, ends
// the outermost message and returns the bytes and final status. Callbacks therefore begin the
// outer message but leave it open, while nested messages and fields must be closed by the callback
// itself. One test compares the bytes with those of an equal BMessage, the other compares the
// status after a misuse.
constexpr uint32 kOuter = 0x4f555452;    // 'OUTR'
constexpr uint32 kMiddle = 0x4d49444c;   // 'MIDL'
constexpr uint32 kInner = 0x494e4e52;    // 'INNR'
constexpr uint32 kMessage = 0x4d455353;  // 'MESS'

// What the writer wrote to a file of its own, with the status it ended on.
std::string Written(const std::function<void(BFlatMessageWriter&)>& Write, status_t* Status) {
  int Fd = memfd_create("flat-message", MFD_CLOEXEC);
  EXPECT_GE(Fd, 0);
  {
    // The writer lives in its own scope so that it is gone before the file is measured and read.
    BFlatMessageWriter Writer(Fd);
    Write(Writer);
    *Status = Writer.EndMessage();
  }
  // Seeking to the end gives the size; pread then reads from offset 0 whatever the file position
  // is.
  std::string Bytes(size_t(lseek(Fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(Fd, Bytes.data(), Bytes.size(), 0), ssize_t(Bytes.size()));
  close(Fd);
  return Bytes;
}

std::string Flattened(const BMessage& Message) {
  std::string Bytes;
  EXPECT_EQ(Message.Flatten(&Bytes), B_OK);
  return Bytes;
}

// A message's bytes in the platform's form whose hash table names no
// field: a reader keeps such an inner message as it is, and AddData
// rewrites it in the form Flatten writes.
std::string UnusualFlattened(const BMessage& Message) {
  std::string Bytes = Flattened(Message);
  // The header's twelve 4-byte values take up bytes 0 to 47. The 20 bytes after them are the five
  // hash table entries, and all bits set makes each one -1, the mark for no field.
  for (size_t Offset = 48; Offset < 68; Offset++) Bytes[Offset] = char(0xff);
  return Bytes;
}

TEST(FlatMessageWriter, WritesTheBytesFlattenWritesOfTheSameMessage) {
  BMessage Inner(kInner);
  Inner.AddString("text", "inner");
  const std::string Unusual = UnusualFlattened(Inner);
  // The whole file is larger than one write, and so is one nested item.
  const std::string Large(3 << 20, 'L');

  BMessage Expected(kOuter);
  Expected.AddString("first", "");
  Expected.AddBool("flag", true);
  Expected.AddInt64("count", -5);
  Expected.AddInt32("numbers", 1);
  Expected.AddInt32("numbers", 2);
  Expected.AddString("\xe9t\xe9", "high bytes in a name");  // its hash sign-extends them
  // Three items go under "inner", each reaching the writer by another way: a BMessage, bytes
  // already flattened, and a message streamed field by field.
  Expected.AddMessage("inner", &Inner);
  Expected.AddData("inner", B_MESSAGE_TYPE, Unusual.data(), ssize_t(Unusual.size()));
  BMessage Middle(kMiddle);
  Middle.AddMessage("deeper", &Inner);
  Middle.AddString("large", Large.c_str());
  Expected.AddMessage("inner", &Middle);
  Expected.AddString("last", "after the nesting");

  status_t Status = B_ERROR;
  const std::string Bytes = Written(
      [&](BFlatMessageWriter& Writer) {
        // The count announced is of fields, not items: "numbers" with two items and "inner" with
        // three count once each, which makes 7 with the five single ones.
        Writer.BeginMessage(kOuter, 7);
        Writer.AddString("first", "");
        Writer.AddBool("flag", true);
        Writer.AddInt64("count", -5);
        const int32 Numbers[] = {1, 2};
        // The last argument says that the items have a fixed size, as int32 values do; the message
        // fields below pass false.
        Writer.BeginField("numbers", B_INT32_TYPE, true);
        for (int32 Number : Numbers)
          Writer.AddItem(std::string_view(reinterpret_cast<const char*>(&Number), 4));
        Writer.EndField();
        Writer.AddString("\xe9t\xe9", "high bytes in a name");
        Writer.BeginField("inner", B_MESSAGE_TYPE, false);
        Writer.AddMessageItem(Inner);
        Writer.AddItem(Unusual);
        // Begun inside an open message field, this message becomes that field's next item. It must
        // be ended before the field is, and its count of 2 covers only "deeper" and "large".
        Writer.BeginMessage(kMiddle, 2);
        Writer.BeginField("deeper", B_MESSAGE_TYPE, false);
        Writer.BeginMessage(kInner, 1);
        Writer.AddString("text", "inner");
        Writer.EndMessage();
        Writer.EndField();
        Writer.AddString("large", Large.c_str());
        Writer.EndMessage();
        Writer.EndField();
        Writer.AddString("last", "after the nesting");
      },
      &Status);
  EXPECT_EQ(Status, B_OK);
  const std::string Reference = Flattened(Expected);
  ASSERT_EQ(Bytes.size(), Reference.size());
  // Compared as a plain truth value, so that a mismatch doesn't print megabytes of data.
  EXPECT_TRUE(Bytes == Reference);
}

TEST(FlatMessageWriter, RefusesWhatAMessageRefusesAndFieldsOtherThanAnnounced) {
  const int64 Eight = 8;
  const int32 Four = 4;
  // The expected status is taken from BMessage itself, so the writer has to refuse these 13 bytes
  // with the same code and not just with some error.
  const status_t NotAMessage = BMessage().AddData("inner", B_MESSAGE_TYPE, "not a message", 13);
  ASSERT_NE(NotAMessage, B_OK);
  struct Case {
    const char* Name;
    std::function<void(BFlatMessageWriter&)> Write;
    status_t Status;
  } Cases[] = {
      {"fewer fields than announced",
       [](BFlatMessageWriter& W) {
         // One field is missing, which can only show when Written ends the message.
         W.BeginMessage(kMessage, 2);
         W.AddBool("one", true);
       },
       B_BAD_VALUE},
      {"more fields than announced",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.AddBool("one", true);
         W.AddBool("two", true);
       },
       B_BAD_VALUE},
      {"a nested message short of its fields",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.BeginField("inner", B_MESSAGE_TYPE, false);
         W.BeginMessage(kInner, 1);
         // The status returned here is dropped. The case passes only if the writer remembers the
         // failure and returns it from the outer EndMessage.
         W.EndMessage();
         W.EndField();
       },
       B_BAD_VALUE},
      {"a field without items",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.BeginField("empty", B_STRING_TYPE, false);
         W.EndField();
       },
       B_BAD_VALUE},
      {"a string without its NUL",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.BeginField("text", B_STRING_TYPE, false);
         // The view covers three bytes and leaves out the literal's NUL, which a string item must
         // include.
         W.AddItem("abc");
         W.EndField();
       },
       B_BAD_VALUE},
      {"fixed-size items of two sizes",
       [&](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.BeginField("numbers", B_INT64_TYPE, true);
         // The first item sets the size at 8 bytes, so the 4-byte item after it is refused.
         W.AddItem(std::string_view(reinterpret_cast<const char*>(&Eight), 8));
         W.AddItem(std::string_view(reinterpret_cast<const char*>(&Four), 4));
         W.EndField();
       },
       B_BAD_VALUE},
      {"a message item that is not a message",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         W.BeginField("inner", B_MESSAGE_TYPE, false);
         W.AddItem("not a message");
         W.EndField();
       },
       NotAMessage},
      {"an item of any type",
       [](BFlatMessageWriter& W) {
         W.BeginMessage(kMessage, 1);
         // The wildcard type is meant for lookups and can't be stored, hence B_BAD_TYPE where the
         // other misuses give B_BAD_VALUE.
         W.BeginField("any", B_ANY_TYPE, false);
         W.AddItem("x");
         W.EndField();
       },
       B_BAD_TYPE},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    status_t Status = B_OK;
    // The bytes are ignored, since only the status counts after a refusal.
    Written(C.Write, &Status);
    EXPECT_EQ(Status, C.Status);
  }
}

}  // namespace
