// Messages written by other machines: the platform's form in big-endian
// order and BeOS R5's form in both orders, made here from the layout rules,
// read back to the same fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Message.h"
#include "hex_bytes.h"

namespace {

constexpr uint32 kQKLV = 0x514B4C56;

// The platform's little-endian form is not listed because it is what the results are compared
// with.
enum class Form { kHaikuBig, kR5Little, kR5Big, kR5LittleMini, kR5BigMini };

// One field described apart from any form. Items hold the bare value; length words, padding and
// byte order are added by HaikuForm and R5Form.
struct FieldSpec {
  std::string name;
  type_code type;
  bool fixedSize;
  size_t swapUnit;  // bytes per number in an item, 0 for plain bytes
  std::vector<std::string> items;  // little-endian
};

// Collects bytes in one fixed order, whatever the host's order is. Out() hands back the buffer
// itself, which lets R5Form patch the checksum in afterwards.
class Writer {
 public:
  explicit Writer(bool big) : m_Big(big) {}
  void U8(uint8 value) { m_Bytes += char(value); }
  void U16(uint16 value) { Number(value, 2); }
  void U32(uint32 value) { Number(value, 4); }
  void Bytes(const std::string& bytes) { m_Bytes += bytes; }
  // An item in the writer's order, number by number.
  void Item(const std::string& item, size_t unit) {
    std::string copy = item;
    // Each number is reversed on its own, not the item as a whole: the point 1.0, 2.0 with unit 4
    // goes from 00 00 80 3f 00 00 00 40 to 3f 80 00 00 40 00 00 00. Units 0 and 1 leave the bytes
    // alone.
    if (m_Big && unit > 1) {
      for (size_t at = 0; at + unit <= copy.size(); at += unit)
        std::reverse(copy.begin() + ptrdiff_t(at), copy.begin() + ptrdiff_t(at + unit));
    }
    m_Bytes += copy;
  }
  std::string& Out() { return m_Bytes; }

 private:
  void Number(uint64 value, int size) {
    for (int i = 0; i < size; i++) {
      // For four bytes the shifts are 24, 16, 8, 0 in big-endian order and 0, 8, 16, 24 in
      // little-endian order.
      int shift = m_Big ? 8 * (size - 1 - i) : 8 * i;
      m_Bytes += char((value >> shift) & 0xff);
    }
  }
  bool m_Big;
  std::string m_Bytes;
};

// The platform's form; the hash table is left empty, as readers rebuild it.
std::string HaikuForm(uint32 what, const std::vector<FieldSpec>& fields, bool big) {
  // Field headers and data grow side by side, because each header records where its field starts
  // in the data and how long it is.
  Writer data(big);
  Writer headers(big);
  for (const FieldSpec& field : fields) {
    size_t start = data.Out().size();
    data.Bytes(field.name + '\0');
    for (const std::string& item : field.items) {
      // Fixed-size items need no length word: the reader can divide the data size by the item
      // count.
      if (!field.fixedSize)
        data.U32(uint32(item.size()));
      data.Item(item, field.swapUnit);
    }
    headers.U16(field.fixedSize ? 3 : 1);
    headers.U16(uint16(field.name.size() + 1));
    headers.U32(field.type);
    headers.U32(uint32(field.items.size()));
    // Counts the values only, without the name and its NUL. For the worked example that is 37 - 31
    // - 1 = 5.
    headers.U32(uint32(data.Out().size() - start - field.name.size() - 1));
    headers.U32(uint32(start));
    // No next field in the bucket, which fits the empty hash table written below.
    headers.U32(0xffffffff);
  }
  Writer out(big);
  // Comes out as 48 4d 46 31 in little-endian order and as 31 46 4d 48 in big-endian order, so the
  // first four bytes show the order of the rest.
  out.U32(0x31464D48);
  out.U32(what);
  out.U32(1);
  for (int i = 0; i < 6; i++)
    out.U32(0xffffffff);
  out.U32(uint32(data.Out().size()));
  out.U32(uint32(fields.size()));
  out.U32(5);
  for (int i = 0; i < 5; i++)
    out.U32(0xffffffff);
  return out.Out() + headers.Out() + data.Out();
}

// Covers the header from offset 8 on, past the magic number and the checksum itself. Words are
// read as big-endian whatever the message's order, and the sum wraps at 32 bits. For the 64-byte
// worked example it is 0x40000000 + 0x564C4B51 + 1 = 0x964C4B52, written little-endian as 52 4b 4c
// 96.
uint32 R5Checksum(const std::string& header) {
  uint32 sum = 0;
  size_t at = 8;
  for (; at + 4 <= header.size(); at += 4)
    sum += uint32(uint8(header[at])) << 24 | uint32(uint8(header[at + 1])) << 16 |
           uint32(uint8(header[at + 2])) << 8 | uint32(uint8(header[at + 3]));
  // The one to three bytes left over form a right-aligned number. Both header lengths made here,
  // 17 and 37, leave just the flags byte or the last byte of the reply part.
  uint32 rest = 0;
  for (; at < header.size(); at++)
    rest = rest << 8 | uint8(header[at]);
  return sum + rest;
}

// BeOS R5's form. The mini form is used field by field where it fits, as
// BeOS did; the big-endian ones carry a target and reply part.
std::string R5Form(uint32 what, const std::vector<FieldSpec>& fields, bool big, bool mini) {
  // Built before the header, which has to state the total size.
  Writer body(big);
  for (const FieldSpec& field : fields) {
    Writer data(big);
    for (const std::string& item : field.items) {
      if (field.fixedSize) {
        data.Item(item, field.swapUnit);
        continue;
      }
      data.U32(uint32(item.size()));
      data.Item(item, field.swapUnit);
      // Pads each item, the last one too, to a multiple of 8 counted from the start of the field's
      // data. An empty string takes 4 + 1 bytes and gets 3 more. The field length below includes
      // this padding.
      while ((data.Out().size() % 8) != 0)
        data.U8(0xAA);  // padding is not reliably zero
    }
    const size_t count = field.items.size();
    const size_t length = data.Out().size();
    // Both numbers must fit in one byte. The outer "name" field takes 16 + 8 + 312 = 336 bytes
    // because of its long text, so it is written in full even in the mini forms.
    const bool fieldMini = mini && count <= 255 && length <= 255;
    // The 0x01 bit is set for each field, which sets it apart from the zero byte that ends the
    // list. A mini field with one variable-size item gets 0x0b.
    body.U8(uint8(0x01 | (fieldMini ? 0x02 : 0) | (field.fixedSize ? 0x04 : 0) |
                  (count == 1 ? 0x08 : 0)));
    body.U32(field.type);
    // A single item has no count at all; the 0x08 bit stands in for it.
    if (count != 1) {
      if (fieldMini)
        body.U8(uint8(count));
      else
        body.U32(uint32(count));
    }
    if (fieldMini)
      body.U8(uint8(length));
    else
      body.U32(uint32(length));
    // The length is one byte and no NUL follows the name, unlike in the platform's form.
    body.U8(uint8(field.name.size()));
    body.Bytes(field.name);
    body.Bytes(data.Out());
  }
  body.U8(0);

  Writer header(big);
  header.U32(0x464F4231);
  header.U32(0);  // checksum, below
  // The target, three reply words and four single bytes written below make 20.
  const size_t extra = big ? 20 : 0;
  // The 17 bytes are four words and the flags byte. The worked example gives 17 + 46 + 1 = 64 in
  // mini form.
  header.U32(uint32(17 + extra + body.Out().size()));
  header.U32(what);
  header.U8(big ? 0x07 : 0x01);
  if (big) {
    header.U32(7);  // target
    header.U32(1);  // reply port, token, team
    header.U32(2);
    header.U32(3);
    header.Bytes(std::string("\0\1\0\0", 4));
  }
  Writer checksum(big);
  checksum.U32(R5Checksum(header.Out()));
  // Replaces four bytes with four, so the offsets after it stay put.
  header.Out().replace(4, 4, checksum.Out());
  return header.Out() + body.Out();
}

std::string Encode(Form form, uint32 what, const std::vector<FieldSpec>& fields) {
  switch (form) {
    case Form::kHaikuBig:
      return HaikuForm(what, fields, true);
    case Form::kR5Little:
      return R5Form(what, fields, false, false);
    case Form::kR5Big:
      return R5Form(what, fields, true, false);
    case Form::kR5LittleMini:
      return R5Form(what, fields, false, true);
    case Form::kR5BigMini:
      return R5Form(what, fields, true, true);
  }
  return "";
}

// Copies the host's own bytes, so the items are little-endian only on a little-endian host. All
// values given in one call end up in a single item.
template <typename T>
std::string Bytes(std::initializer_list<T> values) {
  std::string out;
  for (T value : values)
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
  return out;
}

// Keeps the terminating NUL, as string items are stored with it.
std::string Text(const char* text) {
  return std::string(text, strlen(text) + 1);
}

const std::string kLongText(300, 'x');

std::vector<FieldSpec> InnerFields() {
  return {{"name", B_STRING_TYPE, false, 0, {Text("inner")}},
          {"count", B_INT32_TYPE, true, 4, {Bytes<int32>({-7})}}};
}

// Has to match ExpectedMessage() in names, types, values and order, because the test compares
// flattened bytes. The form only affects "child", which is encoded the same way as its parent.
std::vector<FieldSpec> OuterFields(Form form) {
  return {
      {"name", B_STRING_TYPE, false, 0, {Text("Backup"), Text(""), Text(kLongText.c_str())}},
      {"count", B_INT32_TYPE, true, 4, {Bytes<int32>({1}), Bytes<int32>({-2})}},
      {"big", B_INT64_TYPE, true, 8, {Bytes<int64>({int64(1) << 40})}},
      {"ratio", B_DOUBLE_TYPE, true, 8, {Bytes<double>({0.5})}},
      {"short", B_INT16_TYPE, true, 2, {Bytes<int16>({-3})}},
      {"flag", B_BOOL_TYPE, true, 0, {std::string("\1", 1)}},
      {"where", B_POINT_TYPE, true, 4, {Bytes<float>({1.0f, 2.0f})}},
      {"six", B_DOUBLE_TYPE, true, 8,
       {Bytes<double>({1, 2, 3, 4, 5, 6})}},
      {"blob", B_RAW_TYPE, true, 0, {std::string("\1\2\3", 3)}},
      {"raw", B_RAW_TYPE, false, 0, {"a", "bcd"}},
      {"child", B_MESSAGE_TYPE, false, 0, {Encode(form, kQKLV, InnerFields())}},
  };
}

BMessage ExpectedMessage() {
  BMessage inner(kQKLV);
  inner.AddString("name", "inner");
  inner.AddInt32("count", -7);

  BMessage message(kQKLV);
  message.AddString("name", "Backup");
  message.AddString("name", "");
  message.AddString("name", kLongText);
  message.AddInt32("count", 1);
  message.AddInt32("count", -2);
  message.AddInt64("big", int64(1) << 40);
  message.AddDouble("ratio", 0.5);
  message.AddInt16("short", -3);
  message.AddBool("flag", true);
  const float where[] = {1.0f, 2.0f};
  message.AddData("where", B_POINT_TYPE, where, sizeof where);
  const double six[] = {1, 2, 3, 4, 5, 6};
  message.AddData("six", B_DOUBLE_TYPE, six, sizeof six);
  message.AddData("blob", B_RAW_TYPE, "\1\2\3", 3);
  message.AddData("raw", B_RAW_TYPE, "a", 1, false);
  message.AddData("raw", B_RAW_TYPE, "bcd", 3, false);
  message.AddMessage("child", &inner);
  return message;
}

// Uses EXPECT because ASSERT returns without a value and cannot be used in a function that returns
// one.
std::string Flattened(const BMessage& message) {
  std::string bytes;
  EXPECT_EQ(message.Flatten(&bytes), B_OK);
  return bytes;
}

TEST(MessageForeign, EveryFormReadsToTheSameFields) {
  const std::string expected = Flattened(ExpectedMessage());
  const struct {
    Form form;
    const char* label;
  } forms[] = {
      {Form::kHaikuBig, "platform form, big-endian"},
      {Form::kR5Little, "R5, little-endian"},
      {Form::kR5Big, "R5, big-endian"},
      {Form::kR5LittleMini, "R5 mini, little-endian"},
      {Form::kR5BigMini, "R5 mini, big-endian"},
  };
  for (const auto& entry : forms) {
    SCOPED_TRACE(entry.label);
    // The hash table in the platform form is empty here, so matching the expected bytes also
    // requires the reader to rebuild it and to convert the nested child.
    const std::string bytes = Encode(entry.form, kQKLV, OuterFields(entry.form));
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
    // Read back, it is written in the platform's own little-endian form.
    EXPECT_TRUE(Flattened(message) == expected);
    int32 count = 0;
    EXPECT_EQ(message.FindInt32("count", 1, &count), B_OK);
    EXPECT_EQ(count, -2);
    double ratio = 0;
    // The item is 48 bytes long where a double takes 8.
    EXPECT_EQ(message.FindDouble("six", &ratio), B_BAD_DATA);  // six doubles in one item
    BMessage child;
    ASSERT_EQ(message.FindMessage("child", &child), B_OK);
    EXPECT_EQ(child.GetInt32("count"), -7);
  }
}

// A message of another form inside one of the platform's form is found in
// the platform's form too, however deep it lies.
TEST(MessageForeign, AForeignMessageTwoLevelsDownIsFoundInThePlatformForm) {
  BMessage expectedChild(kQKLV);
  BMessage grandchild(kQKLV);
  grandchild.AddString("name", "inner");
  grandchild.AddInt32("count", -7);
  expectedChild.AddMessage("grandchild", &grandchild);
  for (Form form : {Form::kHaikuBig, Form::kR5Little, Form::kR5BigMini}) {
    SCOPED_TRACE(int(form));
    // Only the grandchild is foreign; both levels around it are little-endian platform form.
    const std::string child = HaikuForm(
        kQKLV, {{"grandchild", B_MESSAGE_TYPE, false, 0, {Encode(form, kQKLV, InnerFields())}}},
        false);
    const std::string bytes =
        HaikuForm(kQKLV, {{"child", B_MESSAGE_TYPE, false, 0, {child}}}, false);
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
    BMessage foundChild;
    ASSERT_EQ(message.FindMessage("child", &foundChild), B_OK);
    // Converting the grandchild can change its length, so the child's own sizes must be right
    // again as well.
    EXPECT_TRUE(Flattened(foundChild) == Flattened(expectedChild));
    BMessage foundGrandchild;
    ASSERT_EQ(foundChild.FindMessage("grandchild", &foundGrandchild), B_OK);
    EXPECT_EQ(foundGrandchild.GetInt32("count"), -7);
  }
}

// The worked example in R5's form: mini (64 bytes, as BeOS wrote it) and
// full (67 bytes, as the platform's R5 writer does), and the platform's own
// big-endian form.
TEST(MessageForeign, TheWorkedExampleInOtherForms) {
  const std::string mini = FromHex(
      "31 42 4f 46 52 4b 4c 96 40 00 00 00 56 4c 4b 51"
      "01 0b 52 54 53 43 08 1f 55 73 65 72 53 70 65 63"
      "69 66 69 65 64 54 65 6d 70 6f 72 61 72 79 44 69"
      "72 65 63 74 6f 72 79 01 00 00 00 00 00 00 00 00");
  const std::vector<FieldSpec> fields = {
      {"UserSpecifiedTemporaryDirectory", B_STRING_TYPE, false, 0, {Text("")}}};
  std::string full = R5Form(kQKLV, fields, false, false);
  ASSERT_EQ(full.size(), 67u);
  // Three bytes more than the mini form make the size word 0x43 instead of 0x40, and the
  // checksum's top byte rises from 96 to 99.
  EXPECT_EQ(full.substr(4, 4), FromHex("52 4b 4c 99"));
  std::string big = HaikuForm(kQKLV, fields, true);
  EXPECT_EQ(big.substr(0, 12), FromHex("31 46 4d 48 51 4b 4c 56 00 00 00 01"));

  BMessage expected(kQKLV);
  expected.AddString("UserSpecifiedTemporaryDirectory", "");
  for (const std::string& bytes : {mini, full, big}) {
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(Flattened(message), Flattened(expected));
  }
}

TEST(MessageForeign, AnR5ScriptingMessageResolvesFromItsLastSpecifier) {
  BMessage direct(B_DIRECT_SPECIFIER);
  direct.AddString("property", "Name");
  BMessage index(B_INDEX_SPECIFIER);
  index.AddString("property", "Command");
  index.AddInt32("index", 0);
  // Mini is requested, but the padded specifiers take 120 + 152 = 272 bytes, so the field is
  // written in full.
  std::string bytes = R5Form(B_GET_PROPERTY,
                             {{"specifiers", B_MESSAGE_TYPE, false, 0,
                               {Flattened(direct), Flattened(index)}}},
                             false, true);
  bytes[16] = char(bytes[16] | 0x08);  // the scripting flag
  BMessage message;
  ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
  EXPECT_TRUE(message.HasSpecifiers());
  const std::string flat = Flattened(message);
  // Offset 16 holds the zero-based index of the current specifier, here the second of two.
  EXPECT_EQ(flat.substr(16, 4), std::string("\1\0\0\0", 4));  // current specifier 1
}

}  // namespace
