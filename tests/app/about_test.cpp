// The About box shows the listing's introduction without the operations.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "AppTestSupport.h"
#include "scripting/UsageListing.h"

namespace {

using AboutTest = AppFixture;

TEST_F(AboutTest, ShowsTheIntroductionWithoutTrailingSpace) {
  ::testing::internal::CaptureStderr();
  m_App->AboutRequested();
  std::string Shown = ::testing::internal::GetCapturedStderr();

  std::ostringstream Introduction;
  PrintUsage(Introduction, 0, false);
  std::string Text = Introduction.str();
  while (!Text.empty() && isspace(static_cast<unsigned char>(Text.back()))) Text.pop_back();
  ASSERT_FALSE(Text.empty());
  EXPECT_EQ("About\n" + Text + "\n", Shown);  // the box prints its title and text
  std::ostringstream Full;
  PrintUsage(Full, 0, true);
  EXPECT_GT(Full.str().size(), Text.size() + 1);  // the operations are left out
}

}  // namespace
