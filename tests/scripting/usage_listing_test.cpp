// The start-up usage listing and the word wrapping it is written with.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "scripting/UsageListing.h"

namespace {

// getline gives no extra element for a line break at the very end: "a\n" becomes {"a"}, and
// "a\n\n" becomes {"a", ""}. A last element that is empty therefore means that the text ends with
// an empty line.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream Stream(Text);
  for (std::string Line; std::getline(Stream, Line);) Result.push_back(Line);
  return Result;
}

// Splitting the result into lines hides whether the last one ended with a line break, so the cases
// do not test that.
std::vector<std::string> Wrapped(const char* Text, int Width) {
  std::ostringstream Stream;
  WrapTextToStream(Stream, Text, Width);
  return Lines(Stream.str());
}

TEST(WrapTextToStream, BreaksLinesByTheRules) {
  // A line that contains a space stays shorter than the width: "abcd efghi" is exactly 10
  // characters long and still splits at width 10, whereas "abcd efgh" with 9 fits. A word without
  // spaces fills the whole width, so 25 letters at width 10 give pieces of 10, 10 and 5.
  const struct {
    const char* Label;
    const char* Text;
    int Width;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"shorter than the width", "one two", 79, {"one two"}},
      {"an empty line between two lines", "first\n\nsecond", 79, {"first", "", "second"}},
      {"three words at width 10", "abcd efgh ijkl", 10, {"abcd efgh", "ijkl"}},
      {"a long word is broken hard",
       "abcdefghijklmnopqrstuvwxy",
       10,
       {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"exactly the width still wraps at its last space", "abcd efghi", 10, {"abcd", "efghi"}},
      {"spaces and tabs at the start of lines are dropped", "  \tone\n   two", 79, {"one", "two"}},
      {"several spaces at the wrap point go", "abcd    efgh ijkl", 10, {"abcd", "efgh ijkl"}},
      {"a leading line break gives an empty line", "\nRevision", 79, {"", "Revision"}},
      {"width 0 writes the text unchanged", "  one\n  two", 0, {"  one", "  two"}},
      {"a negative width too", "a b c", -5, {"a b c"}},
      {"an empty text writes nothing", "", 10, {}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Wrapped(Case.Text, Case.Width), Case.Expected) << Case.Label;
}

TEST(WrapTextToStream, NoLineReachesTheWidthExceptAHardBreak) {
  // The last word has 49 characters, more than every width below but 79, so the text gives both
  // wraps at spaces and hard breaks.
  const char* Text =
      "Change the temporary files directory, where Commands temporarily put their downloaded "
      "files and other temporary things.  Supercalifragilisticexpialidocious-and-then-some.";
  for (int Width : {8, 13, 20, 33, 79}) {
    for (const std::string& Line : Wrapped(Text, Width)) {
      EXPECT_LE(Line.size(), size_t(Width)) << Width;
      // A line may be as long as the width only if it was broken hard, and then it has no space at
      // which it could have been wrapped.
      if (Line.size() == size_t(Width)) {
        EXPECT_EQ(Line.find(' '), std::string::npos) << Line;
      }
    }
  }
}

std::string Listing() {
  std::ostringstream Stream;
  // PrintUsage is streamed like std::endl: the stream calls it with itself as the argument. The
  // form with a width and a flag is called directly in the last test.
  Stream << PrintUsage;
  return Stream.str();
}

// The operation lines of each suite section, in order.
std::vector<std::vector<std::string>> OperationLines(const std::vector<std::string>& AllLines) {
  std::vector<std::vector<std::string>> Sections;
  // The text before the first heading is passed over because Sections is still empty. A help text
  // must not contain an empty line, or the line after it would count as an operation.
  for (size_t i = 0; i < AllLines.size(); i++) {
    if (AllLines[i].rfind("Scripting operations for suite/", 0) == 0) {
      Sections.emplace_back();
      i++;  // the empty line after the heading
      continue;
    }
    // A row: its operation line follows the heading's empty line or the
    // empty line that ends the row before.
    if (!Sections.empty() && i > 0 && AllLines[i - 1].empty() && !AllLines[i].empty())
      Sections.back().push_back(AllLines[i]);
  }
  return Sections;
}

TEST(PrintUsage, ListsEveryOperationOfTheFourSuitesInOrderThenTheStatusSuite) {
  std::vector<std::string> AllLines = Lines(Listing());
  // The rows stand in the order they are printed. Rows that print the same operation are kept
  // apart, such as the two "Get Status" of the status suite, so a changed table needs the same
  // change here.
  std::vector<std::vector<std::string>> Expected = {
      {"Get Serial", "Count Command", "Create Command", "N/A Command", "Get Model", "Count Model",
       "Create Model", "Delete Model", "Get UserTempDir", "Set UserTempDir NewValue",
       "Delete UserTempDir"},
      {"Get Name",
       "Set Name NewValue",
       "Get Serial",
       "Delete Command",
       "Create Duplicate",
       "Create Edit",
       "Delete Edit",
       "Execute Edit",
       "Get Edit",
       "Execute Run",
       "Get Run",
       "Get Template",
       "Set Template NewValue",
       "Get CommandLine",
       "Get Trigger",
       "Set Trigger NewValue",
       "Get Children",
       "Get Disable",
       "Set Disable NewValue",
       "Get Subsidiary",
       "Set Subsidiary NewValue",
       "Get Log",
       "Get LogFileEnable",
       "Set LogFileEnable NewValue",
       "Get Paths",
       "Create Field",
       "Count Field",
       "N/A Field"},
      {"Get Name", "Set Name NewValue", "Get Serial", "Delete Field", "Get Value",
       "Set Value NewValue"},
      {"Set UserData NewValue", "Delete UserData", "Count UserData", "Get UserData"},
      {"Get Status", "Get Changes", "Get NextStarts", "Get Status", "Get History", "Get Output",
       "Delete Run"},
  };
  std::vector<std::vector<std::string>> Sections = OperationLines(AllLines);
  // Stops the test before the indexing below. The sizes are checked one by one first because a
  // wrong count is easier to read than the difference between the whole lists.
  ASSERT_EQ(Sections.size(), 5u);
  EXPECT_EQ(Sections[0].size(), 11u);
  EXPECT_EQ(Sections[1].size(), 28u);
  EXPECT_EQ(Sections[2].size(), 6u);
  EXPECT_EQ(Sections[3].size(), 4u);
  EXPECT_EQ(Sections, Expected);
}

TEST(PrintUsage, StartsWithTheIntroductionAndEachSectionWithItsHeadingAndFirstRow) {
  std::vector<std::string> AllLines = Lines(Listing());
  ASSERT_GT(AllLines.size(), 10u);
  EXPECT_EQ(AllLines[0], "QORVKalvane - For editing and running commands.");
  EXPECT_EQ(AllLines[1], "");
  EXPECT_EQ(AllLines[2], "$Revision: 2.91 $ Feb 18 2018, 20:14:10.");
  EXPECT_EQ(AllLines[3], "");
  // Compares just the start, since the rest of the paragraph continues on further wrapped lines.
  EXPECT_EQ(AllLines[4].rfind("This program maintains a library of commands which can be", 0), 0u);

  const struct {
    const char* Heading;
    const char* FirstOperation;
    const char* FirstHelpStart;
  } Sections[] = {
      {"Scripting operations for suite/vnd.hollins.kalvane.application:", "Get Serial",
       "Returns the change serial number for the Application overall."},
      {"Scripting operations for suite/vnd.hollins.kalvane.command:", "Get Name",
       "Gets the name of this Command."},
      {"Scripting operations for suite/vnd.hollins.kalvane.field:", "Get Name",
       "Gets the name of this Field."},
      {"Scripting operations for suite/vnd.hollins.kalvane.userdata:", "Set UserData NewValue",
       "UserData is used for storing key and value pairs of user specified data into"},
  };
  for (const auto& Section : Sections) {
    auto Heading = std::find(AllLines.begin(), AllLines.end(), Section.Heading);
    ASSERT_NE(Heading, AllLines.end()) << Section.Heading;
    // The checks below reach from one line before the heading to three after it: an empty line,
    // the heading, an empty line, the operation, and the start of its help text.
    ASSERT_LT(Heading + 3, AllLines.end());
    EXPECT_EQ(*(Heading - 1), "") << Section.Heading;
    EXPECT_EQ(*(Heading + 1), "") << Section.Heading;
    EXPECT_EQ(*(Heading + 2), Section.FirstOperation) << Section.Heading;
    EXPECT_EQ((Heading + 3)->rfind(Section.FirstHelpStart, 0), 0u) << *(Heading + 3);
  }
  // Applies to the whole listing, headings and operation lines included, and not just to the
  // wrapped help texts.
  for (const std::string& Line : AllLines) EXPECT_LT(Line.size(), 79u) << Line;
  EXPECT_EQ(AllLines.back(), "") << "every row ends with an empty line";
}

TEST(PrintUsage, TheAboutFormIsTheUnwrappedIntroductionOnly) {
  std::ostringstream Stream;
  // Width 0 leaves the text unwrapped, and false leaves out the scripting operations.
  PrintUsage(Stream, 0, false);
  std::vector<std::string> AllLines = Lines(Stream.str());
  // Title and revision, each followed by an empty line, make 4 lines; four paragraphs with three
  // empty lines between them make 7. The paragraphs are therefore at 4, 6, 8 and 10.
  ASSERT_EQ(AllLines.size(), 11u);  // title, revision and a four-paragraph description
  EXPECT_EQ(AllLines[0], "QORVKalvane - For editing and running commands.");
  EXPECT_EQ(AllLines[1], "");
  EXPECT_EQ(AllLines[2], "$Revision: 2.91 $ Feb 18 2018, 20:14:10.");
  EXPECT_EQ(AllLines[3], "");
  EXPECT_EQ(AllLines[4].rfind("This program maintains", 0), 0u);
  const std::string Ending = "complexity down for ordinary users.";
  EXPECT_EQ(AllLines[4].substr(AllLines[4].size() - Ending.size()), Ending);
  EXPECT_EQ(AllLines[10].rfind("Speaking of \"Hey\"", 0), 0u);
  EXPECT_EQ(Stream.str().find("Scripting operations"), std::string::npos);
}

}  // namespace
