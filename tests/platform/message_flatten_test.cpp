/*
 * Pins down the byte layout that BMessage::Flatten writes and checks that Unflatten reads it back,
 * through memory and through a file descriptor. The layout tests look at fixed offsets: a 68-byte
 * header whose last 20 bytes are five hash buckets, then 24 bytes per field, then the names and
 * values packed together. The round-trip tests flatten, unflatten and flatten again, and equal
 * bytes mean that the copy writes out the same fields in the same order.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Message.h"
#include "hex_bytes.h"
#include "app/MessageFormat.h"

namespace {

// Four characters packed into a number, so in little-endian order its bytes come out as 56 4c 4b
// 51.
constexpr uint32 kQKLV = 0x514B4C56;

// The unsigned loop variable matters: a signed byte above 0x7f would widen to a negative int and
// print as eight digits. Each byte yields two digits and a space, which is why expected strings
// written by hand end in a space.
std::string Hex(const std::string& bytes) {
  std::string out;
  char digits[4];
  for (unsigned char c : bytes) {
    snprintf(digits, sizeof digits, "%02x ", c);
    out += digits;
  }
  return out;
}

TEST(MessageFlatten, TheWorkedExampleByteForByte) {
  BMessage message(kQKLV);
  ASSERT_EQ(message.AddString("UserSpecifiedTemporaryDirectory", ""), B_OK);
  // The sizes add up as 68 header bytes, 24 for the one field, 32 for the name with its NUL and 5
  // for the value, which is a length word of 1 plus the NUL of the empty string. The data size
  // word 0x25 is 37, name and value together. The name's hash 0x8D550D0E leaves 3 modulo 5, so
  // bucket 3 holds field 0.
  const std::string expected = FromHex(
      "48 4d 46 31 56 4c 4b 51 01 00 00 00 ff ff ff ff"
      "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
      "ff ff ff ff 25 00 00 00 01 00 00 00 05 00 00 00"
      "ff ff ff ff ff ff ff ff ff ff ff ff 00 00 00 00"
      "ff ff ff ff 01 00 20 00 52 54 53 43 01 00 00 00"
      "05 00 00 00 00 00 00 00 ff ff ff ff 55 73 65 72"
      "53 70 65 63 69 66 69 65 64 54 65 6d 70 6f 72 61"
      "72 79 44 69 72 65 63 74 6f 72 79 00 01 00 00 00"
      "00");
  ASSERT_EQ(expected.size(), 129u);
  EXPECT_EQ(message.FlattenedSize(), 129);
  std::string bytes;
  ASSERT_EQ(message.Flatten(&bytes), B_OK);
  EXPECT_EQ(Hex(bytes), Hex(expected));

  // One byte less than the 129 needed.
  char small[128];
  EXPECT_EQ(message.Flatten(small, sizeof small), B_BUFFER_OVERFLOW);
}

// "hey X get Name of Command 0": 368 bytes, the two specifiers nested
// whole, flags 0x21 and current_specifier 1.
TEST(MessageFlatten, AScriptingRequest) {
  BMessage request(0x50474554);  // B_GET_PROPERTY
  request.AddSpecifier("Name");
  request.AddSpecifier("Command", 0);
  std::string bytes;
  ASSERT_EQ(request.Flatten(&bytes), B_OK);
  // That is 68 + 24 + 11 for the name with its NUL + 265 for the two specifiers with their length
  // words.
  ASSERT_EQ(bytes.size(), 368u);
  EXPECT_EQ(Hex(bytes.substr(8, 12)), "21 00 00 00 ff ff ff ff 01 00 00 00 ");
  // One field of count 2 and data size 0x109 in bucket 2.
  EXPECT_EQ(Hex(bytes.substr(48, 20)),
            "ff ff ff ff ff ff ff ff 00 00 00 00 ff ff ff ff ff ff ff ff ");
  EXPECT_EQ(Hex(bytes.substr(68, 24)),
            "01 00 0b 00 47 47 53 4d 02 00 00 00 09 01 00 00 00 00 00 00 ff ff ff ff ");
}

TEST(MessageFlatten, NameHashes) {
  const struct {
    const char* name;
    uint32 hash;
  } cases[] = {
      {"specifiers", 0x6ADEE708}, {"property", 0xFFBF5C07}, {"name", 0x8AB626E5},
      {"index", 0x0EF662F5},      {"range", 0x970503EB},    {"id", 0x034E74E4},
      {"result", 0x8968F158},     {"error", 0x952357FE},    {"message", 0x8BA0EDBB},
      {"data", 0x8B3E6A61},       {"suites", 0x8E61E5CD},   {"messages", 0xD0720DCD},
      {"thread", 0x1923E7A9},     {"UserSpecifiedTemporaryDirectory", 0x8D550D0E},
      {"caf\xc3\xa9", 0xA5D43EDA},  // bytes above 0x7f are sign-extended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hash modulo 5 picks the bucket, so a different hash would move fields to other buckets
    // and change the flattened bytes.
    EXPECT_EQ(HashName(c.name), c.hash);
  }
}

// Names that share a bucket are chained in field order.
TEST(MessageFlatten, HashChains) {
  BMessage message;
  message.AddInt32("property", 1);  // bucket 0
  message.AddInt32("name", 2);      // bucket 2
  message.AddInt32("result", 3);    // bucket 0
  message.AddInt32("error", 4);     // bucket 0
  std::string bytes;
  ASSERT_EQ(message.Flatten(&bytes), B_OK);
  // Reads in the host's byte order, so the numbers below hold on a little-endian host.
  auto word = [&](size_t offset) {
    int32 value;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
  };
  EXPECT_EQ(word(48), 0);   // bucket 0 starts at field 0
  EXPECT_EQ(word(56), 1);   // bucket 2 at field 1
  // The word at offset 20 of a field header is the index of the next field in the same bucket, or
  // -1 at the end. Bucket 0 therefore runs through fields 0, 2 and 3, while field 1 is alone in
  // bucket 2.
  EXPECT_EQ(word(68 + 20), 2);
  EXPECT_EQ(word(68 + 24 * 2 + 20), 3);
  EXPECT_EQ(word(68 + 24 * 3 + 20), -1);
  EXPECT_EQ(word(68 + 24 + 20), -1);
}

TEST(MessageFlatten, RoundTripsEveryTypeNestingAndSpecifiers) {
  BMessage inner(kQKLV);
  inner.AddString("name", "x");
  inner.AddString("name", "");
  BMessage deeper(0x44454550);
  deeper.AddBool("deep", true);
  inner.AddMessage("child", &deeper);

  BMessage message(B_SET_PROPERTY);
  message.AddSpecifier("Trigger");
  message.AddSpecifier("Command", "Backup");
  message.AddString("data", "0 3 * * *");
  message.AddBool("bool", false);
  message.AddInt8("int8", -8);
  message.AddUInt8("uint8", 200);
  message.AddInt16("int16", -16);
  message.AddUInt16("uint16", 60000);
  message.AddInt32("int32", -32);
  message.AddUInt32("uint32", 4000000000u);
  message.AddInt64("int64", -64);
  message.AddInt64("int64", INT64_MIN);
  message.AddUInt64("uint64", UINT64_MAX);
  message.AddFloat("float", 2.5f);
  message.AddDouble("double", -0.125);
  message.AddData("raw", B_RAW_TYPE, "\x00\x01\xff", 3);
  message.AddData("rawvar", B_RAW_TYPE, "a", 1, false);
  message.AddData("rawvar", B_RAW_TYPE, "bcd", 3, false);
  message.AddMessage("inner", &inner);
  message.AddMessage("inner", &deeper);
  message.AddString("caf\xc3\xa9", "non-ASCII name");

  std::string bytes;
  ASSERT_EQ(message.Flatten(&bytes), B_OK);
  BMessage back;
  ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
  std::string again;
  ASSERT_EQ(back.Flatten(&again), B_OK);
  EXPECT_EQ(Hex(again), Hex(bytes));

  EXPECT_EQ(back.what, uint32(B_SET_PROPERTY));
  EXPECT_TRUE(back.HasSpecifiers());
  int64 i64 = 0;
  EXPECT_EQ(back.FindInt64("int64", 1, &i64), B_OK);
  EXPECT_EQ(i64, INT64_MIN);
  bool fixedSize = true;
  type_code type = 0;
  EXPECT_EQ(back.GetInfo("rawvar", &type, &fixedSize), B_OK);
  EXPECT_FALSE(fixedSize);
  BMessage innerBack, deeperBack;
  ASSERT_EQ(back.FindMessage("inner", &innerBack), B_OK);
  ASSERT_EQ(innerBack.FindMessage("child", &deeperBack), B_OK);
  EXPECT_TRUE(deeperBack.GetBool("deep"));
  // Starts out wrong on purpose, so a find that returned B_OK without writing its output would
  // fail the next check.
  std::string empty = "not empty";
  EXPECT_EQ(innerBack.FindString("name", 1, &empty), B_OK);
  EXPECT_EQ(empty, "");
  EXPECT_STREQ(back.GetString("caf\xc3\xa9"), "non-ASCII name");
}

TEST(MessageFlatten, ThroughAFileDescriptor) {
  BMessage small(kQKLV);
  small.AddString("a", "b");
  small.AddInt32("c", 4);
  // Many items, and one larger than any write buffer.
  BMessage large(kQKLV);
  // The lengths cycle from 0 to 49, so empty strings occur among the items.
  for (int i = 0; i < 5000; i++)
    large.AddString("many", std::string(size_t(i % 50), 'x'));
  large.AddString("huge", std::string(300000, 'y'));
  large.AddInt32("c", 4);
  for (const BMessage* message : {&small, &large}) {
    SCOPED_TRACE(message->FlattenedSize());
    std::string expected;
    ASSERT_EQ(message->Flatten(&expected), B_OK);
    char path[] = "/tmp/message_flatten_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the file usable without its name, so nothing stays in /tmp even
    // when an ASSERT leaves the test early.
    unlink(path);
    ssize_t written = 0;
    ASSERT_EQ(message->Flatten(fd, &written), B_OK);
    EXPECT_EQ(written, message->FlattenedSize());
    ASSERT_EQ(message->Flatten(fd), B_OK);  // a second one right behind it
    lseek(fd, 0, SEEK_SET);
    for (int i = 0; i < 2; i++) {
      BMessage back;
      // Has to consume exactly one message, or the second pass would start at the wrong offset.
      ASSERT_EQ(back.Unflatten(fd), B_OK);
      std::string bytes;
      back.Flatten(&bytes);
      EXPECT_TRUE(bytes == expected);
    }
    BMessage none;
    EXPECT_EQ(none.Unflatten(fd), B_BAD_DATA);  // the stream has ended
    close(fd);
  }
}

}  // namespace
