#include "cmdline/ShellHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/StdFilesLock.h"
#include "support/Errors.h"
#include "support/Program.h"

namespace {

struct ShellCase {
  const char* CommandLine;
  std::string Output;
  int ExitCode;
};

TEST(RunCLIStringTest, CapturesStandardOutputAndExitCode) {
  const ShellCase Cases[] = {
      {"true", "", 0},
      {"exit 3", "", 3},
      {"printf 'a\\n\\n'", "a\n\n", 0},        // trailing newlines kept
      {"printf partial; exit 7", "partial", 7},
      {"echo err >&2; echo out", "out\n", 0},  // standard error is not captured
      {"cat", "", 0},                          // standard input is /dev/null
      {"readlink /proc/$$/fd/0", "/dev/null\n", 0},
      {"[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\" ] && echo own group", "own group\n", 0},
      {"kill -9 $$", "", 128 + 9},
      {"(sleep 0.2; echo late) & echo early", "early\nlate\n", 0},
      {"", "", 0},
  };
  for (const ShellCase& Case : Cases) {
    std::string Output = "old contents";
    EXPECT_EQ(RunCLIString(Output, Case.CommandLine), Case.ExitCode) << Case.CommandLine;
    EXPECT_EQ(Output, Case.Output) << Case.CommandLine;
  }
}

TEST(RunCLIStringTest, ReadsLongOutputWhole) {
  std::string Output;
  EXPECT_EQ(RunCLIString(Output, "head -c 1000003 /dev/zero | tr '\\0' x"), 0);
  EXPECT_EQ(Output, std::string(1000003, 'x'));
}

TEST(RunCLIStringTest, TakesAndReleasesTheStandardHandleLock) {
  BLocker Lock("Std-In-Out-Err Changed Lock");
  g_LockStdFilesPntr = &Lock;
  std::string Output;
  EXPECT_EQ(RunCLIString(Output, "echo locked"), 0);
  EXPECT_EQ(Output, "locked\n");
  EXPECT_FALSE(Lock.IsLocked());
  bool OtherThreadGotIt = false;
  std::thread Other([&] {
    OtherThreadGotIt = Lock.Lock();
    Lock.Unlock();
  });
  Other.join();
  EXPECT_TRUE(OtherThreadGotIt);
  g_LockStdFilesPntr = nullptr;
}

// Leaves no descriptor free above those in use.
void LimitDescriptors() {
  int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(Lowest);
  rlimit Limit = {rlim_t(Lowest), rlim_t(Lowest)};
  setrlimit(RLIMIT_NOFILE, &Limit);
}

TEST(RunCLIStringDeathTest, PipeFailureReturnsItsErrorAndPrintsNothing) {
  EXPECT_EXIT(
      {
        LimitDescriptors();
        std::string Output = "old";
        int Result = RunCLIString(Output, "echo never");
        _exit(Result == StatusFromErrno(EMFILE) && Output.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(RunCLIStringDeathTest, ShellThatCannotStartIsReported) {
  EXPECT_EXIT(
      {
        // Standard output goes to a file so the message can be checked.
        FILE* Capture = tmpfile();
        dup2(fileno(Capture), 1);
        // An environment string over the kernel's limit makes the exec fail.
        setenv("KALVANE_TEST_HUGE", std::string(256 * 1024, 'x').c_str(), 1);
        std::string Output = "old";
        int Result = RunCLIString(Output, "echo never");
        rewind(Capture);
        char Line[512] = {0};
        if (fgets(Line, sizeof Line, Capture) == nullptr) _exit(2);
        char Expected[512];
        snprintf(Expected, sizeof Expected,
                 "RunCLIString: Failed to start /bin/sh, code %08X (%s).  "
                 "Was trying to evaluate \"echo never\".\n",
                 (unsigned)Result, StatusText(Result).c_str());
        _exit(Result == StatusFromErrno(E2BIG) && Output.empty() && strcmp(Line, Expected) == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What the date command itself prints for these arguments, newlines removed.
std::string DateOutput(const std::string& Format, const std::string& Offset) {
  std::vector<std::string> Arguments = {"date"};
  if (!Offset.empty()) Arguments.push_back("--date=" + Offset);
  Arguments.push_back("+" + Format);
  std::string Result = RunProgram(Arguments).Output;
  Result.erase(std::remove(Result.begin(), Result.end(), '\n'), Result.end());
  return Result;
}

struct DateCase {
  const char* Format;
  const char* Offset;
};

TEST(ExpandDateFormatTest, AgreesWithTheDateCommand) {
  const DateCase Cases[] = {
      {"%c", ""},
      {"Sermon%Y-%m%d.mp3", "1 day ago 2 minutes ago"},
      {"%Y-%m-%d %H:%M:%S %A", "2020-02-29 13:14:15"},
      {"%Y%n%m%n", "2020-02-29"},  // newlines inside the format are dropped too
      {"%s", "@0"},
  };
  for (const DateCase& Case : Cases) {
    // A clock tick between the two runs may change a time-of-day field: the
    // result must agree with one run on either side of it.
    std::string Before = DateOutput(Case.Format, Case.Offset);
    std::string Output;
    ExpandDateFormat(Output, Case.Format, Case.Offset);
    std::string After = DateOutput(Case.Format, Case.Offset);
    EXPECT_TRUE(Output == Before || Output == After) << Case.Format << " -> " << Output;
    EXPECT_EQ(Output.find('\n'), std::string::npos);
    EXPECT_FALSE(Output.empty());
  }
}

TEST(ExpandDateFormatTest, SpecialCharactersReachDateUnchanged) {
  std::string Output;
  ExpandDateFormat(Output, "a\"b$HOME`id`\\c'd!%Y", "2020-02-29");
  EXPECT_EQ(Output, "a\"b$HOME`id`\\c'd!2020");

  // An offset cannot run anything: the date command just rejects it.
  char Marker[] = "/tmp/expand-date-XXXXXX";
  close(mkstemp(Marker));
  unlink(Marker);
  ExpandDateFormat(Output, "%Y", (std::string("$(touch ") + Marker + ")\"`touch " + Marker + "`").c_str());
  EXPECT_EQ(Output, "");
  EXPECT_NE(access(Marker, F_OK), 0);
}

TEST(SafeEscapeTest, EscapesTheFourShellCharacters) {
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"$\"\\`", "\\$\\\"\\\\\\`"},
      {"cost $5 \"now\"", "cost \\$5 \\\"now\\\""},
      {"it's ! \n ok", "it's ! \n ok"},
      {"\\\\", "\\\\\\\\"},
  };
  for (const auto& [Input, Expected] : Cases) {
    std::string Text = Input;
    SafeEscape(Text);
    EXPECT_EQ(Text, Expected) << Input;
  }
  // Escaped text between double quotes comes back out of the shell as it was.
  std::string Text = "a$b\"c\\d`e'f!g";
  std::string Escaped = Text;
  SafeEscape(Escaped);
  std::string Output;
  RunCLIString(Output, ("printf '%s' \"" + Escaped + "\"").c_str());
  EXPECT_EQ(Output, Text);
}

}  // namespace
