// Runs of single Commands with real shells: the launch, the log texts, the
// reported status, output held open, stopping, refusals and log files.
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ExecFixture.h"
#include "exec/OutputWindow.h"
#include "support/Program.h"

// StartRun only launches the shell. Its output, its end and the return to CS_READY_TO_RUN are
// picked up by later polls, so a test has to pulse until the state it needs before it checks the
// log or the exit code.
class CommandRunTest : public ExecFixture {
 protected:
  status_t Start(Command* CommandPntr) {
    return CommandPntr->StartRun(m_ErrorText, sizeof(m_ErrorText));
  }
  std::string LogDirectory() { return m_App->GetSettingsDirectory() + "/Logs"; }

  // StartRun and StopRun both write their reason here, and failing assertions print it. The
  // fixture does not clear it between calls, so the text means something only after a call that
  // failed.
  char m_ErrorText[2048] = "";
};

// Follows one run through its states: running, waiting for subsidiary Commands once the shell has
// ended, then ready again.
TEST_F(CommandRunTest, TopLevelRunLogsBannerOutputAndFinishThreePollsAfterTheEnd) {
  Command* Echo = Add("Echo", "echo hello");
  Ready();
  ASSERT_EQ(Start(Echo), B_OK) << m_ErrorText;
  EXPECT_EQ(Echo->m_CommandState, CS_RUNNING);
  EXPECT_GT(Echo->m_ChildProcessID, 0);
  EXPECT_EQ(Echo->m_PipeStdOutFromChild[1], -1);  // only the child writes
  // A zeroed tm stands for "not started yet". Since tm_year counts from 1900, a real start time
  // makes it non-zero.
  EXPECT_NE(Echo->m_LastRunStartTime.tm_year, 0);

  ASSERT_TRUE(PulseUntilState(Echo, CS_WAIT_SUBSIDIARY));
  EXPECT_EQ(Echo->m_ChildProcessID, -1);
  EXPECT_EQ(Echo->m_PipeStdOutFromChild[0], -1);
  // Polling directly instead of pulsing keeps the count exact: two polls leave the Command waiting
  // and the third makes it ready.
  Echo->PollAndUpdate(&s_Noon);
  Echo->PollAndUpdate(&s_Noon);
  EXPECT_EQ(Echo->m_CommandState, CS_WAIT_SUBSIDIARY);
  Echo->PollAndUpdate(&s_Noon);
  EXPECT_EQ(Echo->m_CommandState, CS_READY_TO_RUN);

  // WithoutTimeStamps replaces the varying times with <T>, so the whole text can be compared,
  // including the order of banner, command line, output and closing lines.
  EXPECT_EQ(WithoutTimeStamps(Echo->m_LogAccumulated),
            "\n" + std::string(80, '=') +
                "\n\nCommand \"Echo\" started on <T>.\n"
                "echo hello\n"
                "hello\n"
                "Command \"Echo\" finished on <T>.\n"
                "It provided an exit code of 0 (by convention zero means OK).\n");
}

// A shell killed by a signal has no exit code of its own, so the signal number is added to 128:
// SIGKILL (9) is reported as 137 and SIGTERM (15) as 143. In the two kill cases $$ is the shell
// itself.
TEST_F(CommandRunTest, ReportedStatusIsTheExitCodeOr128PlusTheSignal) {
  const struct {
    const char* Line;
    int32 Status;
  } Cases[] = {
      {"true", 0},
      {"exit 7", 7},
      {"echo failing >&2; exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& Case : Cases) {
    Command* Shell = Add("Shell", Case.Line);
    Ready();
    ASSERT_EQ(Start(Shell), B_OK) << m_ErrorText;
    ASSERT_TRUE(PulseUntilAllReady()) << Case.Line;
    EXPECT_EQ(Shell->m_ChildProcessExitCode, Case.Status) << Case.Line;
    // The trailing space ends the number, so a status of 7 can't be satisfied by a log that says
    // 75.
    EXPECT_NE(Shell->m_LogAccumulated.find("It provided an exit code of " +
                                           std::to_string(Case.Status) + " "),
              std::string::npos)
        << Shell->m_LogAccumulated;
    ClearCommands();
  }
}

TEST_F(CommandRunTest, ShellGetsDevNullThePipeItsOwnGroupAndTheEnvironment) {
  // The variable has to be set before the start, because the shell receives its environment at
  // launch. Taking it away right after the start does not disturb the running shell and keeps it
  // from reaching later tests.
  setenv("KALVANE_EXEC_PROBE", "probe value", 1);
  // No pipeline for the listing: while the shell starts one, it holds the
  // pipe's two ends itself.
  Command* Probe = Add("Probe",
                       "ls -m /proc/$$/fd; "
                       "readlink /proc/$$/fd/0; "
                       "test \"$(readlink /proc/$$/fd/1)\" = \"$(readlink /proc/$$/fd/2)\" && "
                       "echo same pipe; "
                       "test $$ = \"$(cut -d' ' -f5 /proc/$$/stat)\" && echo own group; "
                       "echo \"$KALVANE_EXEC_PROBE\"");
  Ready();
  ASSERT_EQ(Start(Probe), B_OK) << m_ErrorText;
  unsetenv("KALVANE_EXEC_PROBE");
  ASSERT_TRUE(PulseUntilAllReady());
  // The listing "0, 1, 2" shows that the shell inherited no further descriptor from the
  // application. Field 5 of the stat file is the process group, which equals $$ only when the
  // shell leads a group of its own; stopping a run relies on that.
  EXPECT_NE(Probe->m_LogAccumulated.find("\n0, 1, 2\n/dev/null\nsame pipe\nown group\n"
                                         "probe value\n"),
            std::string::npos)
      << Probe->m_LogAccumulated;
}

// The end of a run needs the end of the output as well as the end of the shell. A background job
// inherits the pipe's write end, so the pipe stays open until that job exits too.
TEST_F(CommandRunTest, BackgroundJobHoldingTheOutputKeepsTheCommandRunning) {
  Command* Background = Add("Background", "echo early; (sleep 1; echo late) &");
  Ready();
  ASSERT_EQ(Start(Background), B_OK) << m_ErrorText;
  // The shell ends at once; the job holds its output open for a second.
  EXPECT_FALSE(PulseUntil([&] { return Background->m_CommandState != CS_RUNNING; }, 0.5));
  EXPECT_EQ(Background->m_CommandState, CS_RUNNING);
  // The process ID is still held although the shell has already exited; it goes back to -1 when
  // the run ends.
  EXPECT_NE(Background->m_ChildProcessID, -1);
  ASSERT_TRUE(PulseUntilAllReady());
  EXPECT_NE(Background->m_LogAccumulated.find("early\nlate\n"), std::string::npos);
  EXPECT_EQ(Background->m_ChildProcessExitCode, 0);
}

// The reverse of the background job: here the output ends first and the shell lives on for half a
// second. Closing the pipe must not be taken for the end of the run, or the exit code 4 would be
// lost.
TEST_F(CommandRunTest, ShellThatClosedItsOutputIsWaitedForWithStatusMinusOne) {
  Command* Quiet = Add("Quiet", "exec >/dev/null 2>&1; sleep 0.5; exit 4");
  Ready();
  // Without a stale value here, the check for -1 below could not show that the start resets the
  // status.
  Quiet->m_ChildProcessExitCode = 9;  // a previous run's status
  ASSERT_EQ(Start(Quiet), B_OK) << m_ErrorText;
  // A poll that meets the end of the output closes the read end and marks it with -1.
  ASSERT_TRUE(PulseUntil([&] { return Quiet->m_PipeStdOutFromChild[0] == -1; }));
  // One more poll with the pipe already gone: the shell is still sleeping, so there is no status
  // to collect and the Command has to stay in CS_RUNNING.
  Pulse(s_Noon);
  EXPECT_EQ(Quiet->m_CommandState, CS_RUNNING);
  EXPECT_EQ(Quiet->m_ChildProcessExitCode, -1);
  ASSERT_TRUE(PulseUntilAllReady());
  EXPECT_EQ(Quiet->m_ChildProcessExitCode, 4);
}

TEST_F(CommandRunTest, StopReachesTheWholeGroupEvenWithTheApplicationsSignalsBlocked) {
  // The application blocks the signals it reads through its loop; a shell
  // must not inherit that mask.
  sigset_t Blocked, Previous;
  // A signal mask survives both fork and exec. If the shell kept this one, SIGTERM would stay
  // pending in it and in its sleeps, and the stop would have no effect.
  sigemptyset(&Blocked);
  sigaddset(&Blocked, SIGTERM);
  sigaddset(&Blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &Blocked, &Previous);

  Command* Sleeper = Add("Sleeper", "sleep 30 & sleep 30");
  Ready();
  ASSERT_EQ(Start(Sleeper), B_OK) << m_ErrorText;
  Pulse(s_Noon);
  // StopRun sends the signal and returns without waiting. The state changes later, when a poll
  // finds the output ended and the shell gone.
  EXPECT_EQ(Sleeper->StopRun(m_ErrorText, sizeof(m_ErrorText)), B_OK) << m_ErrorText;
  EXPECT_EQ(Sleeper->m_CommandState, CS_RUNNING);  // the poll notices the end
  // The end of output means the background sleep, holding the pipe, died too.
  EXPECT_TRUE(PulseUntilAllReady(5));
  // SIGTERM is 15, so the status is 143. It also shows that the shell died from the signal and did
  // not run to the end of its sleep.
  EXPECT_EQ(Sleeper->m_ChildProcessExitCode, 128 + SIGTERM);

  // The mask belongs to the test's thread, so it is put back for the tests that follow.
  pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

// A refusal based on state or shutdown returns B_BUSY and changes nothing but the error text.
// Unlike a launch that fails, it leaves no line in the log.
TEST_F(CommandRunTest, RefusedStartsAndStops) {
  Command* Target = Add("Target", "sleep 30");
  Ready();
  const struct {
    const char* What;
    CommandStateEnum State;
    int QuitCountdown;
    bool Stop;
    const char* Text;
  } Cases[] = {
      {"run while shutting down", CS_READY_TO_RUN, 5, false,
       "Can't run Command named \"Target\" because QORVKalvane is in the process of shutting "
       "down"},
      {"run at quitting time", CS_READY_TO_RUN, 0, false,
       "Can't run Command named \"Target\" because QORVKalvane is in the process of shutting "
       "down"},
      {"run while running", CS_RUNNING, -1, false,
       "Can't run Command named \"Target\" because it is Running instead of Ready to Run"},
      {"run while editing", CS_EDITING, -1, false,
       "Can't run Command named \"Target\" because it is Editing instead of Ready to Run"},
      {"run while waiting", CS_WAIT_SUBSIDIARY, -1, false,
       "Can't run Command named \"Target\" because it is Waiting for Subsidiary Commands "
       "instead of Ready to Run"},
      {"stop when ready", CS_READY_TO_RUN, -1, true,
       "Can't stop Command named \"Target\" because it is Ready to Run instead of Running"},
      {"stop while editing", CS_EDITING, -1, true,
       "Can't stop Command named \"Target\" because it is Editing instead of Running"},
  };
  for (const auto& Case : Cases) {
    // The state is forced without a process behind it, so the refusal is decided by the state
    // alone.
    Target->m_CommandState = Case.State;
    // A count of -1 means that no shutdown is under way; 5 and 0 both refuse a run, although the
    // Command is ready. The last case uses -1, so the global is left at that value.
    g_QuitCountdown = Case.QuitCountdown;
    status_t Code = Case.Stop ? Target->StopRun(m_ErrorText, sizeof(m_ErrorText))
                              : Start(Target);
    EXPECT_EQ(Code, B_BUSY) << Case.What;
    EXPECT_STREQ(m_ErrorText, Case.Text) << Case.What;
    EXPECT_EQ(Target->m_CommandState, Case.State) << Case.What;
    EXPECT_EQ(Target->m_ChildProcessID, -1) << Case.What;
    EXPECT_EQ(Target->m_LogAccumulated, "") << Case.What;
  }
  // The last case leaves CS_EDITING behind, so the Command is made ready again before the fixture
  // takes it down.
  Target->m_CommandState = CS_READY_TO_RUN;
}

// The Disabled flag holds back the triggers, which a poll checks; a direct StartRun does not look
// at it.
TEST_F(CommandRunTest, DisabledCommandRunsOnRequest) {
  Command* Disabled = Add("Disabled", "echo ran");
  Ready();
  Disabled->m_Disabled = true;
  ASSERT_EQ(Start(Disabled), B_OK) << m_ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());
  EXPECT_NE(Disabled->m_LogAccumulated.find("\nran\n"), std::string::npos);
}

TEST_F(CommandRunTest, FailedLaunchStillCountsAsTheLastStart) {
  Command* Launch = Add("Launch", "true", "@Launch");
  Ready();
  // Any value but -1 in the pipe fields counts as a pipe in use. StartRun must give up before it
  // creates a new one, since overwriting the number would lose an open descriptor.
  Launch->m_PipeStdOutFromChild[0] = 1000;  // a pipe left open: nothing is touched
  EXPECT_EQ(Start(Launch), B_NO_INIT);
  EXPECT_STREQ(m_ErrorText, "RunCommand: Trouble setting up StdOut pipe for Command \"Launch\"");
  EXPECT_EQ(Launch->m_PipeStdOutFromChild[0], 1000);
  // The number 1000 was made up, so it is cleared before later code could poll or close it as a
  // real descriptor.
  Launch->m_PipeStdOutFromChild[0] = -1;
  EXPECT_EQ(Launch->m_CommandState, CS_READY_TO_RUN);
  EXPECT_EQ(Launch->m_ChildProcessID, -1);

  // So "@Launch" does not try again.
  Launch->PollAndUpdate(&s_Noon);
  // "@Launch" asks for a run while no start time is recorded. The failed launch recorded one, so
  // the poll stays quiet; otherwise each poll would repeat the failure.
  EXPECT_TRUE(TakeStartRequests().empty());
}

TEST_F(CommandRunTest, LogFileIsCreatedWithItsDirectoryAndAppendedByEachRun) {
  Command* Logged = Add("Logged/Run", "echo output");
  Ready();
  Logged->m_LogFileEnabled = true;
  // The slash in the Command's name becomes a hyphen in the file name, so a name can't lead into a
  // subfolder of Logs.
  std::string LogFile = LogDirectory() + "/Logged-Run";
  // With the directory gone, the first run has to create it; the second run then finds both
  // directory and file in place.
  std::filesystem::remove_all(LogDirectory());

  for (int Run = 0; Run < 2; Run++) {
    ASSERT_EQ(Start(Logged), B_OK) << m_ErrorText;
    EXPECT_NE(Logged->m_LogFile, -1);
    ASSERT_TRUE(PulseUntilAllReady());
    EXPECT_EQ(Logged->m_LogFile, -1);  // closed when the run finished
  }
  struct stat Info;
  ASSERT_EQ(stat(LogDirectory().c_str(), &Info), 0);
  // Output may be private, so the directory is open to its owner alone, and the file below is
  // likewise 0600.
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(LogFile.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0600u);
  // The log in memory is not cleared between runs, so after two runs it still equals the appended
  // file byte for byte.
  EXPECT_EQ(ReadFile(LogFile), Logged->m_LogAccumulated);
  EXPECT_EQ(WithoutTimeStamps(ReadFile(LogFile)),
            "\n" + std::string(80, '=') +
                "\n\nCommand \"Logged/Run\" started on <T>.\necho output\noutput\n"
                "Command \"Logged/Run\" finished on <T>.\n"
                "It provided an exit code of 0 (by convention zero means OK).\n"
                "\n" +
                std::string(80, '=') +
                "\n\nCommand \"Logged/Run\" started on <T>.\necho output\noutput\n"
                "Command \"Logged/Run\" finished on <T>.\n"
                "It provided an exit code of 0 (by convention zero means OK).\n");
}

// Trouble with the log file must not cost the run: the note goes into the log in memory and the
// command's output follows as usual.
TEST_F(CommandRunTest, UnusableLogDirectoryOrFileLeavesANoteAndTheRunGoesOn) {
  const struct {
    const char* What;
    // A plain file named Logs makes the directory impossible to create, and a directory at
    // Logs/Noted makes the log file impossible to open for writing.
    const char* Setup;  // run in the settings directory
    const char* Note;
  } Cases[] = {
      {"Logs is a file", "rm -rf Logs && touch Logs",
       "\nUnable to access log directory of \"DIR/Logs\", error number "},
      {"log file is a directory", "rm -rf Logs && mkdir -p Logs/Noted",
       "\nUnable to write to log file \"DIR/Logs/Noted\", error number "},
  };
  for (const auto& Case : Cases) {
    std::string Directory = m_App->GetSettingsDirectory();
    ASSERT_EQ(RunProgram({"/bin/sh", "-c",
                          "mkdir -p '" + Directory + "' && cd '" + Directory + "' && " + Case.Setup})
                  .ExitCode,
              0);
    Command* Noted = Add("Noted", "echo still ran");
    Ready();
    Noted->m_LogFileEnabled = true;
    ASSERT_EQ(Start(Noted), B_OK) << m_ErrorText;
    ASSERT_TRUE(PulseUntilAllReady());

    std::string Note = Case.Note;
    // DIR stands for the settings directory, which is known only at run time; 3 is the length of
    // that placeholder.
    Note.replace(Note.find("DIR"), 3, Directory);
    const std::string& Log = Noted->m_LogAccumulated;
    size_t NoteAt = Log.find(Note);
    ASSERT_NE(NoteAt, std::string::npos) << Case.What << "\n" << Log;
    // The error number between the two parts is not compared. Searching from NoteAt makes sure
    // that this ending comes after the note found above.
    EXPECT_NE(Log.find(").  Logging to file won't be done for this run.\n", NoteAt),
              std::string::npos)
        << Log;
    EXPECT_NE(Log.find("\nstill ran\n"), std::string::npos) << Log;
    ClearCommands();
  }
  std::filesystem::remove_all(LogDirectory());
}

// The command writes 2500000 bytes, while memory keeps 2000000. The file has no such cap, so it is
// the complete record.
TEST_F(CommandRunTest, OutputBeyondTheCapStaysWholeInTheLogFile) {
  Command* Flood = Add("Flood", "head -c 2500000 /dev/zero | tr '\\0' x");
  Ready();
  Flood->m_LogFileEnabled = true;
  ASSERT_EQ(Start(Flood), B_OK) << m_ErrorText;
  ASSERT_TRUE(PulseUntilAllReady(30));

  EXPECT_EQ(Flood->m_LogAccumulated.size(), 2000000u);
  std::string File = ReadFile(LogDirectory() + "/Flood");
  // Memory keeps the beginning of the log, not its end: its 2000000 bytes equal the first 2000000
  // of the file. The closing lines are therefore found only in the file.
  EXPECT_EQ(File.compare(0, 2000000, Flood->m_LogAccumulated), 0);
  EXPECT_NE(File.find(std::string(2500000, 'x') + "Command \"Flood\" finished on "),
            std::string::npos);
}

// A refused start (a scheduled one has no client to tell) leaves its
// reason in the log.
TEST_F(CommandRunTest, RefusedStartIsLoggedWithItsReason) {
  struct Case {
    const char* What;
    std::string Line;
    int DescriptorsLeft;  // how many descriptors past those open the start may use; -1: no limit
    std::string Said;
  };
  // Linux allows 128 KiB for one argument including its NUL, which leaves 131071 bytes for the
  // command line; 200000 is well past that.
  const std::vector<Case> Cases = {
      {"a line too long", std::string(200000, 'x'), -1,
       "could not start on <T>: RunCommand: The command line of Command \"Refused\" would be "
       "longer than 131071 bytes, the most a program can be given (Argument too big).\n"},
      {"no descriptor left", "true", 0,
       "could not start on <T>: RunCommand: Trouble setting up StdOut pipe for Command "
       "\"Refused\" (Too many open files).\n"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    Command* Refused = Add("Refused", Each.Line.c_str());
    Ready();
    rlimit Saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Saved), 0);
    if (Each.DescriptorsLeft >= 0) {
      int Highest = open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free number
      close(Highest);
      rlimit Low = Saved;
      // The limit is one more than the highest number that may be used. If the lowest free number
      // is 8, then 0 to 7 are taken, and a limit of 8 with none left over makes the next
      // descriptor fail.
      Low.rlim_cur = Highest + Each.DescriptorsLeft;
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
    }
    status_t Status = Start(Refused);
    // The limit is restored before the checks, because a test program without free descriptors
    // could not open files for what follows.
    setrlimit(RLIMIT_NOFILE, &Saved);
    EXPECT_NE(Status, B_OK);
    EXPECT_EQ(Refused->m_CommandState, CS_READY_TO_RUN);
    std::string Log = WithoutTimeStamps(Refused->m_LogAccumulated);
    EXPECT_NE(Log.find("\nCommand \"Refused\" " + Each.Said), std::string::npos) << Log;
    ClearCommands();
  }
}

// A link in place of the temporary folder would send the command's files wherever it points, so
// the run is refused before a shell starts.
TEST_F(CommandRunTest, TemporaryFolderNotOurOwnRefusesARunThatUsesIt) {
  std::string Planted = m_Home.Path("planted");
  std::filesystem::create_directory(Planted);
  ASSERT_EQ(symlink(Planted.c_str(), m_Home.Path("tmp/QORVKalvane").c_str()), 0);
  // Mentioning KLVTempDir is what makes a run depend on the folder. The second Command doesn't
  // mention it and must still start.
  Command* Uses = Add("Uses", "mkdir -p \"KLVTempDir\" && echo fed > \"KLVTempDir/x\"");
  Command* Ignores = Add("Ignores", "true");
  Ready();
  EXPECT_EQ(Start(Uses), B_PERMISSION_DENIED);
  EXPECT_NE(std::string(m_ErrorText).find("the temporary folder " + m_Home.Path("tmp/QORVKalvane") +
                                          " is not a directory; refusing to use it"),
            std::string::npos)
      << m_ErrorText;
  EXPECT_EQ(Start(Ignores), B_OK) << m_ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());
  // The folder behind the link stayed empty, so nothing was written through it.
  EXPECT_TRUE(std::filesystem::is_empty(Planted));
}

// The bytes a, NUL, b, NUL become "a?b?" in memory, one mark for each NUL, so the length doesn't
// change. The file keeps the original bytes.
TEST_F(CommandRunTest, NulBytesReadAsQuestionMarksInMemoryAndStayInTheLogFile) {
  Command* Binary = Add("Binary", "printf 'a\\000b\\000'; exit 3");
  Ready();
  Binary->m_LogFileEnabled = true;
  ASSERT_EQ(Start(Binary), B_OK) << m_ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());

  // Clients read the log as one string: a NUL would end it there.
  const std::string& Log = Binary->m_LogAccumulated;
  EXPECT_EQ(Log.find('\0'), std::string::npos);
  EXPECT_NE(Log.find("\na?b?Command \"Binary\" finished on "), std::string::npos) << Log;
  EXPECT_NE(Log.find("It provided an exit code of 3"), std::string::npos) << Log;
  const OutputWindow* Window = m_App->FindOutputWindow("Binary");
  ASSERT_NE(Window, nullptr);
  int64 First = 0;
  // The output window is a second way to read the same output, so it needs the same replacement.
  EXPECT_EQ(Window->Read(Window->Oldest(), &First).find('\0'), std::string::npos);
  // The length is given because a plain literal would end at its first NUL: newline, a, NUL, b,
  // NUL and the 7 letters of "Command" make 12.
  EXPECT_NE(ReadFile(LogDirectory() + "/Binary").find(std::string("\na\0b\0Command", 12)),
            std::string::npos);
}

TEST_F(CommandRunTest, LogFileIsRotatedAtTheLimitKeepingOnePreviousFile) {
  m_App->m_LogFileLimit = 250;
  // The format pads to 150 zeros plus a newline. Banner, start line, command line and this output
  // come to more than 250 bytes, so a single run reaches the limit while it is still writing.
  Command* Chatty = Add("Chatty", "printf '%0150d\\n' 0");
  Ready();
  Chatty->m_LogFileEnabled = true;
  const std::string Current = LogDirectory() + "/Chatty";
  const std::string PreviousLogs = m_App->GetSettingsDirectory() + "/Previous Logs";
  const std::string Previous = PreviousLogs + "/Chatty";
  std::filesystem::remove_all(LogDirectory());

  for (int Run = 0; Run < 3; Run++) {
    ASSERT_EQ(Start(Chatty), B_OK) << m_ErrorText;
    ASSERT_TRUE(PulseUntilAllReady());
  }
  // The bound is checked after every write: the current file stays below
  // it, the previous one reached it, and the two hold the last run whole.
  std::string Kept = ReadFile(Previous) + ReadFile(Current);
  EXPECT_LT(ReadFile(Current).size(), 250u);
  EXPECT_GE(ReadFile(Previous).size(), 250u);
  EXPECT_NE(Kept.find(std::string(150, '0') + "\nCommand \"Chatty\" finished on "),
            std::string::npos);
  // The closing text is 31 characters long, newline included.
  EXPECT_EQ(Kept.substr(Kept.size() - 31), "(by convention zero means OK).\n");
  // Three runs have rotated the file several times, yet one previous file remains: a rotation
  // replaces the older one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PreviousLogs),
                          std::filesystem::directory_iterator()),
            1);
  struct stat Info;
  ASSERT_EQ(stat(PreviousLogs.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);

  // A file already past the limit is rotated before the run writes.
  WriteFile(Current, std::string(1200, 'x'));
  // The limit of 1000 lies between the 1200 bytes already there and the few hundred that a run
  // writes, so exactly one rotation happens, at the start.
  m_App->m_LogFileLimit = 1000;
  ASSERT_EQ(Start(Chatty), B_OK) << m_ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());
  EXPECT_EQ(ReadFile(Previous), std::string(1200, 'x'));
  const std::string& Log = Chatty->m_LogAccumulated;
  // Memory holds all four runs, while the current file was begun anew by the last one. The last
  // banner marks where the two agree.
  EXPECT_EQ(ReadFile(Current), Log.substr(Log.rfind("\n" + std::string(80, '='))));
}
