// `kalvanectl dump FILE`, run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "support/Files.h"
#include "support/Program.h"
#include "support/TemporaryHome.h"

namespace {

// Runs the kalvanectl program as a separate process on one file at a time and compares its exit
// code, standard output and standard error with exact texts. The inputs are either sample messages
// from the fuzzer's corpus, found through Seed, or files that Write puts in a temporary home owned
// by each test. A readable message has to leave standard error empty, and an unreadable one
// standard output, so neither stream may carry extra text.
class Dump : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = m_Home.Path(name);
    WriteFile(path, bytes);
    return path;
  }

  static ProgramResult Run(const std::string& path) {
    return RunProgram({std::string(KALVANE_BIN_DIR) + "/kalvanectl", "dump", path});
  }

  TemporaryHome m_Home;
};

// The path points into the source tree, so renaming or replacing a corpus file there changes what
// these tests read.
std::string Seed(const char* name) {
  return std::string(KALVANE_SOURCE_DIR) + "/fuzz/corpus/unflatten_fuzzer/" + name;
}

TEST_F(Dump, PrintsAllFourByteForms) {
  // The same message written little- and big-endian, in the platform's
  // form and in BeOS R5's.
  const char* files[] = {"worked_example", "haiku_big", "r5_mini_little", "r5_full_big"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    ProgramResult result = Run(Seed(file));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output,
              "BMessage('QKLV'):\n"
              "   \"UserSpecifiedTemporaryDirectory\" (B_STRING_TYPE) : \"\"\n");
    EXPECT_EQ(result.Errors, "");
  }
}

TEST_F(Dump, IndentsNestedMessages) {
  ProgramResult result = Run(Seed("scripting_request"));
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Output,
            "BMessage(B_GET_PROPERTY):\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_DIRECT_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Name\"\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_INDEX_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Command\"\n"
            "       \"index\" (B_INT32_TYPE) : 0 (0x00000000)\n");
}

TEST_F(Dump, FailsWithOneLineNamingTheFile) {
  // The first 100 bytes keep the start of a real message, so this input is expected to fail as
  // "Bad data", while plain text fails earlier as "Data is not a message".
  const std::string truncated = ReadFile(Seed("worked_example")).substr(0, 100);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {m_Home.Path("missing"), "No such file or directory"},
      {m_Home.Root(), "Is a directory"},
      {Write("text", "not a message at all\n"), "Data is not a message"},
      {Write("empty", ""), "Bad data"},
      {Write("truncated", truncated), "Bad data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ProgramResult result = Run(c.path);
    EXPECT_NE(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "");
    // The path is expected exactly as it was passed, followed by one reason and one line end.
    EXPECT_EQ(result.Errors, "kalvanectl: " + c.path + ": " + c.reason + "\n");
  }
}

}  // namespace
