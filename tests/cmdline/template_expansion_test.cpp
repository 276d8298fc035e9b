// A Command's command line from its Template: Fields in name order, then
// the five fixed words; rebuilt only after the Command has changed.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/CommandLineLimit.h"
#include "model/Command.h"
#include "support/Files.h"
#include "support/TemporaryHome.h"

namespace {

typedef std::vector<std::pair<const char*, const char*>> FieldList;

std::unique_ptr<Command> MakeCommand(const char* Name, const char* Template,
                                     const FieldList& Fields = {}) {
  auto CommandPntr = std::make_unique<Command>(Name);
  CommandPntr->m_Template = Template;
  for (const auto& [FieldName, Value] : Fields) {
    Field* FieldPntr = new Field(FieldName);
    FieldPntr->m_Value = Value;
    CommandPntr->InternalAddField(FieldPntr);
  }
  return CommandPntr;
}

std::string CommandLineOf(Command& TheCommand) {
  TheCommand.ExpandTemplateIntoCommandLine();
  return TheCommand.m_CommandLine;
}

struct TemplateCase {
  const char* m_Template;
  FieldList m_Fields;
  const char* m_Expected;
};

TEST(TemplateExpansion, FieldsReplaceTheirNames) {
  const std::vector<TemplateCase> Cases = {
      {"alert --info \"Message Text\"",
       {{"Message Text", "Insert your message here."}},
       "alert --info \"Insert your message here.\""},
      {"cd ; cd \"DestDir\" ; wget --recursive --convert-links \"URL\" ; SavedExitCode=$? ; "
       "echo -n \"Any files downloaded will be in destination directory: \" ; pwd ; "
       "exit $SavedExitCode",
       {{"URL", "http://anonymous:secret@www.example.com/pub/index.html"},
        {"DestDir", "/boot/home/"}},
       "cd ; cd \"/boot/home/\" ; wget --recursive --convert-links "
       "\"http://anonymous:secret@www.example.com/pub/index.html\" ; SavedExitCode=$? ; "
       "echo -n \"Any files downloaded will be in destination directory: \" ; pwd ; "
       "exit $SavedExitCode"},
      {"cd ; cd \"Directory\" ; echo -n -e \"\\nListing of directory and subdirectories\"",
       {{"Directory", "/boot/home/config/settings/"}},
       "cd ; cd \"/boot/home/config/settings/\" ; echo -n -e \"\\nListing of directory and "
       "subdirectories\""},
      {"ls -la \"$PWD\" | wc -l > out.txt 2>&1", {}, "ls -la \"$PWD\" | wc -l > out.txt 2>&1"},
      // "URL" comes first and also takes the start of "URLList".
      {"get URL URLList", {{"URLList", "many"}, {"URL", "one"}}, "get one oneList"},
      // Fields in name order: "A" inserts "B", which "B" then replaces.
      {"A", {{"B", "2"}, {"A", "[B]"}}, "[2]"},
      {"B", {{"B", "[A]"}, {"A", "1"}}, "[A]"},
      // A Field named "Name" breaks the fixed words that contain it.
      {"KLVMyName KLVName", {{"Name", "x"}}, "KLVMyx KLVx"},
  };
  for (const TemplateCase& C : Cases) {
    auto CommandPntr = MakeCommand("Job", C.m_Template, C.m_Fields);
    EXPECT_EQ(CommandLineOf(*CommandPntr), C.m_Expected) << "template: " << C.m_Template;
  }
}

class FixedWords : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Parent = MakeCommand("Backup Job", "");
    m_Parent->GetStockNamesAndPaths(nullptr, &m_LogFile, &m_TempDir, &m_WorkDir);
  }
  std::unique_ptr<Command> m_Parent;
  std::string m_LogFile, m_TempDir, m_WorkDir;
};

TEST_F(FixedWords, ReplacedWithoutAnyField) {
  m_Parent->m_Template = "KLVMyName|KLVName|KLVWorkDir|KLVLogFile|KLVTempDir|KLVOther";
  EXPECT_EQ(CommandLineOf(*m_Parent),
            "Backup Job|Backup Job|" + m_WorkDir + "|" + m_LogFile + "|" + m_TempDir + "|KLVOther");
}

TEST_F(FixedWords, SubsidiaryUsesItsAncestorsNameAndPaths) {
  auto Child = MakeCommand("Backup Job 2", "KLVMyName|KLVName|KLVWorkDir|KLVLogFile|KLVTempDir");
  Child->m_Subsidiary = true;
  Child->m_CommandAncestor = m_Parent.get();
  EXPECT_EQ(CommandLineOf(*Child),
            "Backup Job 2|Backup Job|" + m_WorkDir + "|" + m_LogFile + "|" + m_TempDir);
}

TEST_F(FixedWords, ReplacedInsideFieldValues) {
  auto CommandPntr = MakeCommand("Backup Job", "cat \"List\"", {{"List", "KLVWorkDir/URLs"}});
  EXPECT_EQ(CommandLineOf(*CommandPntr), "cat \"" + m_WorkDir + "/URLs\"");
}

TEST_F(FixedWords, NameContainingTheWordIsInsertedOnce) {
  auto CommandPntr = MakeCommand("Run KLVMyName", "echo KLVMyName");
  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo Run KLVMyName");
}

// Lines past what a program can be given are refused before they are
// built: no huge allocation, no half-built line, no quadratic work.
TEST_F(FixedWords, LinesPastTheLimitAreRefusedBeforeTheyAreBuilt) {
  const size_t Limit = kLongestCommandLine;
  const std::string Huge(16 << 20, 'v');
  const std::string Word = "KLVWorkDir";
  // Fixed words filling the line up to exactly the limit.
  const size_t WordsThatFit = Limit / m_WorkDir.size();
  const std::string Padding(Limit - WordsThatFit * m_WorkDir.size(), '.');
  std::string FullOfWords;
  for (size_t Index = 0; Index < WordsThatFit; Index++) FullOfWords += Word;
  struct Case {
    const char* What;
    std::string Template;
    FieldList Fields;
    size_t Length;  // of the line built; 0: refused
  };
  const std::vector<Case> Cases = {
      {"template at the limit", std::string(Limit, 'x'), {}, Limit},
      {"template past the limit", std::string(Limit + 1, 'x'), {}, 0},
      {"16 MiB Value used 200 times", [] {
         std::string Uses;
         for (int Index = 0; Index < 200; Index++) Uses += "Value ";
         return Uses;
       }(), {{"Value", Huge.c_str()}}, 0},
      {"fixed words up to the limit", FullOfWords + Padding, {}, Limit},
      {"fixed words one byte past it", FullOfWords + Padding + ".", {}, 0},
      {"a 2 MB template of fixed words", [&] {
         std::string Many;
         while (Many.size() < (2 << 20)) Many += "KLVName ";
         return Many;
       }(), {}, 0},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    auto CommandPntr = MakeCommand("Backup Job", Each.Template.c_str(), Each.Fields);
    std::string Problem;
    status_t Status = CommandPntr->ExpandTemplateIntoCommandLine(&Problem);
    EXPECT_EQ(CommandPntr->m_CommandLine.size(), Each.Length);
    if (Each.Length == 0) {
      EXPECT_EQ(Status, B_TOO_MANY_ARGS);
      EXPECT_EQ(Problem, "The command line of Command \"Backup Job\" would be longer than 131071 "
                         "bytes, the most a program can be given");
    } else {
      EXPECT_EQ(Status, B_OK);
      EXPECT_EQ(Problem, "");
    }
  }
}

// Puts a stand-in "date" first on the PATH that counts its runs.
class SerialCache : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Path("date"), "#!/bin/sh\necho run >> '" + Path("runs") + "'\necho \"stamp$*\"\n");
    ASSERT_EQ(chmod(Path("date").c_str(), 0755), 0);
    m_OldPath = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (m_Home.Root() + ":" + m_OldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", m_OldPath.c_str(), 1); }
  std::string Path(const std::string& Name) const { return m_Home.Path(Name); }
  int DateRuns() {
    std::string Runs = ReadFile(Path("runs"));
    return static_cast<int>(std::count(Runs.begin(), Runs.end(), '\n'));
  }
  TemporaryHome m_Home;
  std::string m_OldPath;
};

TEST_F(SerialCache, RebuildsOnlyAfterAChange) {
  auto CommandPntr = MakeCommand("Job", "echo StampAsDatedString", {{"Stamp", "+%Y"}});
  Field* StampPntr = CommandPntr->m_FieldMap.begin()->second;

  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo stamp+%Y");
  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo stamp+%Y");
  EXPECT_EQ(DateRuns(), 1);

  // A Value changed without a change being recorded does not reach the line.
  StampPntr->m_Value = "+%m";
  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo stamp+%Y");

  StampPntr->ChangeHappened(true);  // the Field's change renews the Command's serial
  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo stamp+%m");
  EXPECT_EQ(DateRuns(), 2);

  CommandPntr->m_Template = "echo again";
  CommandPntr->ChangeHappened(false);
  EXPECT_EQ(CommandLineOf(*CommandPntr), "echo again");
  EXPECT_EQ(DateRuns(), 2);
}

}  // namespace
