/*
 * Pins the exact text BMessage::ToString gives, in the layout hey prints. A first line shows the
 * what code, then each value gets a line indented by three spaces, and the fields of a nested
 * message sit four spaces deeper. The tests fill a message, call ToString and compare the whole
 * string, so a changed space or digit fails. For property tables they flatten a BPropertyInfo, add
 * the bytes as data and look for that table's own text in the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Message.h"
#include "app/PropertyInfo.h"

namespace {

// The four bytes are the letters Q, K, L and V. The code has no constant name to print, so it
// shows as 'QKLV', both as a what code and as a field type.
constexpr uint32 kQKLV = 0x514B4C56;

TEST(MessageText, RepliesAsHeyPrintsThem) {
  BMessage named(B_REPLY);
  named.AddString("result", "Backup");
  EXPECT_EQ(named.ToString(),
            "BMessage(B_REPLY):\n"
            "   \"result\" (B_STRING_TYPE) : \"Backup\"\n");

  BMessage quit(B_REPLY);
  quit.AddBool("result", true);
  quit.AddInt32("thread", 1234);
  // An int32 prints in decimal and then as eight hex digits: 1234 is 0x4d2, padded to 0x000004d2.
  EXPECT_EQ(quit.ToString(),
            "BMessage(B_REPLY):\n"
            "   \"result\" (B_BOOL_TYPE) : TRUE\n"
            "   \"thread\" (B_INT32_TYPE) : 1234 (0x000004d2)\n");

  BMessage inner(kQKLV);
  inner.AddString("name", "x");
  BMessage nested(B_REPLY);
  nested.AddMessage("result", &inner);
  EXPECT_EQ(nested.ToString(),
            "BMessage(B_REPLY):\n"
            "   \"result\" (B_MESSAGE_TYPE) : what='QKLV'\n"
            "       \"name\" (B_STRING_TYPE) : \"x\"\n");

  EXPECT_EQ(BMessage(B_QUIT_REQUESTED).ToString(), "BMessage(B_QUIT_REQUESTED):\n");
  EXPECT_EQ(BMessage(0).ToString(), "BMessage(B_NO_SPECIFIER):\n");
  // 7 has no constant name and is no printable character, so it prints as a decimal with an L. In
  // the next check the two leading zero bytes are dropped and 0x61, 0x62 give 'ab'.
  EXPECT_EQ(BMessage(7).ToString(), "BMessage(7L):\n");
  EXPECT_EQ(BMessage(0x00006162).ToString(), "BMessage('ab'):\n");
}

TEST(MessageText, ContentOfEachType) {
  // The point and the rectangle are stored as plain floats and print with one decimal, where a
  // single float field prints with three.
  const float point[] = {10.0f, 20.0f};
  const float rect[] = {0, 0, 300, 300};
  const unsigned char color[] = {1, 2, 3, 255};
  // Each row adds one field and gives the line expected for it. The hex form depends on the type:
  // int16 -1 is sign-extended to 0xFFFFFFFF, while uint16 7 is padded to 0x0007. A raw byte 0xab
  // shows as 0xFFAB, sign-extended to four digits. Data whose size does not fit its type, such as
  // a two-byte double, falls back to a list of bytes.
  const struct {
    const char* label;
    std::function<void(BMessage*)> add;
    const char* line;
  } cases[] = {
      {"int32 -1", [](BMessage* m) { m->AddInt32("v", -1); },
       "\"v\" (B_INT32_TYPE) : -1 (0xffffffff)"},
      {"uint32", [](BMessage* m) { m->AddUInt32("v", 42); },
       "\"v\" (B_UINT32_TYPE) : 42 (0x0000002a)"},
      {"int64", [](BMessage* m) { m->AddInt64("v", 42); }, "\"v\" (B_INT64_TYPE) : 42 (0x2a)"},
      {"int64 -1", [](BMessage* m) { m->AddInt64("v", -1); },
       "\"v\" (B_INT64_TYPE) : -1 (0xffffffffffffffff)"},
      {"uint64", [](BMessage* m) { m->AddUInt64("v", 255); },
       "\"v\" (B_UINT64_TYPE) : 255 (0xff)"},
      {"int16 -1", [](BMessage* m) { m->AddInt16("v", -1); },
       "\"v\" (B_INT16_TYPE) : -1 (0xFFFFFFFF)"},
      {"uint16", [](BMessage* m) { m->AddUInt16("v", 7); }, "\"v\" (B_UINT16_TYPE) : 7 (0x0007)"},
      {"int8", [](BMessage* m) { m->AddInt8("v", 65); }, "\"v\" (B_INT8_TYPE) : 65 (0x41)"},
      {"uint8", [](BMessage* m) { m->AddUInt8("v", 200); }, "\"v\" (B_UINT8_TYPE) : 200 (0xC8)"},
      {"bool", [](BMessage* m) { m->AddBool("v", false); }, "\"v\" (B_BOOL_TYPE) : FALSE"},
      {"float", [](BMessage* m) { m->AddFloat("v", 0.6f); }, "\"v\" (B_FLOAT_TYPE) : 0.600"},
      {"double", [](BMessage* m) { m->AddDouble("v", -2.5); }, "\"v\" (B_DOUBLE_TYPE) : -2.500"},
      {"empty string", [](BMessage* m) { m->AddString("v", ""); }, "\"v\" (B_STRING_TYPE) : \"\""},
      {"point", [&](BMessage* m) { m->AddData("v", B_POINT_TYPE, point, sizeof point); },
       "\"v\" (B_POINT_TYPE) : BPoint(10.0, 20.0)"},
      {"rect", [&](BMessage* m) { m->AddData("v", B_RECT_TYPE, rect, sizeof rect); },
       "\"v\" (B_RECT_TYPE) : BRect(0.0, 0.0, 300.0, 300.0)"},
      {"color", [&](BMessage* m) { m->AddData("v", B_RGB_COLOR_TYPE, color, 4); },
       "\"v\" (B_RGB_COLOR_TYPE) : Red=1  Green=2  Blue=3  Alpha=255"},
      {"raw", [](BMessage* m) { m->AddData("v", B_RAW_TYPE, "\x01\x02\xab", 3); },
       "\"v\" (B_RAW_TYPE) : 0x01, 0x02, 0xFFAB"},
      {"unknown type", [](BMessage* m) { m->AddData("v", kQKLV, "A", 1); },
       "\"v\" ('QKLV') : 0x41"},
      {"specifier kind as type", [](BMessage* m) { m->AddData("v", 1, "A", 1); },
       "\"v\" (B_DIRECT_SPECIFIER) : 0x41"},
      {"double of another size", [](BMessage* m) { m->AddData("v", B_DOUBLE_TYPE, "AB", 2); },
       "\"v\" (B_DOUBLE_TYPE) : 0x41, 0x42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh message for each row keeps the text to the heading and one field line.
    BMessage message(B_REPLY);
    c.add(&message);
    EXPECT_EQ(message.ToString(), std::string("BMessage(B_REPLY):\n   ") + c.line + "\n");
  }
}

TEST(MessageText, LongTextsAreCutAt512Characters) {
  BMessage message(B_REPLY);
  // Of the 600 characters 88 are dropped. The closing quote still follows and nothing marks the
  // cut.
  message.AddString("v", std::string(600, 'y'));
  EXPECT_EQ(message.ToString(),
            "BMessage(B_REPLY):\n   \"v\" (B_STRING_TYPE) : \"" + std::string(512, 'y') + "\"\n");
}

TEST(MessageText, SpecifiersPrintAsNestedMessages) {
  // Both specifiers share one field name, and each prints its own heading and nested fields, in
  // the order added.
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Name");
  request.AddSpecifier("Command", 0);
  EXPECT_EQ(request.ToString(),
            "BMessage(B_GET_PROPERTY):\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_DIRECT_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Name\"\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_INDEX_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Command\"\n"
            "       \"index\" (B_INT32_TYPE) : 0 (0x00000000)\n");
}

}  // namespace

namespace {

// A property table prints as hey's table, starting on the next line.
TEST(MessageText, PropertyTables) {
  // The empty row ends the table, because BPropertyInfo is given no row count.
  static const property_info kProperties[] = {
      {"Name", {B_GET_PROPERTY, 0}, {B_DIRECT_SPECIFIER, 0}, "the name", 0, {B_STRING_TYPE, 0},
       {}, {}},
      {},
  };
  BPropertyInfo info(kProperties);
  std::string flat;
  ASSERT_EQ(info.Flatten(&flat), B_OK);
  BMessage reply(B_REPLY);
  // The false says that items under this name may differ in size, which the four-byte "junk" added
  // next relies on.
  reply.AddData("messages", B_PROPERTY_INFO_TYPE, flat.data(), ssize_t(flat.size()), false);
  reply.AddData("messages", B_PROPERTY_INFO_TYPE, "junk", 4, false);
  // The table text already ends in a newline, so the extra one leaves an empty line before the
  // next field. The damaged second item becomes an error line and does not disturb the first.
  EXPECT_EQ(reply.ToString(),
            "BMessage(B_REPLY):\n"
            "   \"messages\" (B_PROPERTY_INFO_TYPE) : \n" + info.ToString() + "\n" +
            "   \"messages\" (B_PROPERTY_INFO_TYPE) : error when unflattening\n");
  // info.ToString() stands on both sides of the comparison above, so an empty table text would
  // pass there; this check rules that out.
  EXPECT_NE(info.ToString().find("Usage: the name"), std::string::npos);
}

}  // namespace

namespace {

// A table read from outside may carry any number as a value's kind.
TEST(MessageText, PropertyTableWithAnUnknownValueKind) {
  static const property_info kProperties[] = {
      {"Name", {B_GET_PROPERTY, 0}, {B_DIRECT_SPECIFIER, 0}, nullptr, 0, {}, {}, {}},
      {},
  };
  static const value_info kValues[] = {
      {"back", 0x6261636B, B_TYPE_CODE_KIND, nullptr, 0, {}},
      {},
  };
  std::string flat;
  ASSERT_EQ(BPropertyInfo(kProperties, kValues).Flatten(&flat), B_OK);
  // The kind, 1, and the value 0x6261636B as they lie in the little-endian flat form. Both are
  // searched together because 01 00 00 00 alone also occurs earlier, as the row count. The length
  // 8 is given because a C string would end at the first NUL.
  const std::string kindAndValue("\x01\x00\x00\x00\x6b\x63\x61\x62", 8);
  const size_t at = flat.find(kindAndValue);
  ASSERT_NE(at, std::string::npos);
  // Overwrites just the four kind bytes, which now read as 0x00050000. The value behind them is
  // unchanged, so 'back' must still print beside the unknown kind.
  flat.replace(at, 4, std::string("\x00\x00\x05\x00", 4));

  BMessage reply(B_REPLY);
  reply.AddData("messages", B_PROPERTY_INFO_TYPE, flat.data(), ssize_t(flat.size()), false);
  EXPECT_NE(reply.ToString().find("('back')"), std::string::npos);
  EXPECT_NE(reply.ToString().find("unknown"), std::string::npos);
}

}  // namespace
