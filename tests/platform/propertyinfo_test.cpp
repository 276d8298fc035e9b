// BPropertyInfo: matching, the exact flat bytes, safe reading and the text
// hey prints.
#include <gtest/gtest.h>

#include <string>

#include "app/PropertyInfo.h"
#include "hex_bytes.h"

namespace {

// The table every handler publishes, and its flat form.
const property_info kHandlerTable[] = {
    {"Suites", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {},
     {{{{"suites", B_STRING_TYPE}}}, {{{"messages", B_PROPERTY_INFO_TYPE}}}}, {}},
    {"Messenger", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_MESSENGER_TYPE}, {}, {}},
    {"InternalName", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 0, {B_STRING_TYPE}, {}, {}},
    {},
};

// Written out as fixed bytes so that a change of layout shows up even if Flatten and Unflatten
// change together and still agree with each other. RefusesDamagedTables also starts from it,
// altering byte 0, the byte order, and byte 1, where the row count begins.
const char* const kHandlerTableHex =
    "00 03 00 00 00 01 00 00 00 53 75 69 74 65 73 00"
    "00 00 00 00 00 54 45 47 50 00 00 00 00 01 00 00"
    "00 00 00 00 00 4d 65 73 73 65 6e 67 65 72 00 00"
    "00 00 00 00 54 45 47 50 00 00 00 00 01 00 00 00"
    "00 00 00 00 49 6e 74 65 72 6e 61 6c 4e 61 6d 65"
    "00 00 00 00 00 00 54 45 47 50 00 00 00 00 01 00"
    "00 00 00 00 00 00 00 00 00 00 73 75 69 74 65 73"
    "00 52 54 53 43 00 00 00 00 6d 65 73 73 61 67 65"
    "73 00 44 54 43 53 00 00 00 00 00 00 00 00 47 4e"
    "53 4d 00 00 00 00 00 00 00 00 52 54 53 43 00 00"
    "00 00 00 00 00 00";

// Each use also checks that FlattenedSize() foretells the real length, which a caller may rely on
// to size a buffer.
std::string Flat(const BPropertyInfo& info) {
  std::string flat;
  EXPECT_EQ(info.Flatten(&flat), B_OK);
  EXPECT_EQ(static_cast<ssize_t>(flat.size()), info.FlattenedSize());
  return flat;
}

TEST(PropertyInfo, FlattensExactlyAsThePlatform) {
  EXPECT_EQ(Flat(BPropertyInfo(kHandlerTable)), FromHex(kHandlerTableHex));
  // A table holding just the end row counts as zero rows and gives the same nine bytes as a null
  // table. An empty value table is different from none: it is announced in the header and adds two
  // bytes, eleven in all.
  const property_info none[] = {{}};
  const value_info noValues[] = {{}};
  EXPECT_EQ(Flat(BPropertyInfo(none)), FromHex("00 00 00 00 00 01 00 00 00"));
  EXPECT_EQ(Flat(BPropertyInfo(none, noValues)), FromHex("00 00 00 00 00 03 00 00 00 00 00"));
  EXPECT_EQ(Flat(BPropertyInfo(nullptr)), FromHex("00 00 00 00 00 01 00 00 00"));
}

TEST(PropertyInfo, ReadsBackWhatItWrites) {
  const value_info values[] = {{"back", 0x6261636b, B_COMMAND_KIND, "Goes back.", 3, {}}, {}};
  BPropertyInfo original(kHandlerTable, values);
  std::string flat = Flat(original);
  // Starts without a table, so what is checked below can come from the flat bytes alone.
  BPropertyInfo copy;
  ASSERT_EQ(copy.Unflatten(B_PROPERTY_INFO_TYPE, flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
  EXPECT_EQ(copy.CountProperties(), 3);
  EXPECT_STREQ(copy.Properties()[2].name, "InternalName");
  EXPECT_STREQ(copy.Properties()[0].usage, "");  // an absent usage reads back empty
  EXPECT_STREQ(copy.Properties()[0].ctypes[1].pairs[0].name, "messages");
  ASSERT_EQ(copy.CountValues(), 1);
  EXPECT_EQ(copy.Values()[0].value, 0x6261636bu);
  EXPECT_STREQ(copy.Values()[0].usage, "Goes back.");
  // The usage that was null is now an empty string, yet both flatten alike, so the second flat
  // form must equal the first byte for byte.
  EXPECT_EQ(Flat(copy), flat);
}

TEST(PropertyInfo, ReadsBigEndianTables) {
  BPropertyInfo empty;
  // The leading 1 marks numbers stored with the high byte first. These eleven bytes are the
  // big-endian twin of the empty table with an empty value list in FlattensExactlyAsThePlatform.
  std::string smallest = FromHex("01 00 00 00 00 00 00 00 03 00 00");
  ASSERT_EQ(empty.Unflatten(B_PROPERTY_INFO_TYPE, smallest.data(), 11), B_OK);
  EXPECT_EQ(empty.CountProperties(), 0);
  // A value section was announced, so Values() is not null even though it has no rows.
  EXPECT_NE(empty.Values(), nullptr);

  // One row "A": extra 7, get, direct, a string.
  std::string row = FromHex(
      "01 00 00 00 01 00 00 00 01 41 00 00 00 00 00 07 50 47 45 54 00 00 00 00"
      "00 00 00 01 00 00 00 00 43 53 54 52 00 00 00 00 00 00 00 00");
  BPropertyInfo info;
  ASSERT_EQ(info.Unflatten(B_PROPERTY_INFO_TYPE, row.data(), static_cast<ssize_t>(row.size())), B_OK);
  ASSERT_EQ(info.CountProperties(), 1);
  // Stored as 00 00 00 07. Without the byte swap a little-endian reader would get 0x07000000.
  EXPECT_EQ(info.Properties()[0].extra_data, 7u);
  EXPECT_EQ(info.Properties()[0].commands[0], static_cast<uint32>(B_GET_PROPERTY));
  EXPECT_EQ(info.Properties()[0].types[0], static_cast<uint32>(B_STRING_TYPE));
}

TEST(PropertyInfo, RefusesDamagedTables) {
  std::string good = FromHex(kHandlerTableHex);
  // One object takes all the refused tables in turn, so a failed Unflatten must leave it fit for
  // another call.
  BPropertyInfo info;
  // Cuts the good table at each length from 0 to 165, so the data ends once inside each field.
  // Here it is enough that the call fails; the cases below also fix the error code.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_NE(info.Unflatten(B_PROPERTY_INFO_TYPE, good.data(), static_cast<ssize_t>(size)), B_OK) << size;

  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string badOrder = good;
  // The order byte may be 0 for little-endian or 1 for big-endian; 2 means neither.
  badOrder[0] = 2;
  std::string tooMany = good;
  // This is the low byte of the little-endian row count, which turns 3 into 64.
  tooMany[1] = 0x40;  // 64 rows cannot fit in 166 bytes
  // The count bytes ff ff ff ff read as -1 in a signed 32-bit number. Taken as unsigned, they
  // would announce over four billion rows.
  std::string negative = FromHex("00 ff ff ff ff 01 00 00 00");
  // A row whose command list has eleven entries.
  std::string longList = FromHex("00 01 00 00 00 01 00 00 00 41 00 00 00 00 00 00");
  // Repeats the bytes of B_GET_PROPERTY, so each entry is valid by itself and it is their number
  // that makes the list too long.
  for (int i = 0; i < 11; ++i) longList += FromHex("54 45 47 50");
  longList += FromHex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  // The name ABC runs to the last byte with no NUL, so the search for its end has to stop where
  // the data stops.
  std::string unterminated = FromHex("00 01 00 00 00 01 00 00 00 41 42 43");
  // 65535 values announced and none there: refused before anything is made for them.
  std::string values = FromHex("00 00 00 00 00 03 00 00 00 ff ff 00 00 00 00 00 00 00 00 41 00 00");
  const Case cases[] = {{"byte order 2", badOrder}, {"row count too big", tooMany},
                        {"negative row count", negative}, {"eleven commands", longList},
                        {"name without its end", unterminated}, {"value count too big", values}};
  for (const Case& c : cases)
    EXPECT_EQ(info.Unflatten(B_PROPERTY_INFO_TYPE, c.bytes.data(), static_cast<ssize_t>(c.bytes.size())),
              B_BAD_DATA)
        << c.label;
  // The bytes are good and the type code is wrong, which has its own error, B_BAD_TYPE, apart from
  // B_BAD_DATA for damaged content.
  EXPECT_EQ(info.Unflatten(B_STRING_TYPE, good.data(), static_cast<ssize_t>(good.size())), B_BAD_TYPE);
}

TEST(PropertyInfo, FindMatchRules) {
  // The rows carry different extra_data, 10 to 13, so the number handed back tells which row was
  // matched. "Item" appears twice on purpose: counting with a direct specifier is not covered by
  // the first row's specifier list and has to go on to the second.
  const property_info table[] = {
      {"Item", {}, {B_INDEX_SPECIFIER, B_NAME_SPECIFIER}, nullptr, 10, {}, {}, {}},
      {"Item", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, nullptr, 11, {}, {}, {}},
      {"Title", {B_GET_PROPERTY, B_SET_PROPERTY}, {}, nullptr, 12, {}, {}, {}},
      {"Late", {0, B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, nullptr, 13, {}, {}, {}},
      {},
  };
  // One call of FindMatch: the command, the specifier's index, its kind and the property name. The
  // last field is the expected table row, or -1 for no match.
  struct Case {
    uint32 what;
    int32 index;
    int32 form;
    const char* property;
    int32 row;
  };
  const Case cases[] = {
      {B_GET_PROPERTY, 1, B_NAME_SPECIFIER, "Item", 0},     // sub-object at any level
      {B_COUNT_PROPERTIES, 0, B_DIRECT_SPECIFIER, "Item", 1},
      {B_COUNT_PROPERTIES, 1, B_DIRECT_SPECIFIER, "Item", -1},  // commands count at index 0 only
      {B_SET_PROPERTY, 0, B_RANGE_SPECIFIER, "Title", 2},  // empty specifier list: any kind
      {B_EXECUTE_PROPERTY, 0, B_DIRECT_SPECIFIER, "Title", -1},
      {B_GET_PROPERTY, 0, B_DIRECT_SPECIFIER, "title", -1},  // names are case-sensitive
      {B_DELETE_PROPERTY, 3, B_DIRECT_SPECIFIER, "Late", 3},  // a leading 0 makes a wildcard
      {B_GET_PROPERTY, 0, B_DIRECT_SPECIFIER, "Nothing", -1},
  };
  BPropertyInfo info(table);
  for (const Case& c : cases) {
    BMessage message(c.what);
    uint32 extra = 0;
    // The specifier message is passed as null, so the match has to rest on the kind given in form.
    EXPECT_EQ(info.FindMatch(&message, c.index, nullptr, c.form, c.property, &extra), c.row)
        << c.property << " " << c.index;
    // The extra value is compared just for a match; what it holds after -1 is left open.
    if (c.row >= 0) {
      EXPECT_EQ(extra, table[c.row].extra_data);
    }
  }
}

TEST(PropertyInfo, PrintsAsHey) {
  // Names are right-aligned to 16 columns, so "Suites" gets ten spaces in front. A row with
  // compound types prints them as (name type) pairs, a plain type is followed by a space, and the
  // usage line appears even when the usage is null.
  const char* expected =
      "        property   commands                            specifiers              types\n"
      "---------------------------------------------------------------------------------------------------\n"
      "          Suites   B_GET_PROPERTY                      DIRECT                  (suites CSTR)(messages SCTD)\n"
      "                   Usage: \n"
      "       Messenger   B_GET_PROPERTY                      DIRECT                  MSNG \n"
      "                   Usage: \n"
      "    InternalName   B_GET_PROPERTY                      DIRECT                  CSTR \n"
      "                   Usage: \n";
  EXPECT_EQ(BPropertyInfo(kHandlerTable).ToString(), expected);

  // Unusual input for each column: a name of 21 letters, a command without a constant name, which
  // prints as 'ABCD', and the specifier kind 9, which prints as <NONE>.
  const property_info odd[] = {
      {"AVeryLongPropertyName", {0x41424344, B_COUNT_PROPERTIES, B_EXECUTE_PROPERTY,
                                 B_GET_SUPPORTED_SUITES}, {9}, "Help.", 0, {}, {}, {}},
      {},
  };
  const value_info values[] = {{"back", 0x6261636b, B_COMMAND_KIND, nullptr, 0, {}}, {}};
  // Columns already past their width get two spaces.
  EXPECT_EQ(BPropertyInfo(odd, values).ToString().substr(185),
            "AVeryLongPropertyName   'ABCD' B_COUNT_PROPERTIES B_EXECUTE_PROPERTY B_GET_SUPPORTED_SUITES   "
            "<NONE>   \n"
            "                   Usage: Help.\n"
            "\n"
            "            name   value                               kind\n"
            "--------------------------------------------------------------------------------\n"
            "            back   0x6261636b ('back')                 COMMAND         \n");
}

}  // namespace
