// Damaged and hostile bytes: each fails with a status, never reads out of
// bounds (the sanitizer build checks that), and leaves the message as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Message.h"

namespace {

constexpr uint32 kQKLV = 0x514B4C56;

// what 'QKLV', "s" = "ab" (variable size), "n" = 1, 2 (int32, fixed size).
// Header 0-67; field headers at 68 and 92; data at 116:
// "s\0" 116, size word 118, "ab\0" 122, "n\0" 125, the int32s 127-134.
std::string BaseMessage() {
  BMessage message(kQKLV);
  message.AddString("s", "ab");
  message.AddInt32("n", 1);
  message.AddInt32("n", 2);
  std::string bytes;
  message.Flatten(&bytes);
  return bytes;
}

struct Patch {
  const char* what;
  size_t offset;
  uint32 value;
  int width;  // bytes written, little-endian
  status_t expected;
};

std::string Patched(std::string bytes, const Patch& patch) {
  memcpy(bytes.data() + patch.offset, &patch.value, size_t(patch.width));
  return bytes;
}

status_t Read(const std::string& bytes) {
  BMessage message(0x4B454550);  // 'KEEP'
  message.AddInt32("untouched", 1);
  status_t status = message.Unflatten(bytes.data(), bytes.size());
  if (status != B_OK) {
    EXPECT_EQ(message.what, 0x4B454550u);
    EXPECT_EQ(message.GetInt32("untouched"), 1);
  }
  // A message without fields, delivered (the flag travels in the header),
  // is read in place: it too is left as it was.
  std::string emptyBytes;
  BMessage(0x4B454550).Flatten(&emptyBytes);
  emptyBytes[8] = char(emptyBytes[8] | 0x10);
  BMessage empty;
  EXPECT_EQ(empty.Unflatten(emptyBytes.data(), emptyBytes.size()), B_OK);
  EXPECT_EQ(empty.Unflatten(bytes.data(), bytes.size()), status);
  if (status != B_OK) {
    EXPECT_EQ(empty.what, 0x4B454550u);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.WasDelivered());
    EXPECT_FALSE(empty.HasSpecifiers());
  }
  return status;
}

TEST(MessageDamaged, TheBaseMessageIsLaidOutAsTheTableAssumes) {
  const std::string bytes = BaseMessage();
  ASSERT_EQ(bytes.size(), 135u);
  EXPECT_EQ(bytes.substr(116, 2), std::string("s\0", 2));
  EXPECT_EQ(bytes.substr(125, 2), std::string("n\0", 2));
  EXPECT_EQ(Read(bytes), B_OK);
}

TEST(MessageDamaged, PlatformFormPatches) {
  const Patch patches[] = {
      {"unknown format word", 0, 0x12345678, 4, B_NOT_A_MESSAGE},
      {"the Dano form", 0, 0x32424F46, 4, B_NOT_A_MESSAGE},
      {"valid flag clear", 8, 0x00, 4, B_BAD_DATA},
      {"pass-by-area flag", 8, 0x81, 4, B_BAD_DATA},
      {"hash table of 4", 44, 4, 4, B_BAD_DATA},
      {"data size past the end", 36, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"data size one short", 36, 18, 4, B_BAD_DATA},
      {"field count that wraps at 32 bits", 40, 0x0AAAAAAB, 4, B_BAD_DATA},
      {"field count past the end", 40, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"field flag invalid", 68, 0, 2, B_BAD_DATA},
      {"name length 0", 70, 0, 2, B_BAD_DATA},
      {"name without its NUL", 70, 1, 2, B_BAD_DATA},
      {"name with an inner NUL", 70, 3, 2, B_BAD_DATA},
      {"name length past the data", 70, 0xFFFF, 2, B_BAD_DATA},
      {"count 0", 76, 0, 4, B_BAD_DATA},
      {"count beyond the items", 76, 2, 4, B_BAD_DATA},
      {"absurd count", 76, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"field size too small for its item", 80, 6, 4, B_BAD_DATA},
      {"field size past the data", 80, 0xFFFFFFF0, 4, B_BAD_DATA},
      {"offset that wraps", 84, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"next field past the last", 88, 2, 4, B_BAD_DATA},
      {"next field below -1", 88, 0xFFFFFFFE, 4, B_BAD_DATA},
      {"fixed size not a multiple of count", 100, 3, 4, B_BAD_DATA},
      {"fixed size 0", 104, 0, 4, B_BAD_DATA},
      {"fields sharing bytes", 108, 2, 4, B_BAD_DATA},
      {"item size past its field", 118, 4, 4, B_BAD_DATA},
      {"items ending before the field", 118, 2, 4, B_BAD_DATA},
      {"absurd item size", 118, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"string without NUL", 124, 'x', 1, B_BAD_DATA},
      {"the same name twice", 125, 's', 1, B_BAD_DATA},
  };
  const std::string base = BaseMessage();
  for (const Patch& patch : patches) {
    SCOPED_TRACE(patch.what);
    EXPECT_EQ(Read(Patched(base, patch)), patch.expected);
  }
}

TEST(MessageDamaged, EveryTruncationAndATrailingByte) {
  const std::string base = BaseMessage();
  for (size_t size = 0; size < base.size(); size++) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Read(base.substr(0, size)), B_BAD_DATA);
  }
  EXPECT_EQ(Read(base + '\0'), B_BAD_DATA);
  BMessage message;
  EXPECT_EQ(message.Unflatten(nullptr, 10), B_BAD_VALUE);
}

// The worked example in R5's mini form: header flags at 16, the field's
// flags 17, type 18, data length 22, name length 23, name 24-54, item size
// 55, the NUL 59, padding 60-62, terminator 63.
std::string BaseR5() {
  const unsigned char bytes[] = {
      0x31, 0x42, 0x4f, 0x46, 0x52, 0x4b, 0x4c, 0x96, 0x40, 0x00, 0x00, 0x00, 0x56, 0x4c,
      0x4b, 0x51, 0x01, 0x0b, 0x52, 0x54, 0x53, 0x43, 0x08, 0x1f, 'U',  's',  'e',  'r',
      'S',  'p',  'e',  'c',  'i',  'f',  'i',  'e',  'd',  'T',  'e',  'm',  'p',  'o',
      'r',  'a',  'r',  'y',  'D',  'i',  'r',  'e',  'c',  't',  'o',  'r',  'y',  0x01,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(MessageDamaged, R5FormPatches) {
  const Patch patches[] = {
      {"size past the buffer", 8, 65, 4, B_BAD_DATA},
      {"size below the smallest message", 8, 17, 4, B_BAD_DATA},
      {"negative size", 8, 0x80000000, 4, B_BAD_DATA},
      {"data length 0", 22, 0, 1, B_BAD_DATA},
      {"data length short of the padding", 22, 7, 1, B_BAD_DATA},
      {"data length beyond the item", 22, 9, 1, B_BAD_DATA},
      {"name length past the end", 23, 0xFF, 1, B_BAD_DATA},
      {"NUL inside the name", 30, 0, 1, B_BAD_DATA},
      {"item size past the data", 55, 5, 4, B_BAD_DATA},
      {"negative item size", 55, 0xFFFFFFFF, 4, B_BAD_DATA},
      {"string without NUL", 59, 'x', 1, B_BAD_DATA},
      {"terminator missing", 63, 0x01, 1, B_BAD_DATA},
  };
  const std::string base = BaseR5();
  ASSERT_EQ(Read(base), B_OK);
  for (const Patch& patch : patches) {
    SCOPED_TRACE(patch.what);
    EXPECT_EQ(Read(Patched(base, patch)), patch.expected);
  }
  for (size_t size = 0; size < base.size(); size++) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Read(base.substr(0, size)), B_BAD_DATA);
  }
  // A terminator that is not the last byte.
  std::string longer = base + '\0';
  longer[8] = 65;
  EXPECT_EQ(Read(longer), B_BAD_DATA);
}

std::string Nested(int levels) {
  BMessage message(kQKLV);
  message.AddInt32("level", levels);
  for (int i = 0; i < levels; i++) {
    BMessage outer(kQKLV);
    outer.AddMessage("inner", &message);
    message = outer;
  }
  std::string bytes;
  message.Flatten(&bytes);
  return bytes;
}

TEST(MessageDamaged, NestingIsBounded) {
  EXPECT_EQ(Read(Nested(64)), B_OK);
  EXPECT_EQ(Read(Nested(65)), B_BAD_DATA);
}

TEST(MessageDamaged, ACorruptInnerMessageFailsTheOuter) {
  // "s" = "ab" inside one message "m", then inside a second one.
  BMessage message(kQKLV);
  message.AddString("s", "ab");
  for (int depth = 1; depth <= 2; depth++) {
    SCOPED_TRACE(depth);
    BMessage outer(kQKLV);
    outer.AddMessage("m", &message);
    message = outer;
    std::string bytes;
    message.Flatten(&bytes);
    // The innermost message starts after each outer's headers, name "m\0"
    // and the item's size word.
    const size_t innerStart = (68 + 24 + 2 + 4) * size_t(depth);
    ASSERT_EQ(bytes.substr(innerStart, 4), "HMF1");
    EXPECT_EQ(Read(Patched(bytes, {"inner format", innerStart, 0x12345678, 4, 0})), B_BAD_DATA);
    EXPECT_EQ(Read(Patched(bytes, {"inner valid flag", innerStart + 8, 0, 4, 0})), B_BAD_DATA);
    EXPECT_EQ(Read(Patched(bytes, {"inner field count", innerStart + 40, 2, 4, 0})), B_BAD_DATA);
    EXPECT_EQ(Read(Patched(bytes, {"inner item size", innerStart + 92 + 2, 9, 4, 0})),
              B_BAD_DATA);
  }
}


// A request's specifier of a property alone is checked by its layout, not
// read through: each damaged byte of it must fail the request exactly when
// the specifier read on its own fails, at the deepest level allowed too.
TEST(MessageDamaged, APlainSpecifierIsJudgedAsTheReaderJudgesIt) {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Serial");
  std::string bytes;
  request.Flatten(&bytes);
  BMessage specifier(B_DIRECT_SPECIFIER);
  specifier.AddString("property", "Serial");
  std::string inner;
  specifier.Flatten(&inner);
  const size_t innerStart = bytes.size() - inner.size();
  ASSERT_EQ(bytes.substr(innerStart), inner);
  for (size_t at = 0; at < inner.size(); at++) {
    const unsigned char original = static_cast<unsigned char>(inner[at]);
    for (unsigned value : {0x00u, 0xFFu, original ^ 0x01u, original ^ 0x80u}) {
      std::string damagedInner = inner, damaged = bytes;
      damagedInner[at] = damaged[innerStart + at] = char(value);
      BMessage alone;
      const bool innerReads = alone.Unflatten(damagedInner.data(), damagedInner.size()) == B_OK;
      EXPECT_EQ(Read(damaged) == B_OK, innerReads) << "byte " << at << " = " << value;
    }
  }

  BMessage deep(B_GET_PROPERTY);
  deep.AddSpecifier("Serial");
  // The specifier is at level depth, the request one above it.
  for (int depth = 1; depth <= 65; depth++) {
    SCOPED_TRACE(depth);
    std::string flattened;
    deep.Flatten(&flattened);
    EXPECT_EQ(Read(flattened), depth <= 64 ? B_OK : B_BAD_DATA);
    BMessage outer(kQKLV);
    outer.AddMessage("m", &deep);
    deep = outer;
  }
}

}  // namespace
