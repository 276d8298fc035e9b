// kalvanectl run as a user runs it, against the test application (a
// handler tree two levels deep) started in a private runtime folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_result.h"

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class KalvanectlEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kalvanectl-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Dir = pattern;
    setenv("XDG_RUNTIME_DIR", m_Dir.c_str(), 1);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    int err = open((m_Dir + "/app.err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    m_App = Spawn({std::string(KALVANE_BIN_DIR) + "/kalvane-testapp", "20000"}, ready[1], err);
    close(ready[1]);
    close(err);
    char line[16] = {};
    ASSERT_GT(read(ready[0], line, sizeof line - 1), 0);  // "ready"
    close(ready[0]);
    ASSERT_EQ(std::string(line), "ready\n");
  }
  void TearDown() override {
    // SIGTERM is a quit request: the application ends by itself.
    if (m_App > 0 && kill(m_App, SIGTERM) == 0) {
      EXPECT_EQ(WaitForExit(m_App), 0);
    }
    std::filesystem::remove_all(m_Dir);
  }

  // The exit code, or -1 when the process had to be killed after 3 s.
  static int WaitForExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }

  // Runs kalvanectl; tag keeps the output files of concurrent runs apart.
  Result Ctl(std::vector<std::string> args, const std::string& tag = "") {
    args.insert(args.begin(), std::string(KALVANE_BIN_DIR) + "/kalvanectl");
    std::string outPath = m_Dir + "/out" + tag, errPath = m_Dir + "/err" + tag;
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = Spawn(args, out, err);
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
  }

  std::string m_Dir;
  pid_t m_App = -1;
};

struct Case {
  std::vector<std::string> args;
  int exitCode;
  const char* out;
};

TEST_F(KalvanectlEndToEnd, ScriptsTheApplicationAsHeyDoes) {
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
    Result result = Ctl(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(result.out, c.out) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(KalvanectlEndToEnd, ValuesTravelTyped) {
  // "to" ends the specifiers; for do the word after it is skipped.
  Result echo = Ctl({"do", "Echo", "to", "-", "with", "n=int32(5)", "and", "s=5", "and", "f=file.txt",
                     "and", "q=\"42\"", "and", "b=true"});
  EXPECT_EQ(echo.exitCode, 0);
  for (const char* line : {"       \"n\" (B_INT32_TYPE) : 5 (0x00000005)\n",
                           "       \"s\" (B_STRING_TYPE) : \"5\"\n",
                           "       \"f\" (B_STRING_TYPE) : \"file.txt\"\n",
                           "       \"q\" (B_STRING_TYPE) : \"42\"\n",
                           "       \"b\" (B_STRING_TYPE) : \"true\"\n"})
    EXPECT_NE(echo.out.find(line), std::string::npos) << line << echo.out;

  Result code = Ctl({"Echo", "x"});  // a four-character code and one value
  EXPECT_EQ(code.exitCode, 0);
  EXPECT_EQ(code.out, "Reply BMessage(B_NO_REPLY):\n\n");
}

TEST_F(KalvanectlEndToEnd, TimeOutAndALateReply) {
  Result waited = Ctl({"-t", "0.3", "do", "Stash"});
  EXPECT_EQ(waited.exitCode, 1);
  EXPECT_EQ(waited.err, "kalvanectl: no reply from kalvane within 0.3 seconds\n");
  // The kept request is answered after its client left; nothing breaks.
  EXPECT_EQ(Ctl({"do", "Release"}).exitCode, 0);
  EXPECT_EQ(Ctl({"-o", "get", "Greeting"}).out, "hello\n");

  // Kept and then released while its client still waits.
  pid_t client = fork();
  if (client == 0) {
    Result kept = Ctl({"-o", "do", "Stash"}, "-client");
    _exit(kept.out == "released\n" ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Ctl({"do", "Release"}).exitCode, 0);
  int status = 0;
  waitpid(client, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(KalvanectlEndToEnd, OnlyOneInstanceRuns) {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t second = Spawn({std::string(KALVANE_BIN_DIR) + "/kalvane-testapp"}, null, null);
  close(null);
  EXPECT_EQ(WaitForExit(second), 2);  // its initialisation failed
  EXPECT_EQ(Ctl({"-o", "get", "Greeting"}).out, "hello\n");
}

TEST_F(KalvanectlEndToEnd, SuitesShowTheDecodedTables) {
  Result suites = Ctl({"getsuites"});
  EXPECT_EQ(suites.exitCode, 0);
  EXPECT_NE(suites.out.find("   \"suites\" (B_STRING_TYPE) : \"suite/x-vnd.test-app\"\n"), std::string::npos);
  EXPECT_NE(suites.out.find("        Greeting   B_GET_PROPERTY B_SET_PROPERTY       DIRECT                  CSTR \n"
                            "                   Usage: A text to read and change.\n"),
            std::string::npos);
  EXPECT_NE(suites.out.find("          shelve   0x53484c56 ('SHLV')"), std::string::npos);
  EXPECT_NE(suites.out.find("    InternalName   B_GET_PROPERTY"), std::string::npos);
}

TEST_F(KalvanectlEndToEnd, ErrorsAndQuit) {
  Result bad = Ctl({"get", "Name", "of", "Command", "[0", "until", "3]"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "kalvanectl: Bad specifier syntax! (could not read \"until\")\n");
  Result verb = Ctl({"frobnicate"});
  EXPECT_EQ(verb.err, "kalvanectl: Bad verb (\"frobnicate\")\n");
  Result none = Ctl({});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("usage: kalvanectl"), std::string::npos);
  Result help = Ctl({"-h"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("always fills \"data\""), std::string::npos);

  Result quit = Ctl({"quit"});
  EXPECT_EQ(quit.exitCode, 0);
  EXPECT_EQ(quit.out.rfind("Reply BMessage(B_REPLY):\n   \"result\" (B_BOOL_TYPE) : TRUE\n   \"thread\" (B_INT32_TYPE) : ", 0), 0u);
  EXPECT_EQ(WaitForExit(m_App), 0);
  m_App = -1;

  // A verb that has to be looked up in the application says so too.
  for (std::vector<std::string> args : {std::vector<std::string>{"get", "Greeting"},
                                        std::vector<std::string>{"shelve"}}) {
    Result gone = Ctl(args);
    EXPECT_EQ(gone.exitCode, 1) << args[0];
    EXPECT_EQ(gone.out, "") << args[0];
    EXPECT_EQ(gone.err, "kalvanectl: kalvane is not running (nothing listens at " + m_Dir + "/kalvane/socket)\n")
        << args[0];
  }
}

}  // namespace
