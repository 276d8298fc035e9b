/*
 * Checks the exact text that message_to_json produces for a BMessage. A table pairs a function
 * that adds fields with the JSON expected for them, and a second test covers the what code and the
 * order of fields. Comparing whole strings means that spacing, key order and escaping count too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/MessageJson.h"

namespace {

// Supplies the part shared by the table's cases; "RPLY" is B_REPLY, the code each message there is
// built with.
std::string Fields(const std::string& inside) { return "{\"what\":\"RPLY\",\"fields\":{" + inside + "}}"; }

TEST(MessageJson, EachKindOfValue) {
  const float point[] = {1.5f, -2.0f};
  // Not NUL-terminated, so its size must be passed along. The cases take the first 1 to 4 bytes,
  // which covers base64 with two, one and no padding signs: 00 gives AA==, 00 ff gives AP8= and 00
  // ff 61 gives AP9h.
  const char raw[] = {'\0', '\xff', 'a', 'b'};
  BMessage inner(0x514B4C56);  // 'QKLV'
  inner.AddString("name", "x");
  // In the invalid UTF-8 case each bad byte becomes its own U+FFFD: one for ff, three for the
  // surrogate ed a0 80 and two for the cut-off e2 82. Lambdas that capture by reference rely on
  // the locals above, which outlive the loop.
  const struct {
    const char* label;
    std::function<void(BMessage*)> add;
    const char* json;
  } cases[] = {
      {"string", [](BMessage* m) { m->AddString("s", "Backup"); },
       "\"s\":{\"type\":\"B_STRING_TYPE\",\"values\":[\"Backup\"]}"},
      {"escapes", [](BMessage* m) { m->AddString("s", "a\"b\\c\nd\te\x01"); },
       "\"s\":{\"type\":\"B_STRING_TYPE\",\"values\":[\"a\\\"b\\\\c\\nd\\te\\u0001\"]}"},
      {"invalid UTF-8 replaced, valid kept",
       [](BMessage* m) { m->AddString("s", "\xc3\xa9-\xff-\xed\xa0\x80-\xe2\x82"); },
       "\"s\":{\"type\":\"B_STRING_TYPE\",\"values\":[\"\xc3\xa9-\xef\xbf\xbd-\xef\xbf\xbd\xef\xbf\xbd"
       "\xef\xbf\xbd-\xef\xbf\xbd\xef\xbf\xbd\"]}"},
      {"several values of one field",
       [](BMessage* m) {
         m->AddInt32("n", -1);
         m->AddInt32("n", 7);
       },
       "\"n\":{\"type\":\"B_INT32_TYPE\",\"values\":[-1,7]}"},
      {"int64 beyond 32 bits", [](BMessage* m) { m->AddInt64("t", 1700000000123LL); },
       "\"t\":{\"type\":\"B_INT64_TYPE\",\"values\":[1700000000123]}"},
      {"uint64 top bit", [](BMessage* m) { m->AddUInt64("u", ~uint64(0)); },
       "\"u\":{\"type\":\"B_UINT64_TYPE\",\"values\":[18446744073709551615]}"},
      {"bool", [](BMessage* m) { m->AddBool("b", true); },
       "\"b\":{\"type\":\"B_BOOL_TYPE\",\"values\":[true]}"},
      {"double, and a NaN as null",
       [](BMessage* m) {
         m->AddDouble("d", 0.5);
         // JSON has no NaN, and null keeps the place of the value in the array.
         m->AddDouble("d", std::nan(""));
       },
       "\"d\":{\"type\":\"B_DOUBLE_TYPE\",\"values\":[0.5,null]}"},
      {"point", [&](BMessage* m) { m->AddData("p", B_POINT_TYPE, point, sizeof point); },
       "\"p\":{\"type\":\"B_POINT_TYPE\",\"values\":[[1.5,-2]]}"},
      {"raw data as base64", [&](BMessage* m) { m->AddData("r", B_RAW_TYPE, raw, sizeof raw); },
       "\"r\":{\"type\":\"B_RAW_TYPE\",\"values\":[\"AP9hYg==\"]}"},
      {"an int32 of the wrong size as base64",
       [&](BMessage* m) { m->AddData("w", B_INT32_TYPE, raw, 3, false); },
       "\"w\":{\"type\":\"B_INT32_TYPE\",\"values\":[\"AP9h\"]}"},
      {"unnamed printable type", [&](BMessage* m) { m->AddData("c", 0x61626364, raw, 1); },
       "\"c\":{\"type\":\"abcd\",\"values\":[\"AA==\"]}"},
      {"unnamed unprintable type", [&](BMessage* m) { m->AddData("c", 7, raw, 2); },
       "\"c\":{\"type\":7,\"values\":[\"AP8=\"]}"},
      {"nested message", [&](BMessage* m) { m->AddMessage("m", &inner); },
       "\"m\":{\"type\":\"B_MESSAGE_TYPE\",\"values\":[{\"what\":\"QKLV\",\"fields\":{\"name\":"
       "{\"type\":\"B_STRING_TYPE\",\"values\":[\"x\"]}}}]}"},
      {"field name escaped", [](BMessage* m) { m->AddBool("a\"b", false); },
       "\"a\\\"b\":{\"type\":\"B_BOOL_TYPE\",\"values\":[false]}"},
  };
  for (const auto& c : cases) {
    // A new message for each case keeps fields of earlier cases out of the result.
    BMessage message(B_REPLY);
    c.add(&message);
    EXPECT_EQ(message_to_json(message), Fields(c.json)) << c.label;
  }
}

TEST(MessageJson, WhatCodeAndFieldOrder) {
  // 7 is not printable as four characters, so the code appears as a number, as with the
  // unprintable type above.
  BMessage empty(7);
  EXPECT_EQ(message_to_json(empty), "{\"what\":7,\"fields\":{}}");
  BMessage reply(B_REPLY);
  reply.AddInt32("error", -1);
  reply.AddString("message", "no");
  EXPECT_EQ(message_to_json(reply),
            Fields("\"error\":{\"type\":\"B_INT32_TYPE\",\"values\":[-1]},"
                   "\"message\":{\"type\":\"B_STRING_TYPE\",\"values\":[\"no\"]}"));
}

}  // namespace
