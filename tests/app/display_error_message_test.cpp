// The error reporter's line formats.

#include <gtest/gtest.h>

#include <string>

#include "app/KalvaneApp.h"
#include "support/Errors.h"

namespace {

// Zero as the error number means there is no code to report, so that row ends after the message. A
// nonzero number is printed twice from the same 32 bits, as hex and as signed decimal: $80000003
// is 2147483651, less 4294967296 gives -2147483645.
TEST(DisplayErrorMessageTest, FormatsEachCombination) {
  struct Case {
    const char* Message;
    int ErrorNumber;
    const char* Title;
    // Held as a std::string because two rows splice in StatusText's result when the test runs.
    std::string Expected;
  } Cases[] = {
      {nullptr, 0, nullptr, "QORVKalvane Error Message: No error, no message, why bother?\n"},
      {"Plain", 0, "Title", "Title: Plain\n"},
      {nullptr, -1, "T",
       "T: Something went wrong, error code $FFFFFFFF/-1 (" + StatusText(-1) +
           ") has occurred.\n"},
      {"Bad", static_cast<int>(B_BAD_INDEX), "T",
       "T: Bad, error code $80000003/-2147483645 (" + StatusText(B_BAD_INDEX) +
           ") has occurred.\n"},
  };
  for (const Case& C : Cases) {
    ::testing::internal::CaptureStderr();
    DisplayErrorMessage(C.Message, C.ErrorNumber, C.Title);
    EXPECT_EQ(C.Expected, ::testing::internal::GetCapturedStderr());
  }
}

TEST(DisplayErrorMessageTest, LongTextIsCut) {
  std::string Long(5000, 'x');
  ::testing::internal::CaptureStderr();
  DisplayErrorMessage(Long.c_str(), 1, "T");
  std::string Line = ::testing::internal::GetCapturedStderr();
  // Of the 5000 characters 2523 survive; with "T: " before them and the newline after, the line is
  // 2527 long.
  EXPECT_EQ(std::string("T: ").size() + 2523 + 1, Line.size());
}

}  // namespace
