/*
 * Turns reply messages into the text that is printed for them, and tells failures from results.
 * FormatReply sorts a reply into an error line, the bare first result or the whole message, and
 * tests for failure first, so -o shows an error line too. ReplyCarriesError is the wider test: it
 * also accepts a non-zero "error" in a reply whose code is an ordinary one. Both rely on
 * IsErrorReply and ErrorLine, and nothing is kept between calls.
 */
#include "Printer.h"

#include <cstdio>
#include <cstring>

namespace {

std::string ErrorLine(const BMessage& reply) {
  uint32 error = static_cast<uint32>(reply.GetInt32("error", 0));
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%8x", error);
  const char* text = nullptr;
  if (reply.FindString("message", &text) == B_OK) return std::string(text) + " (" + code + ")\n";
  return std::string(code) + "\n";
}

// The first "result" value, read with the look-up of its type (it stays 0
// when the look-up fails).
template <typename T>
T FirstResult(const BMessage& reply, status_t (BMessage::*find)(const char*, T*) const) {
  T value{};
  (reply.*find)("result", &value);
  return value;
}

template <typename T>
std::string Line(const char* format, T value) {
  // The format is passed at run time, so each caller has to pair it with T after promotion: int8
  // and int16 arrive as int, float as double.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return std::string(text) + "\n";
}

// The first "result" value as -o prints it.
std::string ResultValue(const BMessage& reply) {
  type_code type = 0;
  int32 count = 0;
  // Without a "result" value there is no type to choose by, and the text stays empty, without even
  // a newline.
  if (reply.GetInfo("result", &type, &count) != B_OK || count < 1) return "";
  switch (type) {
    case B_STRING_TYPE:
      return std::string(reply.GetString("result", "")) + "\n";
    case B_INT8_TYPE:
      return Line("%d", FirstResult<int8>(reply, &BMessage::FindInt8));
    case B_INT16_TYPE:
      return Line("%d", FirstResult<int16>(reply, &BMessage::FindInt16));
    case B_INT32_TYPE:
      return Line("%d", FirstResult<int32>(reply, &BMessage::FindInt32));
    // hey prints 0 for the unsigned types (its look-up fails on them); the
    // true value is printed here.
    case B_UINT8_TYPE:
      return Line("%u", FirstResult<uint8>(reply, &BMessage::FindUInt8));
    case B_UINT16_TYPE:
      return Line("%u", FirstResult<uint16>(reply, &BMessage::FindUInt16));
    case B_UINT32_TYPE:
      return Line("%u", FirstResult<uint32>(reply, &BMessage::FindUInt32));
    case B_FLOAT_TYPE:
      return Line("%f", FirstResult<float>(reply, &BMessage::FindFloat));
    case B_DOUBLE_TYPE:
      return Line("%f", FirstResult<double>(reply, &BMessage::FindDouble));
    case B_BOOL_TYPE:
      return FirstResult<bool>(reply, &BMessage::FindBool) ? "true\n" : "false\n";
    default:
      return "Unsupported type\n";
  }
}

}  // namespace

// hey prints texts of up to this many characters whole.
constexpr size_t kLongestWholeText = 511;

bool ReplyCarriesError(const BMessage& reply, std::string* text) {
  if (!IsErrorReply(reply) && reply.GetInt32("error", 0) == 0) return false;
  const char* message = nullptr;
  if (reply.FindString("message", &message) == B_OK) {
    *text = message;
  } else {
    *text = ErrorLine(reply);
    // ErrorLine ends its text with a newline; the text handed out here has none.
    text->pop_back();
  }
  return true;
}

// Searches depth first, through each value of each field. A text of 511 bytes passes, one of 512
// is reported. For a nested text the inner field's own name comes back, without the names of the
// messages around it.
std::string CutTextField(const BMessage& reply) {
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; reply.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
    for (int32 k = 0; k < count; ++k) {
      if (type == B_STRING_TYPE) {
        const char* text = nullptr;
        if (reply.FindString(name, k, &text) == B_OK && std::strlen(text) > kLongestWholeText)
          return name;
      } else if (type == B_MESSAGE_TYPE) {
        BMessage inner;
        if (reply.FindMessage(name, k, &inner) != B_OK) continue;
        std::string cut = CutTextField(inner);
        if (!cut.empty()) return cut;
      }
    }
  }
  return "";
}

// B_ERROR is a negative status code, so it is cast to compare with the unsigned what.
bool IsErrorReply(const BMessage& reply) {
  return reply.what == B_MESSAGE_NOT_UNDERSTOOD || reply.what == static_cast<uint32>(B_ERROR);
}

std::string FormatReply(const BMessage& reply, bool onlyResult) {
  if (IsErrorReply(reply)) return ErrorLine(reply);
  if (onlyResult) return ResultValue(reply);
  return "Reply " + reply.ToString() + "\n";
}
