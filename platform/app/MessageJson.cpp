/*
 * Turns a message into JSON text: message_to_json walks the fields by index and hands each item's
 * bytes to ValueJson, which picks a form by type code. An item that is itself a message goes back
 * through message_to_json and appears as an object in the values array. Numbers, points and
 * rectangles become plain JSON, and what fits no other form becomes a base64 string. Names and
 * text pass through json_string_literal, which first has valid_utf8 replace malformed bytes.
 * Nothing is kept between calls.
 */
#include "app/MessageJson.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/CodeNames.h"
#include "app/MessageFormat.h"

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return uint8(text[at + i]); };
  const size_t left = text.size() - at;
  const uint8 lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  uint8 low = 0x80, high = 0xBF;  // bounds of the second byte
  // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A second byte below 0xA0 here, or below 0x90 after 0xF0, would be an overlong form; above
    // 0x8F after 0xF4 it would pass U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so that a sequence cut off by the end of the text is refused
  // before its missing bytes are read.
  if (left < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; i++)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  return length;
}

// True only when all four bytes are printable ASCII, so a small number such as 1, whose upper
// bytes are zero, fails.
bool Printable(uint32 code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint32 c = (code >> shift) & 0xFF;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Gives a quoted four-character string or a bare number, so a reader must accept either JSON type.
std::string CodeJson(uint32 code) {
  if (Printable(code)) return json_string_literal(code_four_chars(code));
  return std::to_string(code);
}

std::string TypeJson(type_code type) {
  if (const char* name = code_constant_name(type)) return json_string_literal(name);
  return CodeJson(type);
}

std::string Base64(const void* data, size_t size) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* bytes = static_cast<const uint8*>(data);
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    // Missing bytes of the last group count as zero and their digits become '='. The single byte
    // 0x4D gives the group 0x4D0000, digits 19 and 16, and so "TQ==".
    uint32 group = uint32(bytes[i]) << 16;
    if (i + 1 < size) group |= uint32(bytes[i + 1]) << 8;
    if (i + 2 < size) group |= bytes[i + 2];
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < size ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < size ? kDigits[group & 63] : '=';
  }
  return "\"" + out + "\"";
}

std::string DoubleJson(double value) {
  // JSON has no way to write NaN or an infinity.
  if (!std::isfinite(value)) return "null";
  char text[32];
  // 17 significant digits bring back the same double when parsed, at the cost of forms like
  // 0.10000000000000001 for 0.1.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A value of a number-like type as JSON, or false when the type is not one
// or the item is not its size.
bool NumberJson(type_code type, const void* data, ssize_t size, std::string* out) {
  int8 i8;
  uint8 u8;
  int16 i16;
  uint16 u16;
  int32 i32;
  uint32 u32;
  int64 i64;
  uint64 u64;
  float f[4];
  double d;
  switch (type) {
    case B_BOOL_TYPE:
      if (!ReadFixedItem(data, size_t(size), &i8)) return false;
      *out = i8 ? "true" : "false";
      return true;
    case B_INT8_TYPE:
    case B_CHAR_TYPE:
      // A char is written as its signed number: 'A' gives 65, not a string.
      if (!ReadFixedItem(data, size_t(size), &i8)) return false;
      *out = std::to_string(i8);
      return true;
    case B_UINT8_TYPE:
      if (!ReadFixedItem(data, size_t(size), &u8)) return false;
      *out = std::to_string(u8);
      return true;
    case B_INT16_TYPE:
      if (!ReadFixedItem(data, size_t(size), &i16)) return false;
      *out = std::to_string(i16);
      return true;
    case B_UINT16_TYPE:
      if (!ReadFixedItem(data, size_t(size), &u16)) return false;
      *out = std::to_string(u16);
      return true;
    case B_INT32_TYPE:
    case B_SIZE_T_TYPE:
      if (!ReadFixedItem(data, size_t(size), &i32)) return false;
      *out = std::to_string(i32);
      return true;
    case B_UINT32_TYPE:
      if (!ReadFixedItem(data, size_t(size), &u32)) return false;
      *out = std::to_string(u32);
      return true;
    case B_INT64_TYPE:
    case B_SSIZE_T_TYPE:
    case B_OFF_T_TYPE:
    case B_TIME_TYPE:
      if (!ReadFixedItem(data, size_t(size), &i64)) return false;
      *out = std::to_string(i64);
      return true;
    case B_UINT64_TYPE:
      if (!ReadFixedItem(data, size_t(size), &u64)) return false;
      *out = std::to_string(u64);
      return true;
    case B_FLOAT_TYPE:
      if (!ReadFixedItem(data, size_t(size), &f[0])) return false;
      *out = DoubleJson(f[0]);
      return true;
    case B_DOUBLE_TYPE:
      if (!ReadFixedItem(data, size_t(size), &d)) return false;
      *out = DoubleJson(d);
      return true;
    case B_POINT_TYPE:
    case B_RECT_TYPE: {
      const size_t count = type == B_POINT_TYPE ? 2 : 4;
      // Only 8 bytes for a point or 16 for a rectangle pass, which also keeps the copy within f.
      if (size != ssize_t(count * sizeof(float))) return false;
      memcpy(f, data, size_t(size));
      *out = "[";
      for (size_t i = 0; i < count; i++) *out += (i ? "," : "") + DoubleJson(f[i]);
      *out += "]";
      return true;
    }
    default:
      return false;
  }
}

std::string ValueJson(type_code type, const void* data, ssize_t size) {
  std::string out;
  if (type == B_STRING_TYPE) {
    const auto* text = static_cast<const char*>(data);
    // Stops at the first NUL, or at size when the item has none.
    return json_string_literal(std::string(text, strnlen(text, size_t(size))));
  }
  if (type == B_MESSAGE_TYPE) {
    BMessage inner;
    // Bytes that do not unflatten fall through: NumberJson refuses the message type, so they end
    // up as base64.
    if (inner.Unflatten(static_cast<const char*>(data), size_t(size)) == B_OK)
      return message_to_json(inner);
  }
  if (NumberJson(type, data, size, &out)) return out;
  return Base64(data, size_t(size));
}

}  // namespace

std::string valid_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      out += kReplacement;
      // Moves one byte only, so that a good character after a broken sequence is kept: E2 82 41
      // becomes two replacements and then "A".
      at++;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string json_string_literal(const std::string& text) {
  std::string out = "\"";
  // Quotes and controls are single ASCII bytes, never part of a longer UTF-8 sequence, so the text
  // can be escaped byte by byte.
  for (const char c : valid_utf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // escaped as controls.
        if (uint8(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string message_to_json(const BMessage& message) {
  std::string out = "{\"what\":" + CodeJson(message.what) + ",\"fields\":{";
  const char* name;
  type_code type;
  int32 count;
  // GetInfo failing past the last field ends the loop; a message without fields gives an empty
  // "fields" object.
  for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    if (i > 0) out += ",";
    out += json_string_literal(name) + ":{\"type\":" + TypeJson(type) + ",\"values\":[";
    for (int32 j = 0; j < count; j++) {
      const void* data;
      ssize_t size;
      if (j > 0) out += ",";
      // An item that cannot be fetched still takes its place as null, so the array keeps count
      // entries and later items keep their index.
      out += message.FindData(name, type, j, &data, &size) == B_OK ? ValueJson(type, data, size)
                                                                   : "null";
    }
    out += "]}";
  }
  return out + "}}";
}
