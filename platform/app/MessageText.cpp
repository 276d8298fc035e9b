// The text of a message in the form the hey tool prints it:
//   BMessage(WHAT):
//      "NAME" (TYPE) : CONTENT
// one line per value, four more spaces per level of nesting.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/CodeNames.h"
#include "app/Message.h"
#include "app/MessageFormat.h"
#include "app/PropertyInfo.h"

namespace {

constexpr size_t kMaxShownBytes = 256;
constexpr size_t kMaxShownText = 512;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  snprintf(text, sizeof text, format, args...);
  return text;
}

// The first bytes as 0xHH, a byte of 0x80 or more sign-extended to 0xFFHH.
std::string BytesText(std::string_view item) {
  std::string text;
  for (size_t i = 0; i < item.size() && i < kMaxShownBytes; i++) {
    if (i > 0)
      text += ", ";
    const auto byte = uint8(item[i]);
    text += byte >= 0x80 ? Format("0xFF%02X", byte) : Format("0x%02X", byte);
  }
  return text;
}

// The first bytes in decimal; hey's trimming of the last separator also
// takes the character before it.
std::string ColorText(std::string_view item) {
  std::string text;
  for (size_t i = 0; i < item.size() && i < kMaxShownBytes; i++)
    text += std::to_string(uint8(item[i])) + " ";
  text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  return text;
}

// Up to the first NUL, which not every text type's item has.
std::string StringText(std::string_view item) {
  const size_t length = strnlen(item.data(), std::min(item.size(), kMaxShownText));
  return "\"" + std::string(item.data(), length) + "\"";
}

// The content of one value of a fixed-layout type, or false when the item
// is not that type's size.
bool NumberText(type_code type, std::string_view item, std::string* text) {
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
  void* pointer;
  switch (type) {
    case B_INT32_TYPE:
    case B_SIZE_T_TYPE:
      // Haiku's hey shows the decimal digits again in the hex slot; the
      // true hexadecimal is shown here.
      if (!ReadFixedItem(item.data(), item.size(), &i32))
        return false;
      *text = Format("%" PRId32 " (0x%08" PRIx32 ")", i32, uint32(i32));
      return true;
    case B_UINT32_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &u32))
        return false;
      *text = Format("%" PRIu32 " (0x%08" PRIx32 ")", u32, u32);
      return true;
    case B_INT64_TYPE:
    case B_SSIZE_T_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &i64))
        return false;
      *text = Format("%" PRId64 " (0x%" PRIx64 ")", i64, uint64(i64));
      return true;
    case B_UINT64_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &u64))
        return false;
      *text = Format("%" PRIu64 " (0x%" PRIx64 ")", u64, u64);
      return true;
    case B_INT16_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &i16))
        return false;
      *text = Format("%d (0x%04X)", int(i16), unsigned(int(i16)));
      return true;
    case B_UINT16_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &u16))
        return false;
      *text = Format("%u (0x%04X)", unsigned(u16), unsigned(u16));
      return true;
    case B_INT8_TYPE:
    case B_CHAR_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &i8))
        return false;
      *text = Format("%d (0x%02X)", int(i8), unsigned(int(i8)));
      return true;
    case B_UINT8_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &u8))
        return false;
      *text = Format("%u (0x%02X)", unsigned(u8), unsigned(u8));
      return true;
    case B_FLOAT_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &f[0]))
        return false;
      *text = Format("%.3f", double(f[0]));
      return true;
    case B_DOUBLE_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &d))
        return false;
      *text = Format("%.3f", d);
      return true;
    case B_POINT_TYPE:
      if (item.size() != 2 * sizeof(float))
        return false;
      memcpy(f, item.data(), item.size());
      *text = Format("BPoint(%.1f, %.1f)", double(f[0]), double(f[1]));
      return true;
    case B_RECT_TYPE:
      if (item.size() != 4 * sizeof(float))
        return false;
      memcpy(f, item.data(), item.size());
      *text = Format("BRect(%.1f, %.1f, %.1f, %.1f)", double(f[0]), double(f[1]), double(f[2]),
                     double(f[3]));
      return true;
    case B_RGB_COLOR_TYPE:
      if (item.size() != 4)
        return false;
      *text = Format("Red=%u  Green=%u  Blue=%u  Alpha=%u", unsigned(uint8(item[0])),
                     unsigned(uint8(item[1])), unsigned(uint8(item[2])), unsigned(uint8(item[3])));
      return true;
    case B_POINTER_TYPE:
      if (!ReadFixedItem(item.data(), item.size(), &pointer))
        return false;
      *text = Format("%p", pointer);
      return true;
    default:
      return false;
  }
}

std::string PropertyInfoText(std::string_view item) {
  BPropertyInfo info;
  if (info.Unflatten(B_PROPERTY_INFO_TYPE, item.data(), ssize_t(item.size())) != B_OK)
    return "error when unflattening";
  return "\n" + info.ToString();
}

}  // namespace

// Writes the lines of a message's values. An inner message is printed from
// its own unflattened copy; when the message being printed is such a copy,
// each field's bytes are let go once its last item is read, so that deep
// nesting does not hold a copy of the same bytes at every level.
class BMessageText {
 public:
  static void AppendFields(const BMessage& message, int level, std::string* out) {
    for (const BMessage::Field& field : message.m_Fields) {
      for (size_t i = 0; i < field.Count(); i++)
        AppendValue(field, field.Item(i), nullptr, level, out);
    }
  }

 private:
  static void AppendOwnedFields(BMessage&& message, int level, std::string* out) {
    for (BMessage::Field& field : message.m_Fields) {
      const size_t count = field.Count();
      for (size_t i = 0; i < count; i++)
        AppendValue(field, field.Item(i), i + 1 == count ? &field : nullptr, level, out);
    }
  }

  // The value's line, and for a message the lines of that message below it.
  static void AppendValue(const BMessage::Field& field, std::string_view item,
                          BMessage::Field* releasable, int level, std::string* out) {
    const type_code type = field.type;
    *out += std::string(size_t(3 + 4 * level), ' ');
    *out += "\"" + field.name + "\" (" + code_display_name(type) + ") : ";

    bool hasInner = false;
    BMessage inner;
    std::string content;
    if (item.empty()) {
      // nothing after the colon
    } else if (type == B_STRING_TYPE || type == B_MIME_TYPE || type == B_ASCII_TYPE) {
      content = StringText(item);
    } else if (type == B_BOOL_TYPE) {
      content = item[0] != 0 ? "TRUE" : "FALSE";
    } else if (type == B_MESSAGE_TYPE) {
      hasInner = inner.Unflatten(item.data(), item.size()) == B_OK;
      content = hasInner ? "what=" + code_display_name(inner.what) : "error when unflattening";
    } else if (type == B_REF_TYPE) {
      content = "invalid entry_ref";  // no volume here resolves the platform's refs
    } else if (type == B_PROPERTY_INFO_TYPE) {
      content = PropertyInfoText(item);
    } else if (type == B_COLOR_8_BIT_TYPE) {
      content = ColorText(item);
    } else if (!NumberText(type, item, &content)) {
      content = BytesText(item);
      // An archived previous version is shown as the message it is.
      if (type == B_RAW_TYPE && field.name == "_previous_")
        hasInner = inner.Unflatten(item.data(), item.size()) == B_OK;
    }
    *out += content + "\n";
    if (releasable != nullptr)
      releasable->Release();
    if (hasInner)
      AppendOwnedFields(std::move(inner), level + 1, out);
  }
};

std::string BMessage::ToString() const {
  std::string out = "BMessage(" + code_display_name(what) + "):\n";
  BMessageText::AppendFields(*this, 0, &out);
  return out;
}

void BMessage::PrintToStream() const {
  fputs(ToString().c_str(), stdout);
}
