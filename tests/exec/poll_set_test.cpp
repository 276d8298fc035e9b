// The application's pulse polls only the Commands with work: the same
// starts, in the same order and minutes, as polling every Command in name
// order; Trigger changes and renames while a Command waits or runs; the
// cron queue through daylight-saving changes, clock jumps and zone changes.
#include <algorithm>
#include <optional>

#include "ExecFixture.h"
#include "support/TimeZone.h"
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

// Pulses once a local minute at real instants of a zone with daylight
// saving, the monotonic clock keeping pace with the wall clock unless a
// test moves the wall clock alone.
class CronQueueTest : public PollSetTest {
 protected:
  // Pulses at From and the Minutes - 1 minutes after it, each settled.
  void PulseMinutes(time_t From, int Minutes, bool ByApp = true) {
    for (time_t Instant = From; Instant < From + Minutes * 60; Instant += 60) {
      tm Local;
      localtime_r(&Instant, &Local);
      if (ByApp) {
        m_App->PollCommands(Local, m_Monotonic);
        HandleStartRequests();
      } else {
        Pulse(Local);
      }
      m_Monotonic += 60 * 1000000LL;
      // Runs record the real clock; this minute's count as started in it.
      for (auto& Entry : m_App->m_CommandMap)
        if (Entry.second->IsRunningOrWaiting()) Entry.second->m_LastRunStartTime = Local;
      EXPECT_TRUE(SettleAt(Local, ByApp));
    }
  }
  static time_t Utc(int Year, int Month, int Day, int Hour, int Minute) {
    tm Time = MakeTime(Year, Month, Day, Hour, Minute);
    return timegm(&Time);
  }

  ScopedTimeZone m_Zone{"Europe/Berlin"};
  bigtime_t m_Monotonic = 1000 * 1000000LL;
  const time_t m_Noon = Utc(2031, 6, 15, 10, 0);  // 12:00 in Berlin
};

// Spring forward (02:00 becomes 03:00) and fall back (03:00 becomes
// 02:00): the queue starts what a walk of every Command starts.
TEST_F(CronQueueTest, DaylightSavingChangesStartAsAWalkDoes) {
  std::vector<std::string> Starts[2];
  for (bool ByApp : {false, true}) {
    ClearCommands();
    Add("Half", "true", "* * * 2 30");
    Add("Three", "true", "* * * 3 0");
    Add("Chain", "true", "Half");
    Ready();
    m_StartRequests.clear();
    PulseMinutes(Utc(2031, 3, 30, 0, 50), 80, ByApp);    // 01:50 CET to 04:09 CEST
    PulseMinutes(Utc(2031, 10, 25, 23, 50), 140, ByApp);  // 01:50 CEST to 03:09 CET
    Starts[ByApp] = m_StartRequests;
  }
  // The skipped 02:30 never comes; the repeated one comes twice.
  EXPECT_EQ(2, std::count(Starts[1].begin(), Starts[1].end(), "Half"));
  EXPECT_EQ(2, std::count(Starts[1].begin(), Starts[1].end(), "Chain"));
  EXPECT_EQ(2, std::count(Starts[1].begin(), Starts[1].end(), "Three"));
  EXPECT_EQ(Starts[0], Starts[1]);
}

TEST_F(CronQueueTest, ATriggerChangedWhileQueuedStartsAtItsNewMinute) {
  Command* Waiter = Add("Waiter", "true", "* * * 12 30");
  Ready();
  PulseMinutes(m_Noon, 6);
  SetTrigger(Waiter, "* * * 12 8");
  PulseMinutes(m_Noon + 6 * 60, 30);
  EXPECT_EQ((std::vector<std::string>{"Waiter"}), m_StartRequests);
}

TEST_F(CronQueueTest, CommandsRenamedOrDeletedWhileQueued) {
  Command* Renamed = Add("Old", "true", "* * * 12 8");
  Command* Deleted = Add("Gone", "true", "* * * 12 8");
  Ready();
  PulseMinutes(m_Noon, 6);
  m_App->InternalRemoveCommand(Renamed);
  Renamed->SetName("New");
  m_App->InternalAddCommand(Renamed);
  m_App->InternalRemoveCommand(Deleted);
  delete Deleted;
  PulseMinutes(m_Noon + 6 * 60, 5);
  EXPECT_EQ((std::vector<std::string>{"New"}), m_StartRequests);
}

// The queue was computed with the clock before the change; the minute
// after it starts what the new local clock matches.
TEST_F(CronQueueTest, AWallClockSetBackOrANewZoneStartsByTheNewClock) {
  struct Case {
    const char* What;
    const char* Trigger;
    int MinutesBefore;    // pulsed from noon in Berlin
    const char* ZoneAfter;  // or null for Berlin
    int ResumeMinute;       // minutes after noon in Berlin, as an instant
    int MinutesAfter;
    size_t Starts;
  } Cases[] = {
      {"set back by a day", "* * * 12 8", 10, nullptr, 6 - 24 * 60, 5, 2},
      {"Helsinki, an hour ahead", "* * * 13 30", 6, "Europe/Helsinki", 6, 30, 1},
  };
  for (const Case& C : Cases) {
    ClearCommands();
    Add("Waiter", "true", C.Trigger);
    Ready();
    PulseMinutes(m_Noon, C.MinutesBefore);
    std::optional<ScopedTimeZone> Zone;
    if (C.ZoneAfter != nullptr) Zone.emplace(C.ZoneAfter);
    PulseMinutes(m_Noon + C.ResumeMinute * 60, C.MinutesAfter);
    EXPECT_EQ(C.Starts, m_StartRequests.size()) << C.What;
  }
}

}  // namespace
