// The application as a process: the usage listing at start, SIGTERM and
// SIGINT quitting with the countdown (running Commands stopped), a second
// instance refused, and a deleted Command's files in the Trash.

#include <dirent.h>
#include <signal.h>

#include <cstring>
#include <sstream>
#include <set>

#include "E2ESteps.h"

namespace {

// A directory that cannot be opened gives the same empty set as one with no entries. The set also
// makes the result independent of readdir's order, which is unspecified.
std::set<std::string> Entries(const std::string& Directory) {
  std::set<std::string> Names;
  if (DIR* Handle = opendir(Directory.c_str())) {
    while (dirent* Entry = readdir(Handle))
      if (std::string(Entry->d_name) != "." && std::string(Entry->d_name) != "..")
        Names.insert(Entry->d_name);
    closedir(Handle);
  }
  return Names;
}

// A process that exists and is not a zombie.
bool ProcessAlive(pid_t Pid) {
  // The stat text reads "pid (name) state ...", and the name may itself hold spaces or
  // parentheses, so the search is for the last ')'. In "42 (a) b) S 1" that is the one before "
  // S", and the state letter stands two places after it.
  std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  size_t Paren = Stat.rfind(')');
  // Text without a ')' or one that ends too early counts as not alive; the length is tested before
  // the letter is read.
  return Paren != std::string::npos && Paren + 2 < Stat.size() && Stat[Paren + 2] != 'Z';
}

TEST(Lifecycle, StartPrintsTheUsageListingOnStandardOutput) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  std::string Listing = Session.Stdout();
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" check.
  EXPECT_EQ(Listing.rfind("\nQORVKalvane - For editing and running commands.\n\n", 0), 0u)
      << Listing.substr(0, 200);
  for (const char* Suite : {"application", "command", "field", "userdata"})
    EXPECT_NE(Listing.find(std::string("\nScripting operations for suite/vnd.hollins.kalvane.") +
                           Suite + ":\n"),
              std::string::npos)
        << Suite;
  EXPECT_NE(Listing.find("\nGet Serial\n"), std::string::npos);
  std::istringstream Lines(Listing);
  // getline drops the line end, so the 79 characters don't include it.
  for (std::string Line; std::getline(Lines, Line);) EXPECT_LE(Line.size(), 79u) << Line;
  EXPECT_EQ(Session.Stderr(), "");
}

TEST(Lifecycle, SignalsQuitWithTheCountdownAndStopRunningCommands) {
  // Each signal ends its application, so each gets a session of its own.
  for (int Signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(Signal));
    KalvaneSession Session;
    ASSERT_TRUE(Session.Start());
    std::string PidFile = Session.Home() + "/sleeper.pid";
    // The shell writes its own process id, then exec turns that same process into sleep, so the id
    // in the file stays right for the whole run.
    RunSteps(Session, {
        {{"create", "Command", "with", "name=Sleeper"}},
        {{"set", "Template", "of", "Command", "Sleeper", "to",
          "echo $$ > \"" + PidFile + "\"; exec sleep 60"}},
        {{"set", "LogFileEnable", "of", "Command", "Sleeper", "to", "true"}},
        {{"do", "Edit", "of", "Command", "Sleeper"}},
        {{"do", "Run", "of", "Command", "Sleeper"}},
    });
    // The redirection creates the file before echo fills it. Waiting for the line end keeps stoi
    // from throwing on empty text.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(PidFile).find('\n') != std::string::npos; }));
    pid_t Sleeper = std::stoi(ReadFile(PidFile));

    EXPECT_EQ(Session.SignalAndWait(Signal), 0);
    EXPECT_EQ(Session.Stderr(), QuitLines({"Sleeper"}));
    EXPECT_FALSE(ProcessAlive(Sleeper));
    std::string Log = ReadFile(Session.Home() + "/config/QORVKalvane/Logs/Sleeper");
    EXPECT_NE(Log.find("Command \"Sleeper\" finished on "), std::string::npos) << Log;
    // 143 is 128 + 15, the shell's way to report an end by SIGTERM. The Command gets SIGTERM even
    // in the round where the application itself got SIGINT.
    EXPECT_NE(Log.find("It provided an exit code of 143"), std::string::npos) << Log;
  }
}

TEST(Lifecycle, SecondInstanceIsRefusedAndTheFirstGoesOn) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  std::string Out, Err;
  EXPECT_EQ(Session.RunSecondInstance(Out, Err), 0);
  EXPECT_EQ(Err, "QORVKalvane is already running for this user, so this one stops.\n"
                 "QORVKalvane shutting down.\n");
  EXPECT_EQ(Out.rfind("\nQORVKalvane - For editing and running commands.\n", 0), 0u);
  EXPECT_EQ(Session.Ctl({"count", "Command"}).ExitCode, 0);
  EXPECT_EQ(Session.Stderr(), "");
}

TEST(Lifecycle, DeletedCommandLeavesItsLogAndWorkDirectoryInTheTrash) {
  KalvaneSession Session;
  ASSERT_TRUE(Session.Start());
  RunSteps(Session, {
      {{"create", "Command", "with", "name=Keeper"}},
      {{"set", "Template", "of", "Command", "Keeper", "to",
        "mkdir -p \"KLVWorkDir\" && echo kept > \"KLVWorkDir/result.txt\" && echo logged"}},
      {{"set", "LogFileEnable", "of", "Command", "Keeper", "to", "true"}},
      {{"do", "Edit", "of", "Command", "Keeper"}},
      {{"do", "Run", "of", "Command", "Keeper"}},
  });
  // The log must be complete before it is read, because the copy in the Trash is later compared
  // with this text.
  ASSERT_TRUE(WaitUntilIdle(Session, "Keeper"));
  std::string LogPath = Session.Home() + "/config/QORVKalvane/Logs/Keeper";
  std::string WorkPath = Session.Home() + "/config/QORVKalvane/Work/Keeper";
  std::string LogText = ReadFile(LogPath);
  // Asking for a whole line keeps the "echo logged" of the command line from matching.
  ASSERT_NE(LogText.find("\nlogged\n"), std::string::npos) << LogText;
  ASSERT_TRUE(FileExists(WorkPath + "/result.txt"));

  RunSteps(Session, {
      // Deleting works only while editing.
      {{"delete", "Command", "Keeper"}, "because it is Ready to Run instead of Editing"},
      {{"PCRT", "Edit", "of", "Command", "Keeper"}},
      {{"delete", "Command", "Keeper"}},
      {{"count", "Command"}, "(B_INT32_TYPE) : 0 (0x00000000)"},
  });
  EXPECT_FALSE(FileExists(LogPath));
  EXPECT_FALSE(FileExists(WorkPath));

  // Each trashed item has its entry in info/ naming where it came from.
  std::string Trash = Session.TrashDirectory();
  std::set<std::string> Trashed = Entries(Trash + "/files");
  ASSERT_EQ(Trashed.size(), 2u);
  std::set<std::string> Origins;
  for (const std::string& Name : Trashed) {
    std::string Info = ReadFile(Trash + "/info/" + Name + ".trashinfo");
    EXPECT_EQ(Info.rfind("[Trash Info]\nPath=", 0), 0u) << Name << ": " << Info;
    EXPECT_NE(Info.find("\nDeletionDate="), std::string::npos) << Info;
    // For "[Trash Info]\nPath=/a/b\n" the key is found at 13, so Start is 18, the line end is at
    // 22 and the four characters "/a/b" remain. The path is compared as written, without undoing
    // any escapes.
    size_t Start = Info.find("Path=") + 5;
    std::string Origin = Info.substr(Start, Info.find('\n', Start) - Start);
    Origins.insert(Origin);
    // The log is a file, but the work directory is a folder, so its content is checked through the
    // file the Command wrote inside.
    std::string Content = Origin == LogPath ? ReadFile(Trash + "/files/" + Name)
                                            : ReadFile(Trash + "/files/" + Name + "/result.txt");
    EXPECT_EQ(Content, Origin == LogPath ? LogText : "kept\n") << Origin;
  }
  // Two items with the same origin would leave one element here and fail.
  EXPECT_EQ(Origins, (std::set<std::string>{LogPath, WorkPath}));
}

}  // namespace
