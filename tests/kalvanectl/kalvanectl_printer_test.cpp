// What kalvanectl prints for a reply: hey's error-reply line, the reply
// itself, and the -o form.
#include <gtest/gtest.h>

#include <functional>

#include "kalvanectl/Printer.h"

namespace {

// Runs FormatReply and IsErrorReply over one table of replies, so the printed text and the verdict
// on failure are checked against the same message. Make lets a row hold its whole reply as one
// expression: it runs the row's lambda on a fresh message and returns it. Error replies print
// their error line even under -o, while a plain reply is either listed whole or cut down to its
// result.
BMessage Make(uint32 what, const std::function<void(BMessage&)>& fill) {
  BMessage message(what);
  fill(message);
  return message;
}

// failure is the answer expected of IsErrorReply, which is not given onlyResult and so judges by
// the reply alone.
struct Case {
  const char* label;
  BMessage reply;
  bool onlyResult;
  const char* printed;
  bool failure;
};

TEST(KalvanectlPrinter, PrintsAsHey) {
  const Case cases[] = {
      {"error with message",
       Make(B_MESSAGE_NOT_UNDERSTOOD,
            [](BMessage& m) {
              // The negative code prints as its unsigned bits, 0x80002008. Small codes are padded
              // with blanks to eight places, so 5 gives seven blanks and a 5, and a missing error
              // prints as 0.
              m.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
              m.AddString("message", "Didn't understand the specifier(s)");
            }),
       false, "Didn't understand the specifier(s) (error 0x80002008)\n", true},
      {"error without message", Make(B_MESSAGE_NOT_UNDERSTOOD, [](BMessage& m) { m.AddInt32("error", B_BAD_INDEX); }),
       false, "error 0x80000003\n", true},
      {"error without error", Make(B_MESSAGE_NOT_UNDERSTOOD, [](BMessage&) {}), false, "error 0x       0\n", true},
      {"B_ERROR reply, also with -o", Make(static_cast<uint32>(B_ERROR), [](BMessage& m) { m.AddInt32("error", 5); }),
       true, "error 0x       5\n", true},
      {"reply", Make(B_REPLY, [](BMessage& m) { m.AddString("result", "Backup"); }), false,
       "Reply BMessage(B_REPLY):\n   \"result\" (B_STRING_TYPE) : \"Backup\"\n\n", false},
      {"int32 in true hexadecimal", Make(B_REPLY, [](BMessage& m) { m.AddInt32("result", 42); }), false,
       "Reply BMessage(B_REPLY):\n   \"result\" (B_INT32_TYPE) : 42 (0x0000002a)\n\n", false},
      {"empty reply", BMessage(B_NO_REPLY), false, "Reply BMessage(B_NO_REPLY):\n\n", false},
      {"-o string", Make(B_REPLY, [](BMessage& m) { m.AddString("result", "a b"); m.AddString("result", "c"); }),
       true, "a b\n", false},
      {"-o int32", Make(B_REPLY, [](BMessage& m) { m.AddInt32("result", -7); }), true, "-7\n", false},
      {"-o float", Make(B_REPLY, [](BMessage& m) { m.AddFloat("result", 0.6f); }), true, "0.600000\n", false},
      {"-o bool", Make(B_REPLY, [](BMessage& m) { m.AddBool("result", true); }), true, "true\n", false},
      {"-o uint32, the true value", Make(B_REPLY, [](BMessage& m) { m.AddUInt32("result", 4000000000u); }),
       true, "4000000000\n", false},
      {"-o int64", Make(B_REPLY, [](BMessage& m) { m.AddInt64("result", 1); }), true, "Unsupported type\n", false},
      {"-o without result", Make(B_REPLY, [](BMessage& m) { m.AddInt32("error", 0); }), true, "", false},
  };
  // With onlyResult, just the first item of "result" is printed, and a reply without one gives
  // empty text but is still no failure.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReply(c.reply, c.onlyResult), c.printed) << c.label;
    EXPECT_EQ(IsErrorReply(c.reply), c.failure) << c.label;
  }
}

}  // namespace
