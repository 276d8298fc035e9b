// The status suite through kalvanectl: what a user sees of runs, before
// and after a restart, while following one, and when stopping one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <regex>
#include <string>

#include "E2ESteps.h"
#include "HardeningSupport.h"
#include "KalvaneSession.h"

namespace {

// The first value of an integer field as kalvanectl prints it, or -1.
long long IntegerField(const std::string& Output, const std::string& Name) {
  std::smatch Match;
  // In "\"runs\" (B_INT32_TYPE) : 1" the first group is the width, 32, and the second the value,
  // 1. The closing quote keeps "next" from matching "next start". Name goes into the pattern as it
  // is, so it must not hold characters that mean something in a regular expression.
  std::regex Pattern("\"" + Name + "\" \\(B_INT(32|64)_TYPE\\) : (-?[0-9]+)");
  // A missing field and a real value of -1 look the same to the caller; the tests use -1 to mean
  // that the field isn't there.
  if (!std::regex_search(Output, Match, Pattern)) return -1;
  return std::atoll(Match[2].str().c_str());
}

bool HasField(const std::string& Output, const std::string& Name, const std::string& Value) {
  return Output.find("\"" + Name + "\" (") != std::string::npos &&
         Output.find(Value) != std::string::npos;
}

class StatusSuite : public ::testing::Test {
 protected:
  void StartWith(const std::vector<BMessage>& Library) {
    // The library is written as a settings file before the application starts, so its Commands are
    // there from the first request without being made by scripting.
    ASSERT_TRUE(WriteSettingsFile(m_Session, Library));
    ASSERT_TRUE(m_Session.Start());
  }
  std::string Ctl(const std::vector<std::string>& Words) { return m_Session.Ctl(Words).Output; }

  KalvaneSession m_Session;
};

TEST_F(StatusSuite, AFailingRunsExitCodeSurvivesARestart) {
  StartWith({CommandArchive("Fails", "echo trying; exit 3")});
  ASSERT_EQ(m_Session.Ctl({"do", "Run", "of", "Command", "Fails"}).ExitCode, 0);
  // The run must be over before the application quits; otherwise the quit could cut it short and
  // there would be no exit code 3 to find after the restart.
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Fails"));
  ASSERT_EQ(m_Session.Ctl({"quit"}).ExitCode, 0);
  ASSERT_EQ(m_Session.WaitForExit(), 0);

  ASSERT_TRUE(m_Session.Start());
  std::string Status = Ctl({"get", "Status", "of", "Command", "Fails"});
  EXPECT_EQ(IntegerField(Status, "exit code"), 3) << Status;
  EXPECT_EQ(IntegerField(Status, "runs"), 1) << Status;
  EXPECT_TRUE(HasField(Status, "stopped", "FALSE")) << Status;
  std::string History = Ctl({"get", "History", "of", "Command", "Fails", "with", "count=5"});
  EXPECT_EQ(IntegerField(History, "bytes"), 7) << History;  // "trying\n"
  // Here -1 means that the reply has no "from" field at all.
  EXPECT_EQ(IntegerField(History, "from"), -1) << History;  // an earlier session's offsets
}

TEST_F(StatusSuite, AHeldChangesRequestWakesForARun) {
  StartWith({CommandArchive("Talker", "echo first; sleep 1; echo second")});
  // The serial is read before the request is sent and the run is started, so whatever the run
  // changes is newer than it and ends the wait.
  long long Serial = IntegerField(Ctl({"get", "Serial"}), "result");
  ASSERT_GE(Serial, 0);
  // Held until the run changes something; the loop goes on meanwhile.
  auto Waiting = std::async(std::launch::async, [&] {
    return Ctl({"get", "Changes", "to", "-", "with", "serial=" + std::to_string(Serial),
                "and", "timeout=int64(20000000)"});
  });
  // Half a second without an answer shows that the request is being held. The next line sends a
  // second request meanwhile, which has to be answered while the first still waits.
  EXPECT_EQ(Waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(m_Session.Ctl({"get", "Serial"}).ExitCode, 0);
  ASSERT_EQ(m_Session.Ctl({"do", "Run", "of", "Command", "Talker"}).ExitCode, 0);
  ASSERT_EQ(Waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::string Woken = Waiting.get();
  EXPECT_NE(Woken.find("\"Talker\""), std::string::npos) << Woken;

}

TEST_F(StatusSuite, TwoClientsFollowOneRunsOutput) {
  StartWith({CommandArchive("Talker", "echo first; sleep 1; echo second")});
  ASSERT_EQ(m_Session.Ctl({"do", "Run", "of", "Command", "Talker"}).ExitCode, 0);
  // With the run over the output no longer grows, so the two reads below can be compared for
  // equality.
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Talker"));
  std::string First = Ctl({"get", "Output", "of", "Command", "Talker", "with", "from=0"});
  std::string Second = Ctl({"get", "Output", "of", "Command", "Talker", "with", "from=0"});
  EXPECT_NE(First.find("first\nsecond\n"), std::string::npos) << First;
  EXPECT_EQ(First, Second);
  long long Next = IntegerField(First, "next");
  std::string Beyond = Ctl({"get", "Output", "of", "Command", "Talker", "with",
                            "from=" + std::to_string(Next + 100)});
  // An offset past the end is brought back to the end: asking from Next + 100 answers with "from"
  // equal to Next and an empty result.
  EXPECT_EQ(IntegerField(Beyond, "from"), Next) << Beyond;
  EXPECT_NE(Beyond.find("\"result\" (B_STRING_TYPE) : \"\""), std::string::npos) << Beyond;
  // The Log is still there for whoever reads it.
  EXPECT_NE(Ctl({"get", "Log", "of", "Command", "Talker"}).find("second"), std::string::npos);
}

TEST_F(StatusSuite, AStopWithGraceKillsAChildThatIgnoresTerm) {
  // "exec" puts sleep in the place of the shell, and an ignored signal stays ignored across it, so
  // the process that is left ignores SIGTERM too. "started" is echoed after the trap is set.
  StartWith({CommandArchive("Stubborn", "trap '' TERM; echo started; exec sleep 60")});
  ASSERT_EQ(m_Session.Ctl({"do", "Run", "of", "Command", "Stubborn"}).ExitCode, 0);
  // Seeing "started" proves that the trap is in force. A stop sent earlier could end the shell
  // with SIGTERM, and the kill after the grace would not be tested.
  ASSERT_TRUE(WaitUntil([&] {
    return Ctl({"get", "Output", "of", "Command", "Stubborn"}).find("started") != std::string::npos;
  }));
  RunSteps(m_Session, {{{"delete", "Run", "of", "Command", "Stubborn", "with", "grace=1"}}});
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Stubborn", 10));
  std::string Status = Ctl({"get", "Status", "of", "Command", "Stubborn"});
  // A child ended by a signal is reported the way shells do it, as 128 plus the signal's number;
  // SIGKILL is 9, which makes 137.
  EXPECT_EQ(IntegerField(Status, "exit code"), 128 + 9) << Status;
  EXPECT_TRUE(HasField(Status, "stopped", "TRUE")) << Status;
}

TEST_F(StatusSuite, ACronCommandStartsInTheMinuteItsStatusAnnounced) {
  StartWith({CommandArchive("Minutely", "echo tick", "* * * * *")});
  std::string Status = Ctl({"get", "Status", "of", "Command", "Minutely"});
  // The announced time is read once, before the run, and kept; a status read after the start could
  // already announce the minute after.
  long long Announced = IntegerField(Status, "next start");
  ASSERT_GT(Announced, 0) << Status;
  EXPECT_TRUE(HasField(Status, "trigger kind", "\"cron\"")) << Status;
  long long Started = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Polls until a start time is reported. The Trigger matches each minute, so the first
        // start is at most about 60 seconds away, and the limit of 75 leaves some room.
        Started = IntegerField(Ctl({"get", "Status", "of", "Command", "Minutely"}), "started");
        return Started > 0;
      },
      75));
  // The start may come late within the announced minute but not before it: a start announced for
  // 12:01:00 may happen from then up to 12:01:59.
  EXPECT_GE(Started, Announced);
  EXPECT_LT(Started, Announced + 60);
}

TEST_F(StatusSuite, NextStartsReadsAnyTriggerAndRefusesBadCounts) {
  // The Command is needed so that the Trigger text "Backup" names something that exists; it is not
  // run here.
  StartWith({CommandArchive("Backup", "true")});
  // The Triggers are passed as data and belong to no Command. "0 3 * * *" is read in kalvane's
  // order, day of week first, so 0 is Sunday and 3 is March, not three o'clock. A refused count is
  // reported in the reply while kalvanectl still exits with 0.
  RunSteps(m_Session,
           {
               {{"get", "NextStarts", "to", "-", "with", "data=Backup"}, "\"command\""},
               {{"get", "NextStarts", "to", "-", "with", "data=Backup"}, "\"trigger exists\" (B_BOOL_TYPE) : TRUE"},
               {{"get", "NextStarts", "to", "-", "with", "data="}, "\"manual\""},
               {{"get", "NextStarts", "to", "-", "with", "data=0 3 * * *", "and", "count=2"},
                "\"Sunday March * * *\""},
               {{"get", "NextStarts", "to", "-", "with", "data=* * * * *", "and", "count=0"},
                "The \"count\" of NextStarts must be from 1 to 100, not 0", 0},
               {{"get", "NextStarts", "to", "-", "with", "count=5"},
                "NextStarts needs the Trigger to read in the \"data\" string", 0},
           });
}

}  // namespace
