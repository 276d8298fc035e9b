/*
 * Turns 32-bit codes into text for printing. A constant table pairs codes with names and is
 * searched from the top; a code without an entry is shown as quoted characters, or as a signed
 * decimal number when they do not print. Two further functions leave the table out and give the
 * four bytes as they are. The functions share only this constant table, so no call affects
 * another.
 */
#include "app/CodeNames.h"

#include <cstdio>

namespace {

struct CodeName {
  uint32 code;
  const char* name;
};

// Packs four characters with the first in the highest byte: Code("LONG") is 0x4C4F4E47. The array
// length 5 counts the closing zero, so a literal of another length does not compile. Going through
// uint8 keeps a negative char from spreading its sign over the other bytes.
constexpr uint32 Code(const char (&c)[5]) {
  return (uint32(uint8(c[0])) << 24) | (uint32(uint8(c[1])) << 16) | (uint32(uint8(c[2])) << 8) |
         uint32(uint8(c[3]));
}

// In hey's order, so that of two constants sharing a code the first wins
// (B_MIME_TYPE before B_MIME_DATA).
const CodeName kNames[] = {
    {Code("ANYT"), "B_ANY_TYPE"},
    {Code("TEXT"), "B_ASCII_TYPE"},
    {Code("BOOL"), "B_BOOL_TYPE"},
    {Code("CHAR"), "B_CHAR_TYPE"},
    {Code("CLRB"), "B_COLOR_8_BIT_TYPE"},
    {Code("DBLE"), "B_DOUBLE_TYPE"},
    {Code("FLOT"), "B_FLOAT_TYPE"},
    {Code("GRYB"), "B_GRAYSCALE_8_BIT_TYPE"},
    {Code("LLNG"), "B_INT64_TYPE"},
    {Code("LONG"), "B_INT32_TYPE"},
    {Code("SHRT"), "B_INT16_TYPE"},
    {Code("BYTE"), "B_INT8_TYPE"},
    {Code("MSGG"), "B_MESSAGE_TYPE"},
    {Code("MSNG"), "B_MESSENGER_TYPE"},
    {Code("MIME"), "B_MIME_TYPE"},
    {Code("MNOB"), "B_MONOCHROME_1_BIT_TYPE"},
    {Code("OPTR"), "B_OBJECT_TYPE"},
    {Code("OFFT"), "B_OFF_T_TYPE"},
    {Code("PATN"), "B_PATTERN_TYPE"},
    {Code("PNTR"), "B_POINTER_TYPE"},
    {Code("BPNT"), "B_POINT_TYPE"},
    {Code("RAWT"), "B_RAW_TYPE"},
    {Code("RECT"), "B_RECT_TYPE"},
    {Code("RREF"), "B_REF_TYPE"},
    {Code("RGBB"), "B_RGB_32_BIT_TYPE"},
    {Code("RGBC"), "B_RGB_COLOR_TYPE"},
    {Code("SIZT"), "B_SIZE_T_TYPE"},
    {Code("SSZT"), "B_SSIZE_T_TYPE"},
    {Code("CSTR"), "B_STRING_TYPE"},
    {Code("TIME"), "B_TIME_TYPE"},
    {Code("ULLG"), "B_UINT64_TYPE"},
    {Code("ULNG"), "B_UINT32_TYPE"},
    {Code("USHT"), "B_UINT16_TYPE"},
    {Code("UBYT"), "B_UINT8_TYPE"},
    {Code("SCTD"), "B_PROPERTY_INFO_TYPE"},
    {Code("_ABR"), "B_ABOUT_REQUESTED"},
    {Code("_ACT"), "B_WINDOW_ACTIVATED"},
    {Code("_ARG"), "B_ARGV_RECEIVED"},
    {Code("_QRQ"), "B_QUIT_REQUESTED"},
    {Code("_CNC"), "B_CANCEL"},
    {Code("_KYD"), "B_KEY_DOWN"},
    {Code("_KYU"), "B_KEY_UP"},
    {Code("_WMN"), "B_MINIMIZE"},
    {Code("_MDN"), "B_MOUSE_DOWN"},
    {Code("_MMV"), "B_MOUSE_MOVED"},
    {Code("_MEX"), "B_MOUSE_ENTER_EXIT"},
    {Code("_MUP"), "B_MOUSE_UP"},
    {Code("_PUL"), "B_PULSE"},
    {Code("_RTR"), "B_READY_TO_RUN"},
    {Code("_RRC"), "B_REFS_RECEIVED"},
    {Code("_SCH"), "B_SCREEN_CHANGED"},
    {Code("_VCH"), "B_VALUE_CHANGED"},
    {Code("_VMV"), "B_VIEW_MOVED"},
    {Code("_VRS"), "B_VIEW_RESIZED"},
    {Code("_WMV"), "B_WINDOW_MOVED"},
    {Code("_WRS"), "B_WINDOW_RESIZED"},
    {Code("_WCG"), "B_WORKSPACES_CHANGED"},
    {Code("_WAC"), "B_WORKSPACE_ACTIVATED"},
    {Code("_WZM"), "B_ZOOM"},
    {Code("_AMN"), "_APP_MENU_"},
    {Code("_BRM"), "_BROWSER_MENUS_"},
    {Code("_MEV"), "_MENU_EVENT_"},
    {Code("_QIT"), "_QUIT_"},
    {Code("_NVL"), "_VOLUME_MOUNTED_"},
    {Code("_VRM"), "_VOLUME_UNMOUNTED_"},
    {Code("_MDP"), "_MESSAGE_DROPPED_"},
    {Code("_MND"), "_MENUS_DONE_"},
    {Code("_SDH"), "_SHOW_DRAG_HANDLES_"},
    {Code("PSET"), "B_SET_PROPERTY"},
    {Code("PGET"), "B_GET_PROPERTY"},
    {Code("PCRT"), "B_CREATE_PROPERTY"},
    {Code("PDEL"), "B_DELETE_PROPERTY"},
    {Code("PCNT"), "B_COUNT_PROPERTIES"},
    {Code("PEXE"), "B_EXECUTE_PROPERTY"},
    {Code("SUIT"), "B_GET_SUPPORTED_SUITES"},
    {Code("CCUT"), "B_CUT"},
    {Code("COPY"), "B_COPY"},
    {Code("PSTE"), "B_PASTE"},
    {Code("SALL"), "B_SELECT_ALL"},
    {Code("SAVE"), "B_SAVE_REQUESTED"},
    {Code("MNOT"), "B_MESSAGE_NOT_UNDERSTOOD"},
    {Code("NONE"), "B_NO_REPLY"},
    {Code("RPLY"), "B_REPLY"},
    {Code("DATA"), "B_SIMPLE_DATA"},
    {Code("ARCV"), "B_ARCHIVED_OBJECT"},
    {Code("SBUP"), "B_UPDATE_STATUS_BAR"},
    {Code("SBRS"), "B_RESET_STATUS_BAR"},
    {Code("NDMN"), "B_NODE_MONITOR"},
    {Code("QUPD"), "B_QUERY_UPDATE"},
    {0x80002008u, "B_BAD_SCRIPT_SYNTAX"},
    {0, "B_NO_SPECIFIER"},
    {1, "B_DIRECT_SPECIFIER"},
    {2, "B_INDEX_SPECIFIER"},
    {3, "B_REVERSE_INDEX_SPECIFIER"},
    {4, "B_RANGE_SPECIFIER"},
    {5, "B_REVERSE_RANGE_SPECIFIER"},
    {6, "B_NAME_SPECIFIER"},
    {0xFFFFFFFFu, "B_ERROR"},
};

}  // namespace

// The first match wins, so moving table entries can change what is printed. The result points to a
// string literal and need not be freed.
const char* code_constant_name(uint32 code) {
  for (const CodeName& entry : kNames)
    if (entry.code == code) return entry.name;
  return nullptr;
}

// The table comes first, so small numbers turn into names as well: 2 gives B_INDEX_SPECIFIER, not
// 2L.
std::string code_display_name(uint32 code) {
  if (const char* name = code_constant_name(code)) return name;
  // The limit of 3 keeps the lowest byte in any case. 0x00414243 gives first = 1 and prints 'ABC';
  // a zero byte further in is not skipped, so 0x41004200 prints as 1090535936L.
  int first = 0;  // skip the leading zero bytes
  while (first < 3 && ((code >> (24 - 8 * first)) & 0xFF) == 0) ++first;
  std::string text = "'";
  for (int i = first; i < 4; ++i) {
    unsigned c = (code >> (24 - 8 * i)) & 0xFF;
    // One unprintable byte drops the characters gathered so far and shows the whole code as a
    // number. The cast makes codes with the top bit set negative: 0x80000001 prints as
    // -2147483647L.
    if (c < 32 || c > 127) return std::to_string(static_cast<int32>(code)) + "L";
    text += static_cast<char>(c);
  }
  return text + "'";
}

// Bytes are copied from highest to lowest without a test, so the string may hold zero bytes: code
// 1 gives three of them and then a byte of value 1. Use its size, not a C string's length.
std::string code_four_chars(uint32 code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

// Quotes codes that have a name too: 'PGET' here, where code_display_name gives B_GET_PROPERTY.
std::string code_quoted_four(uint32 code) { return "'" + code_four_chars(code) + "'"; }
