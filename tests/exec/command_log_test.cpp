// The Command log: the in-memory cap, the log file, the log owner of a
// subsidiary and the time stamp.
#include <fcntl.h>
#include <unistd.h>

#include <regex>

#include "ExecFixture.h"
#include "exec/CommandLog.h"

class CommandLogTest : public ExecFixture {
 protected:
  // Opens a fresh file as the Command's log file; returns its path.
  std::string GiveLogFile(Command* CommandPntr, const char* FileName) {
    std::string Path = m_Home.Path(FileName);
    CommandPntr->m_LogFile = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(CommandPntr->m_LogFile, 0);
    return Path;
  }
};

TEST_F(CommandLogTest, MemoryKeepsTheFirstTwoMillionBytesWhileTheFileGetsAll) {
  Command* Big = Add("Big", "true");
  std::string Path = GiveLogFile(Big, "big.log");

  Big->AppendLogText(std::string(1999990, 'a').c_str(), 1999990);
  Big->AppendLogText("bbbbbbbbbbbbbbbbbbbb", -1);  // 20 bytes, 10 of them fit
  Big->AppendLogText("ccc", 3);                      // none fit
  EXPECT_EQ(Big->m_LogAccumulated.size(), 2000000u);
  EXPECT_EQ(Big->m_LogAccumulated.substr(1999980), "aaaaaaaaaabbbbbbbbbb");

  close(Big->m_LogFile);
  Big->m_LogFile = -1;
  std::string File = ReadFile(Path);
  EXPECT_EQ(File.size(), 2000013u);
  EXPECT_EQ(File.substr(1999990), "bbbbbbbbbbbbbbbbbbbbccc");

  // Once the log has been read and emptied, text is kept again.
  Big->m_LogAccumulated.clear();
  Big->AppendLogText("again", -1);
  EXPECT_EQ(Big->m_LogAccumulated, "again");
}

TEST_F(CommandLogTest, ExactFitFillsTheLogToTheCap) {
  Command* Big = Add("Big", "true");
  Big->AppendLogText(std::string(1999999, 'a').c_str(), 1999999);
  Big->AppendLogText("z", 1);
  EXPECT_EQ(Big->m_LogAccumulated.size(), 2000000u);
  EXPECT_EQ(Big->m_LogAccumulated.back(), 'z');
}

TEST_F(CommandLogTest, SubsidiaryTextGoesToTheAncestorsLogAndFile) {
  Command* Parent = Add("Parent", "true");
  Command* Sub = Add("Sub", "true", "Parent", true);
  Ready();
  ASSERT_EQ(Sub->m_CommandAncestor, Parent);
  std::string Path = GiveLogFile(Parent, "parent.log");
  int32 ParentSerial = Parent->GetSerial(), SubSerial = Sub->GetSerial();

  Sub->AppendLogText("from the subsidiary\n", -1);

  EXPECT_EQ(Parent->m_LogAccumulated, "from the subsidiary\n");
  EXPECT_EQ(Sub->m_LogAccumulated, "");
  EXPECT_NE(Parent->GetSerial(), ParentSerial);
  EXPECT_EQ(Sub->GetSerial(), SubSerial);
  close(Parent->m_LogFile);
  Parent->m_LogFile = -1;
  EXPECT_EQ(ReadFile(Path), "from the subsidiary\n");

  // Between recomputations a subsidiary without ancestor keeps its own log.
  Sub->m_CommandAncestor = nullptr;
  Sub->AppendLogText("own", -1);
  EXPECT_EQ(Sub->m_LogAccumulated, "own");
}

TEST_F(CommandLogTest, TextsThatAddNothing) {
  struct Case {
    const char* Text;
    int32 Length;
    std::string Logged;
  };
  const Case Cases[] = {
      {nullptr, -1, ""},
      {"", -1, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      // Output read from a shell carries its length and may begin with NUL,
      // which memory keeps as "?".
      {"\0xyz", 4, "?xyz"},
  };
  for (const Case& Each : Cases) {
    Command* Logger = Add("Logger", "true");
    int32 Serial = Logger->GetSerial();
    Logger->AppendLogText(Each.Text, Each.Length);
    EXPECT_EQ(Logger->m_LogAccumulated, Each.Logged) << Each.Length;
    EXPECT_EQ(Logger->GetSerial() != Serial, !Each.Logged.empty()) << Each.Length;
    m_App->DeleteAllCommands();
  }
}

TEST_F(CommandLogTest, FailedWriteClosesTheFileSilently) {
  Command* Logger = Add("Logger", "true");
  Logger->m_LogFile = open("/dev/null", O_RDONLY | O_CLOEXEC);  // writes fail
  Logger->AppendLogText("kept in memory", -1);
  EXPECT_EQ(Logger->m_LogFile, -1);
  EXPECT_EQ(Logger->m_LogAccumulated, "kept in memory");
}

TEST(CurrentTimeAsStringTest, HasTheAsctimeFormWithoutLineEnd) {
  std::string Text = CurrentTimeAsString();
  EXPECT_TRUE(std::regex_match(
      Text, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                       "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
      << Text;
  time_t Now = time(nullptr);
  char Expected[32];
  asctime_r(localtime(&Now), Expected);
  Expected[24] = 0;
  EXPECT_EQ(Text.substr(0, 10), std::string(Expected).substr(0, 10));
}
