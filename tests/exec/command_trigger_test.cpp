// When a ready Command's poll asks for a run: cron minutes, "@Launch",
// a parent's success, the Disabled flag and the edit state.
#include "ExecFixture.h"

class CommandTriggerTest : public ExecFixture {};

TEST_F(CommandTriggerTest, TriggerRules) {
  // The time is 02:30 on 30 March 2031. The variants below change one field apiece, and a cron
  // Command may run again if any of them but the seconds differs from its last start.
  const tm Now = MakeTime(2031, 3, 30, 2, 30);
  tm NextMinute = Now, OtherHour = Now, OtherDay = Now, OtherMonth = Now, OtherYear = Now;
  tm DstRepeat = Now, LaterSecond = Now;
  NextMinute.tm_min++;
  OtherHour.tm_hour++;
  OtherDay.tm_mday++;
  OtherMonth.tm_mon++;
  OtherYear.tm_year++;
  // When the clocks go back, 02:30 comes twice with different tm_isdst values. The second one
  // counts as a new minute.
  DstRepeat.tm_isdst = 1;
  LaterSecond.tm_sec = 45;
  const tm Never{};
  tm OnlySeconds{};  // the seconds are no sign of an earlier attempt
  OnlySeconds.tm_sec = 12;

  struct Case {
    const char* What;
    const char* Trigger;
    tm LastStart;
    tm PollTime;
    // Stands for the mark that a successful parent leaves on its child.
    bool ParentFinished;
    bool Disabled;
    CommandStateEnum State;
    bool Requested;
  };
  // Trigger fields run from day of week through month, day and hour to minute. So "* * * 2 30"
  // matches 02:30, while "* * * * 31" misses it by one minute.
  const Case Cases[] = {
      {"cron, never started", "* * * * *", Never, Now, false, false, CS_READY_TO_RUN, true},
      {"cron, same minute", "* * * * *", Now, LaterSecond, false, false, CS_READY_TO_RUN, false},
      {"cron, next minute", "* * * * *", Now, NextMinute, false, false, CS_READY_TO_RUN, true},
      {"cron, other hour", "* * * * *", Now, OtherHour, false, false, CS_READY_TO_RUN, true},
      {"cron, other day", "* * * * *", Now, OtherDay, false, false, CS_READY_TO_RUN, true},
      {"cron, other month", "* * * * *", Now, OtherMonth, false, false, CS_READY_TO_RUN, true},
      {"cron, other year", "* * * * *", Now, OtherYear, false, false, CS_READY_TO_RUN, true},
      {"cron, repeated DST hour", "* * * * *", Now, DstRepeat, false, false, CS_READY_TO_RUN,
       true},
      {"cron, time not matched", "* * * * 31", Never, Now, false, false, CS_READY_TO_RUN, false},
      {"cron, matched minute", "* * * 2 30", Never, Now, false, false, CS_READY_TO_RUN, true},
      {"cron, disabled", "* * * * *", Never, Now, false, true, CS_READY_TO_RUN, false},
      {"cron, editing", "* * * * *", Never, Now, false, false, CS_EDITING, false},
      {"launch, never started", "@Launch", Never, Now, false, false, CS_READY_TO_RUN, true},
      {"launch, seconds only", "@launch", OnlySeconds, Now, false, false, CS_READY_TO_RUN, true},
      {"launch, started before", "@LAUNCH", Now, NextMinute, false, false, CS_READY_TO_RUN,
       false},
      {"launch, editing", "@Launch", Never, Now, false, false, CS_EDITING, false},
      {"named, parent finished", "Parent", Never, Now, true, false, CS_READY_TO_RUN, true},
      {"named, parent not finished", "Parent", Never, Now, false, false, CS_READY_TO_RUN, false},
      {"named, disabled", "Parent", Never, Now, true, true, CS_READY_TO_RUN, false},
      {"manual", "", Never, Now, true, false, CS_READY_TO_RUN, false},
  };
  for (const Case& Each : Cases) {
    // The name in a "Parent" trigger needs a Command to refer to.
    Add("Parent", "true");
    Command* Child = Add("Child", "true", Each.Trigger);
    Ready();
    Child->m_LastRunStartTime = Each.LastStart;
    Child->m_TriggerNamedCommandHasFinished = Each.ParentFinished;
    Child->m_Disabled = Each.Disabled;
    Child->m_CommandState = Each.State;

    // Polling the child directly keeps the parent out of it, so the outcome depends on the fields
    // set above.
    Child->PollAndUpdate(&Each.PollTime);
    // A poll never starts a run itself; it only asks the application.
    EXPECT_EQ(Child->m_CommandState, Each.State) << Each.What;
    EXPECT_EQ(Child->m_ChildProcessID, -1) << Each.What;
    std::vector<std::string> Expected;
    if (Each.Requested) Expected.push_back("Child");
    // The whole list is compared, so a duplicate request or one for the parent would fail as well.
    EXPECT_EQ(TakeStartRequests(), Expected) << Each.What;
    // A parent's success is consumed by the poll, even when disabled.
    if (Child->m_TriggerType == TRG_NAMED_COMMAND && Each.State == CS_READY_TO_RUN) {
      // If the mark stayed set, one success would request a run at each later ready poll, or start
      // a disabled child long afterwards once it is enabled.
      EXPECT_FALSE(Child->m_TriggerNamedCommandHasFinished) << Each.What;
    }

    ClearCommands();
  }
}
