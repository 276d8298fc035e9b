// Application and UserData scripting as a user does it: kalvanectl
// against a running kalvane in an isolated environment.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this. Both spawns pass it on, which is how the
// variables set in SetUp reach kalvane and kalvanectl.
extern char** environ;

namespace {

// KALVANE_BIN_DIR must be defined as a string when the test is compiled; both programs are looked
// for in that directory.
const std::string kBinDir = KALVANE_BIN_DIR;

// The exit code is -1 if the client did not exit by itself, for example when a signal ended it.
// The output is what it wrote to standard output.
struct ClientResult {
  int m_ExitCode;
  std::string m_Output;
};

// Gives each test its own kalvane process and its own directory, so that no settings or Commands
// carry over from one test to the next.
class ThroughClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once but TearDown still runs. It then finds m_AppPid at -1 and m_Root
    // empty, and does nothing.
    if (!std::filesystem::exists(kBinDir + "/kalvane") ||
        !std::filesystem::exists(kBinDir + "/kalvanectl"))
      GTEST_SKIP() << "kalvane and kalvanectl are not built";
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char Template[] = "/tmp/kalvane-client-tests-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    m_Root = Template;
    // These change the environment of the test process itself and remain set after the test; the
    // next SetUp overwrites them with its own directory.
    for (const char* Variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"})
      setenv(Variable, m_Root.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
    mkdir((m_Root + "/run").c_str(), 0700);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The application's output goes to files in the test directory, which keeps it out of the
    // test's own output.
    posix_spawn_file_actions_addopen(&Actions, 1, (m_Root + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&Actions, 2, (m_Root + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string Program = kBinDir + "/kalvane";
    char* Arguments[] = {Program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&m_AppPid, Program.c_str(), &Actions, nullptr, Arguments, environ), 0);
    posix_spawn_file_actions_destroy(&Actions);
    std::string Socket = m_Root + "/run/kalvane/socket";
    // Waits up to 500 * 10 ms, about 5 seconds, for the socket, whose appearance is taken as the
    // sign that the application can be reached. If it doesn't come, the assertion fails and
    // TearDown still ends the process.
    for (int Try = 0; Try < 500 && !std::filesystem::exists(Socket); Try++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(Socket));
  }

  void TearDown() override {
    if (m_AppPid > 0) {
      Client({"quit"});
      int Status = 0;
      // waitpid with WNOHANG returns 0 while the process is still running, so this waits at most
      // about 5 seconds for the quit to take effect and collects the exit status when it does.
      for (int Try = 0; Try < 500 && waitpid(m_AppPid, &Status, WNOHANG) == 0; Try++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Signal 0 sends nothing and just tests whether the process is there. If it outlived the
      // wait, it is killed and then collected with a blocking waitpid, so no zombie is left.
      if (kill(m_AppPid, 0) == 0) {
        kill(m_AppPid, SIGKILL);
        waitpid(m_AppPid, &Status, 0);
      }
    }
    // Comes last, when the application can no longer write into the directory.
    if (!m_Root.empty()) std::filesystem::remove_all(m_Root);
  }

  // Runs kalvanectl with these words and returns its exit code and output.
  ClientResult Client(std::vector<std::string> Words) {
    int Pipe[2];
    // O_CLOEXEC closes both pipe ends in the client. The copy that dup2 makes as descriptor 1 does
    // not inherit the flag, so it is the client's one link to the pipe.
    EXPECT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    std::string Program = kBinDir + "/kalvanectl";
    std::vector<char*> Arguments = {Program.data()};
    // The argument pointers point into Words, which is the function's own copy and must not change
    // before the spawn.
    for (std::string& Word : Words) Arguments.push_back(Word.data());
    Arguments.push_back(nullptr);
    pid_t Pid = -1;
    EXPECT_EQ(posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Arguments.data(), environ), 0);
    posix_spawn_file_actions_destroy(&Actions);
    // The end of the output is seen only when no write end is open any more; with this one left
    // open the read loop would wait forever.
    close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    // Reads to the end before waiting for the client. The other way round, a client that writes
    // more than the pipe holds would block and never exit.
    for (ssize_t Size; (Size = read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
      Output.append(Buffer, Size);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
  }

  std::string m_Root;
  pid_t m_AppPid = -1;
};

TEST_F(ThroughClient, ApplicationAndUserDataRequestsGetTheirReplies) {
  // The requests go to one running application in turn, so each case relies on those before it.
  // "backup" is refused as a second "Backup", so after "Fetch" there are two Commands, and index 5
  // is reported as not between 0 and 1. A refusal that arrives as a reply message still exits with
  // 0, while the bad index exits with 1.
  const struct {
    std::vector<std::string> Words;
    int ExitCode;
    std::string Output;  // what the output holds
  } Cases[] = {
      {{"count", "Command"}, 0, "\"result\" (B_INT32_TYPE) : 0 (0x00000000)\n"},
      {{"create", "Command", "with", "name=Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"create", "Command", "with", "name=backup"},
       0,
       "\"message\" (B_STRING_TYPE) : \"Can't create a Command named \"backup\" because it "
       "already exists\"\n"},
      {{"-o", "count", "Command"}, 0, "1\n"},
      {{"create", "Command", "with", "name=Fetch", "and", "model=Download File(s)"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "Name", "of", "Command", "5"},
       1,
       "\"index\" field for property \"Command\" is 5, which is not between 0 and 1 (error "
       "0x80000003)\n"},
      {{"create", "Model", "with", "name=Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "Model"}, 0, "\"result\" (B_STRING_TYPE) : \"Backup\"\n"},
      {{"delete", "Model", "Backup"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"delete", "Model", "Backup"},
       0,
       "\"message\" (B_STRING_TYPE) : \"Unable to delete Model named \"Backup\" because it "
       "doesn't exist\"\n"},
      {{"-o", "get", "Model"}, 0, "Alert\n"},
      {{"set", "UserTempDir", "to", "/var/tmp///"}, 0, "Reply BMessage(B_REPLY):\n\n"},
      {{"-o", "get", "UserTempDir"}, 0, "/var/tmp\n"},
      {{"set", "UserData", "DisplayType", "of", "Command", "Backup", "to", "URL"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "UserData", "displaytype", "of", "Command", "Backup"},
       0,
       "Reply BMessage(B_REPLY):\n   \"key\" (B_STRING_TYPE) : \"displaytype\"\n"
       "   \"result\" (B_STRING_TYPE) : \"URL\"\n\n"},
      {{"set", "UserData", "Choices", "of", "Field", "URL", "of", "Command", "Fetch", "with",
        "data=a", "and", "data=b"},
       0,
       "Reply BMessage(B_REPLY):\n\n"},
      {{"get", "UserData", "choices", "of", "Field", "1", "of", "Command", "Fetch"},
       0,
       "   \"result\" (B_STRING_TYPE) : \"a\"\n   \"result\" (B_STRING_TYPE) : \"b\"\n"},
  };
  for (const auto& Case : Cases) {
    std::string Label;
    for (const std::string& Word : Case.Words) Label += Word + " ";
    ClientResult Result = Client(Case.Words);
    EXPECT_EQ(Result.m_ExitCode, Case.ExitCode) << Label;
    // Looks for the text anywhere in the output, since some cases give just a part of the reply.
    EXPECT_NE(Result.m_Output.find(Case.Output), std::string::npos) << Label << "\n"
                                                                    << Result.m_Output;
  }
}

TEST_F(ThroughClient, SuitesOfTheApplicationAndOfACommand) {
  // The requests for Command 0 below need this Command, so there is no point in going on without
  // it.
  ASSERT_EQ(Client({"create", "Command", "with", "name=Backup"}).m_ExitCode, 0);
  std::string App = Client({"getsuites"}).m_Output;
  EXPECT_NE(App.find("\"suites\" (B_STRING_TYPE) : \"suite/vnd.hollins.kalvane.application\""),
            std::string::npos)
      << App;
  std::string OfCommand = Client({"getsuites", "of", "Command", "0"}).m_Output;
  size_t CommandSuite = OfCommand.find("\"suite/vnd.hollins.kalvane.command\"");
  size_t UserDataSuite = OfCommand.find("\"suite/vnd.hollins.kalvane.userdata\"");
  // Both positions are checked before they are compared: npos is the largest size_t, so a missing
  // UserData suite would otherwise pass as coming after the Command suite.
  EXPECT_NE(CommandSuite, std::string::npos) << OfCommand;
  EXPECT_NE(UserDataSuite, std::string::npos) << OfCommand;
  EXPECT_LT(CommandSuite, UserDataSuite);
  // This is help text from a table row, which shows that the client prints the tables as well as
  // the suite names.
  EXPECT_NE(OfCommand.find("Usage: Specify a particular Field sub-object"), std::string::npos);
}

}  // namespace
