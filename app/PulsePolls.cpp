// Which Commands a pulse polls: only those with work, in name order. A
// pulse costs the running and waiting Commands plus, once per local
// minute, a bit test of each cron Command; idle Commands cost nothing.

#include "app/KalvaneApp.h"
#include "exec/CronNextStart.h"

namespace {

bool NeverStarted(const tm& LastStart) {
  return LastStart.tm_year == 0 && LastStart.tm_min == 0 && LastStart.tm_hour == 0 &&
         LastStart.tm_mday == 0 && LastStart.tm_mon == 0;
}

}  // namespace

void KalvaneApp::WantsPoll(Command* CommandPntr) {
  if (IsRegistered(CommandPntr)) m_PollSet.insert(CommandPntr);
}

void KalvaneApp::IndexCron(Command* CommandPntr) {
  if (CommandPntr->m_TriggerType == TRG_CRON) m_CronCommands.insert(CommandPntr);
}

// What the poll of a Command in this state can still do: the same tests
// as the poll's own, so a Command leaves the set only when polling it
// would change nothing.
bool KalvaneApp::HasPollWork(const Command& Polled, const tm& LocalTime) const {
  if (Polled.IsRunningOrWaiting()) return true;
  if (Polled.m_CommandState != CS_READY_TO_RUN) return false;
  switch (Polled.m_TriggerType) {
    case TRG_NAMED_COMMAND:
      return Polled.m_TriggerNamedCommandHasFinished;
    case TRG_REBOOT:
      return NeverStarted(Polled.m_LastRunStartTime);
    case TRG_CRON:
      return !SameLocalMinute(LocalTime, Polled.m_LastRunStartTime) &&
             Polled.m_TriggerCronBits.TimeMatches(&LocalTime);
    default:
      return false;
  }
}

void KalvaneApp::GatherPolls(const tm& LocalTime) {
  if (m_PollEveryCommandNext) {
    m_PollEveryCommandNext = false;
    for (auto& [Name, CommandPntr] : m_CommandMap) m_PollSet.insert(CommandPntr);
  }
  // Whether a cron Trigger matches depends on the local minute only.
  if (!m_HavePulsed || !SameLocalMinute(LocalTime, m_LastPulseTime))
    for (Command* CronPntr : m_CronCommands)
      if (HasPollWork(*CronPntr, LocalTime)) m_PollSet.insert(CronPntr);
  m_LastPulseTime = LocalTime;
  m_HavePulsed = true;
}
