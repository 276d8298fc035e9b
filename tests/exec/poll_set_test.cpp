// The application's pulse polls only the Commands with work: the same
// starts, in the same order and minutes, as polling every Command in name
// order; Trigger changes and renames while a Command waits or runs.
#include <algorithm>

#include "ExecFixture.h"
#include "support/WaitUntil.h"

namespace {

class PollSetTest : public ExecFixture {
 protected:
  // One pulse: the application's own polls when ByApp, else every Command
  // polled in name order; then the start requests handled.
  void PulseAt(const tm& Time, bool ByApp) {
    if (!ByApp) return Pulse(Time);
    m_App->PollCommands(Time);
    HandleStartRequests();
  }
  // Pulses at Time until no Command runs or waits.
  bool SettleAt(const tm& Time, bool ByApp) {
    return WaitUntil(
        [&] {
          PulseAt(Time, ByApp);
          for (auto& Entry : m_App->m_CommandMap)
            if (Entry.second->IsRunningOrWaiting()) return false;
          return true;
        },
        10);
  }
  void SetTrigger(Command* C, const char* Trigger) {
    C->SetStateRecursive(CS_EDITING);
    C->m_Trigger = Trigger;
    C->ParseTriggerString();
    m_App->UpdateAncestry(C);
    C->SetStateRecursive(CS_READY_TO_RUN);
  }
};

TEST_F(PollSetTest, StartsMatchAWalkOfEveryCommand) {
  const tm Before = MakeTime(2031, 10, 26, 2, 4);
  tm At = Before, Repeated = Before, After = Before;
  At.tm_min = 5;
  Repeated.tm_min = 5;
  Repeated.tm_isdst = 0;  // the hour again, once daylight saving has ended
  At.tm_isdst = 1;
  After.tm_min = 6;
  std::vector<std::string> Starts[2];
  for (bool ByApp : {false, true}) {
    ClearCommands();
    Add("Clock", "true", "* * * * 5");
    Add("Clock.001", "true", "Clock", true);
    Add("Chain1", "true", "Clock");
    Add("Chain2", "true", "chain1");
    Add("Launch", "true", "@Launch");
    Add("Idle", "true");
    Add("Elsewhen", "true", "* * * * 7");
    Ready();
    m_StartRequests.clear();
    for (const tm& Time : {Before, At, At, Repeated, After}) {
      PulseAt(Time, ByApp);
      EXPECT_TRUE(SettleAt(Time, ByApp));
    }
    Starts[ByApp] = m_StartRequests;
  }
  // Runs record the real clock as their start, so each pulsed minute
  // starts the cron Command again; what counts is that both agree.
  EXPECT_LE(2, std::count(Starts[0].begin(), Starts[0].end(), "Clock"));
  EXPECT_LE(2, std::count(Starts[0].begin(), Starts[0].end(), "Chain2"));
  EXPECT_EQ(Starts[0], Starts[1]);
}

TEST_F(PollSetTest, ATriggerChangedWhileWaitingCountsInTheSameMinute) {
  tm At = MakeTime(2031, 6, 15, 12, 5);
  Command* Waiter = Add("Waiter", "true", "* * * * 30");
  Ready();
  PulseAt(At, true);
  SetTrigger(Waiter, "* * * * 5");  // now matches this minute
  PulseAt(At, true);
  EXPECT_TRUE(SettleAt(At, true));
  SetTrigger(Waiter, "* * * * 6");
  At.tm_min = 6;
  PulseAt(At, true);
  EXPECT_TRUE(SettleAt(At, true));
  Waiter->m_LastRunStartTime = At;  // started in this minute already
  SetTrigger(Waiter, "* * * * 6");
  PulseAt(At, true);
  EXPECT_EQ((std::vector<std::string>{"Waiter", "Waiter"}), m_StartRequests);
}

TEST_F(PollSetTest, ARunningCommandRenamedIsStillPolledToItsEnd) {
  Command* Runner = Add("Runner", "sleep 0.3");
  Add("Follower", "true", "Renamed");
  Ready();
  char ErrorText[2048];
  ASSERT_EQ(B_OK, Runner->StartRun(ErrorText, sizeof ErrorText));
  PulseAt(s_Noon, true);
  m_App->InternalRemoveCommand(Runner);
  Runner->SetName("Renamed");
  m_App->InternalAddCommand(Runner);
  EXPECT_TRUE(SettleAt(s_Noon, true));
  EXPECT_EQ(CS_READY_TO_RUN, Runner->m_CommandState);
  EXPECT_EQ((std::vector<std::string>{"Follower"}), m_StartRequests);
}

}  // namespace
