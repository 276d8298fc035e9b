// `kalvanectl dump FILE`, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "run_result.h"

namespace {

class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dump_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + m_Dir + "'").c_str()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = m_Dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  Result Run(const std::string& path) {
    const std::string command = std::string(KALVANE_BIN_DIR) + "/kalvanectl dump '" + path +
                                "' >'" + m_Dir + "/out' 2>'" + m_Dir + "/err'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(m_Dir + "/out"),
            ReadFile(m_Dir + "/err")};
  }

  std::string m_Dir;
};

std::string Seed(const char* name) {
  return std::string(KALVANE_SOURCE_DIR) + "/fuzz/corpus/unflatten_fuzzer/" + name;
}

TEST_F(Dump, PrintsAllFourByteForms) {
  // The same message written little- and big-endian, in the platform's
  // form and in BeOS R5's.
  const char* files[] = {"worked_example", "haiku_big", "r5_mini_little", "r5_full_big"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    Result result = Run(Seed(file));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "BMessage('QKLV'):\n"
              "   \"UserSpecifiedTemporaryDirectory\" (B_STRING_TYPE) : \"\"\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(Dump, IndentsNestedMessages) {
  Result result = Run(Seed("scripting_request"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "BMessage(B_GET_PROPERTY):\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_DIRECT_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Name\"\n"
            "   \"specifiers\" (B_MESSAGE_TYPE) : what=B_INDEX_SPECIFIER\n"
            "       \"property\" (B_STRING_TYPE) : \"Command\"\n"
            "       \"index\" (B_INT32_TYPE) : 0 (0x00000000)\n");
}

TEST_F(Dump, FailsWithOneLineNamingTheFile) {
  const std::string truncated = ReadFile(Seed("worked_example")).substr(0, 100);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {m_Dir + "/missing", "No such file or directory"},
      {m_Dir, "Is a directory"},
      {Write("text", "not a message at all\n"), "Data is not a message"},
      {Write("empty", ""), "Bad data"},
      {Write("truncated", truncated), "Bad data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Result result = Run(c.path);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kalvanectl: " + c.path + ": " + c.reason + "\n");
  }
}

}  // namespace
