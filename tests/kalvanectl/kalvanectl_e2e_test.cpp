// kalvanectl run as a user runs it, against the test application (a
// handler tree two levels deep) started in a private runtime folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Program.h"
#include "support/TemporaryHome.h"
#include "support/WaitUntil.h"

namespace {

// Starts a real test application for each test and drives it with separate kalvanectl processes,
// checking exit codes and printed texts. SetUp launches the application and waits on a pipe for
// its "ready" line, so no request is sent before it can answer. Ctl then runs one command to its
// end. The application keeps its state between commands, which is why the order of commands within
// a test matters. TearDown asks it to quit and expects a clean exit, unless the test has already
// seen it end.
const std::string kBinDir = KALVANE_BIN_DIR;

// The exit code, or -1 when the process had to be killed after 3 s.
int ExitCodeOrKill(pid_t pid) {
  // The killed process is still reaped, so no zombie stays behind, and the result remains -1,
  // which fails the callers' comparison with 0.
  int code = WaitForExit(pid, 3);
  if (code == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return code;
}

// m_Home is a member, so it exists before SetUp starts the application and is removed only after
// TearDown has waited for it to end.
class KalvanectlEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    int err = open(m_Home.Path("app.Errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    m_App = StartProgram({kBinDir + "/kalvane-testapp", "20000"}, ready[1], err);
    // The parent must drop its own copy of the write end. Otherwise the read below would block
    // forever if the application died before writing, instead of returning 0 and failing the
    // assertion.
    close(ready[1]);
    close(err);
    // The zeroed buffer and a read of one byte less than its size keep the text terminated for the
    // comparison below.
    char line[16] = {};
    ASSERT_GT(read(ready[0], line, sizeof line - 1), 0);  // "ready"
    close(ready[0]);
    ASSERT_EQ(std::string(line), "ready\n");
  }
  // m_App is -1 when nothing was started or when a test has already waited for the exit. The check
  // above 0 matters because kill with -1 would signal every process the user is allowed to signal.
  void TearDown() override {
    // SIGTERM is a quit request: the application ends by itself.
    if (m_App > 0 && kill(m_App, SIGTERM) == 0) {
      EXPECT_EQ(ExitCodeOrKill(m_App), 0);
    }
  }

  static ProgramResult Ctl(std::vector<std::string> args) {
    args.insert(args.begin(), kBinDir + "/kalvanectl");
    return RunProgram(args);
  }

  TemporaryHome m_Home;
  pid_t m_App = -1;
};

struct Case {
  std::vector<std::string> args;
  int exitCode;
  const char* out;
};

TEST_F(KalvanectlEndToEnd, ScriptsTheApplicationAsHeyDoes) {
  // The rows run in order against one application: "set Greeting" has to come before the row that
  // reads the new text back. An application error is expected on standard output with exit code 1,
  // and -s removes the text but keeps the code.
  const Case cases[] = {
      {{"get", "Title", "of", "Book", "Dune", "of", "Shelf", "Fiction"}, 0,
       "Reply BMessage(B_REPLY):\n   \"result\" (B_STRING_TYPE) : \"Dune\"\n\n"},
      {{"-o", "get", "Pages", "of", "Book", "[0]", "of", "Shelf", "Poetry"}, 0, "90\n"},
      {{"count", "Book", "of", "Shelf", "Fiction"}, 0,
       "Reply BMessage(B_REPLY):\n   \"result\" (B_INT32_TYPE) : 2 (0x00000002)\n\n"},
      {{"get", "Foo"}, 1, "Didn't understand the specifier(s) (error 0x80002008)\n"},
      {{"-s", "get", "Foo"}, 1, ""},
      {{"get", "Title", "of", "Book", "9", "of", "Shelf", "0"}, 1, "no such item (error 0x80000003)\n"},
      {{"get", "InternalName", "of", "Handler", "1"}, 0,
       "Reply BMessage(B_REPLY):\n   \"result\" (B_STRING_TYPE) : \"Fiction\"\n"
       "   \"error\" (B_INT32_TYPE) : 0 (0x00000000)\n\n"},
      {{"set", "Greeting", "to", "wget --timeout=300 \"URL\""}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"-o", "get", "Greeting"}, 0, "wget --timeout=300 \"URL\"\n"},
      {{"do", "Silent"}, 0, "Reply BMessage(B_NO_REPLY):\n\n"},
      {{"shelve"}, 0, "Reply BMessage(B_NO_REPLY):\n\n"},  // a verb from the value table
  };
  for (const Case& c : cases) {
    ProgramResult result = Ctl(c.args);
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(result.Output, c.out) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(KalvanectlEndToEnd, ValuesTravelTyped) {
  // "to" ends the specifiers; for do the word after it is skipped.
  ProgramResult echo = Ctl({"do", "Echo", "to", "-", "with", "n=int32(5)", "and", "s=5", "and", "f=file.txt",
                     "and", "q=\"42\"", "and", "b=true"});
  EXPECT_EQ(echo.ExitCode, 0);
  // A value after "with" becomes a number only through a cast: n=int32(5) arrives as an int32,
  // while s=5 and b=true arrive as strings. The quotation marks around 42 are taken off on the
  // way.
  for (const char* line : {"       \"n\" (B_INT32_TYPE) : 5 (0x00000005)\n",
                           "       \"s\" (B_STRING_TYPE) : \"5\"\n",
                           "       \"f\" (B_STRING_TYPE) : \"file.txt\"\n",
                           "       \"q\" (B_STRING_TYPE) : \"42\"\n",
                           "       \"b\" (B_STRING_TYPE) : \"true\"\n"})
    EXPECT_NE(echo.Output.find(line), std::string::npos) << line << echo.Output;

  ProgramResult code = Ctl({"'Echo'", "x"});  // a four-character code and one value
  EXPECT_EQ(code.ExitCode, 0);
  EXPECT_EQ(code.Output, "Reply BMessage(B_NO_REPLY):\n\n");
}

TEST_F(KalvanectlEndToEnd, JsonAndLongTexts) {
  ProgramResult json = Ctl({"--json", "get", "Greeting"});
  EXPECT_EQ(json.ExitCode, 0);
  EXPECT_EQ(json.Output,
            "{\"what\":\"RPLY\",\"fields\":{\"result\":{\"type\":\"B_STRING_TYPE\","
            "\"values\":[\"hello\"]}}}\n");
  ProgramResult failed = Ctl({"-j", "get", "Foo"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Output.find("\"what\":\"MNOT\""), std::string::npos) << failed.Output;

  // hey's form shows 512 characters of a longer text; kalvanectl says so.
  std::string longText(600, 'x');
  ASSERT_EQ(Ctl({"set", "Greeting", "to", longText}).ExitCode, 0);
  ProgramResult cut = Ctl({"get", "Greeting"});
  EXPECT_EQ(cut.ExitCode, 0);
  // The closing quotation mark directly after the 512th x proves the cut, since the full 600
  // characters would not match.
  EXPECT_NE(cut.Output.find("\"" + std::string(512, 'x') + "\"\n"), std::string::npos);
  // A search backwards from position 0 can only match at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(cut.Errors.rfind("kalvanectl: the text of \"result\" was cut at 512 characters; -j prints it whole", 0), 0u)
      << cut.Errors;
  // With -o the same text is expected whole, so the limit belongs to the plain form of printing
  // and not to the stored value.
  EXPECT_EQ(Ctl({"-o", "get", "Greeting"}).Output, longText + "\n");
  EXPECT_EQ(Ctl({"get", "Greeting"}).Output.size(), cut.Output.size());
}

TEST_F(KalvanectlEndToEnd, TimeOutAndALateReply) {
  ProgramResult waited = Ctl({"-t", "0.3", "do", "Stash"});
  EXPECT_EQ(waited.ExitCode, 1);
  EXPECT_EQ(waited.Errors, "kalvanectl: no reply from kalvane within 0.3 seconds\n");
  // The kept request is answered after its client left; nothing breaks.
  EXPECT_EQ(Ctl({"do", "Release"}).ExitCode, 0);
  EXPECT_EQ(Ctl({"-o", "get", "Greeting"}).Output, "hello\n");

  // Kept and then released while its client still waits.
  pid_t client = fork();
  if (client == 0) {
    ProgramResult kept = Ctl({"-o", "do", "Stash"});
    // The child leaves with _exit so that it doesn't go on into TearDown or the destructors, where
    // it would end the application and remove the folder that the parent still uses.
    _exit(kept.Output == "released\n" ? 0 : 1);
  }
  // Release answers whether it found a kept request.
  EXPECT_TRUE(WaitUntil([] { return Ctl({"-o", "do", "Release"}).Output == "true\n"; }));
  int status = 0;
  waitpid(client, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(KalvanectlEndToEnd, OnlyOneInstanceRuns) {
  ProgramResult second = RunProgram({kBinDir + "/kalvane-testapp"}, std::nullopt, 3);
  EXPECT_EQ(second.ExitCode, 2);  // its initialisation failed
  // The refused second start must leave the first instance answering, with its greeting unchanged.
  EXPECT_EQ(Ctl({"-o", "get", "Greeting"}).Output, "hello\n");
}

TEST_F(KalvanectlEndToEnd, SuitesShowTheDecodedTables) {
  ProgramResult suites = Ctl({"getsuites"});
  EXPECT_EQ(suites.ExitCode, 0);
  EXPECT_NE(suites.Output.find("   \"suites\" (B_STRING_TYPE) : \"suite/x-vnd.test-app\"\n"), std::string::npos);
  EXPECT_NE(suites.Output.find("        Greeting   B_GET_PROPERTY B_SET_PROPERTY       DIRECT                  CSTR \n"
                            "                   Usage: A text to read and change.\n"),
            std::string::npos);
  // The number is the four-character code read as bytes: 53, 48, 4c and 56 are S, H, L and V.
  EXPECT_NE(suites.Output.find("          shelve   0x53484c56 ('SHLV')"), std::string::npos);
  EXPECT_NE(suites.Output.find("    InternalName   B_GET_PROPERTY"), std::string::npos);
}

TEST_F(KalvanectlEndToEnd, ErrorsAndQuit) {
  ProgramResult bad = Ctl({"get", "Name", "of", "Command", "[0", "until", "3]"});
  EXPECT_EQ(bad.ExitCode, 1);
  // After the open bracket in "[0" the parser expects "to", so it stops at "until" and names that
  // word, not the bracket.
  EXPECT_EQ(bad.Errors, "kalvanectl: Bad specifier syntax! (could not read \"until\")\n");
  ProgramResult verb = Ctl({"frobnicate"});
  EXPECT_EQ(verb.ExitCode, 1);
  EXPECT_EQ(verb.Errors, "kalvanectl: unknown verb \"frobnicate\"; kalvanectl --help lists the verbs,"
                         " and a what code is written 'abcd'\n");
  ProgramResult none = Ctl({});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Errors.find("usage: kalvanectl"), std::string::npos);
  ProgramResult help = Ctl({"-h"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Output.find("always fills \"data\""), std::string::npos);

  ProgramResult quit = Ctl({"quit"});
  EXPECT_EQ(quit.ExitCode, 0);
  // Only the start is compared, because the thread number that follows differs from run to run.
  EXPECT_EQ(quit.Output.rfind("Reply BMessage(B_REPLY):\n   \"result\" (B_BOOL_TYPE) : TRUE\n   \"thread\" (B_INT32_TYPE) : ", 0), 0u);
  EXPECT_EQ(ExitCodeOrKill(m_App), 0);
  // The process has been waited for, so its number may be given to another one. Resetting it keeps
  // TearDown from signalling that process.
  m_App = -1;

  // A verb that has to be looked up in the application says so too.
  for (std::vector<std::string> args : {std::vector<std::string>{"get", "Greeting"},
                                        std::vector<std::string>{"shelve"}}) {
    ProgramResult gone = Ctl(args);
    EXPECT_EQ(gone.ExitCode, 1) << args[0];
    EXPECT_EQ(gone.Output, "") << args[0];
    EXPECT_EQ(gone.Errors, "kalvanectl: kalvane is not running (nothing listens at " + m_Home.Path("run/kalvane/socket") + ")\n")
        << args[0];
  }
}

}  // namespace
