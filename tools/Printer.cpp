#include "Printer.h"

#include <cstdio>

namespace {

std::string ErrorLine(const BMessage& reply) {
  uint32 error = static_cast<uint32>(reply.GetInt32("error", 0));
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%8x", error);
  const char* text = nullptr;
  if (reply.FindString("message", &text) == B_OK) return std::string(text) + " (" + code + ")\n";
  return std::string(code) + "\n";
}

// The first "result" value as -o prints it.
std::string ResultValue(const BMessage& reply) {
  type_code type = 0;
  int32 count = 0;
  if (reply.GetInfo("result", &type, &count) != B_OK || count < 1) return "";
  char text[64];
  switch (type) {
    case B_STRING_TYPE: {
      const char* value = "";
      reply.FindString("result", &value);
      return std::string(value) + "\n";
    }
    case B_INT8_TYPE: {
      int8 value = 0;
      reply.FindInt8("result", &value);
      std::snprintf(text, sizeof text, "%d", value);
      break;
    }
    case B_INT16_TYPE: {
      int16 value = 0;
      reply.FindInt16("result", &value);
      std::snprintf(text, sizeof text, "%d", value);
      break;
    }
    case B_INT32_TYPE: {
      int32 value = 0;
      reply.FindInt32("result", &value);
      std::snprintf(text, sizeof text, "%d", value);
      break;
    }
    // hey prints 0 for the unsigned types (its look-up fails on them); the
    // true value is printed here.
    case B_UINT8_TYPE: {
      uint8 value = 0;
      reply.FindUInt8("result", &value);
      std::snprintf(text, sizeof text, "%u", value);
      break;
    }
    case B_UINT16_TYPE: {
      uint16 value = 0;
      reply.FindUInt16("result", &value);
      std::snprintf(text, sizeof text, "%u", value);
      break;
    }
    case B_UINT32_TYPE: {
      uint32 value = 0;
      reply.FindUInt32("result", &value);
      std::snprintf(text, sizeof text, "%u", value);
      break;
    }
    case B_FLOAT_TYPE: {
      float value = 0;
      reply.FindFloat("result", &value);
      std::snprintf(text, sizeof text, "%f", value);
      break;
    }
    case B_DOUBLE_TYPE: {
      double value = 0;
      reply.FindDouble("result", &value);
      std::snprintf(text, sizeof text, "%f", value);
      break;
    }
    case B_BOOL_TYPE: {
      bool value = false;
      reply.FindBool("result", &value);
      std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
      break;
    }
    default:
      std::snprintf(text, sizeof text, "Unsupported type");
  }
  return std::string(text) + "\n";
}

}  // namespace

bool IsErrorReply(const BMessage& reply) {
  return reply.what == B_MESSAGE_NOT_UNDERSTOOD || reply.what == static_cast<uint32>(B_ERROR);
}

std::string FormatReply(const BMessage& reply, bool onlyResult) {
  if (IsErrorReply(reply)) return ErrorLine(reply);
  if (onlyResult) return ResultValue(reply);
  return "Reply " + reply.ToString() + "\n";
}
