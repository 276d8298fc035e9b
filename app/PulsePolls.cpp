// Which Commands a pulse polls: only those with work, in name order. A
// pulse costs the running and waiting Commands plus, once per local
// minute, a bit test of each cron Command whose Trigger can start in that
// minute; idle Commands cost nothing.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "app/KalvaneApp.h"
#include "exec/CronNextStart.h"
#include "util/IndexesOnThreads.h"

namespace {

// How far the wall clock may stray from the monotonic one between two
// minutes' looks before the cron queue is thought wrong: time() counts
// whole seconds.
constexpr time_t kCronClockSlack = 2;

// From this many cron Commands on, a queue made anew notes their instants
// on a thread beside it.
constexpr size_t kCronCommandsNotedBeside = 5000;

// The instant a local time from localtime_r reads.
time_t InstantOf(const tm& LocalTime) {
  tm Copy = LocalTime;
  return timegm(&Copy) - LocalTime.tm_gmtoff;
}

// The next start of Bits after After, or when it has none within the
// search span, the end of the span, where the search goes on. Found keeps
// the answers of one look, which share After, by the Trigger's bits.
time_t NextStartAfter(const CronBitset& Bits, time_t After, std::map<std::string, time_t>& Found) {
  char Text[512];
  Bits.ToString(Text, sizeof Text);
  auto [Entry, IsNew] = Found.try_emplace(Text, After + kCronSearchSpan);
  if (IsNew) NextCronStart(Bits, After, &Entry->second);
  return Entry->second;
}

bool NeverStarted(const tm& LastStart) {
  return LastStart.tm_year == 0 && LastStart.tm_min == 0 && LastStart.tm_hour == 0 &&
         LastStart.tm_mday == 0 && LastStart.tm_mon == 0;
}

}  // namespace

void KalvaneApp::WantsPoll(Command* CommandPntr) {
  // A load's recomputation to come polls every Command.
  if (!m_RelationsDeferred && IsRegistered(CommandPntr)) m_PollSet.insert(CommandPntr);
}

void KalvaneApp::QueueCron(Command* CommandPntr, time_t DueAt) {
  TriggersIndexed();
  if (CommandPntr->m_TriggerType == TRG_CRON) {
    auto Entry = m_CronDueAt.find(CommandPntr);
    if (Entry != m_CronDueAt.end() && Entry->second == DueAt) return;  // queued so already
  }
  UnqueueCron(CommandPntr);
  if (CommandPntr->m_TriggerType != TRG_CRON) return;
  m_CronQueue.emplace(DueAt, CommandPntr);
  m_CronDueAt.emplace(CommandPntr, DueAt);
}

void KalvaneApp::QueueAllCronDue(std::vector<Command*> CronCommands) {
  m_CronQueue.clear();
  m_CronDueAt.clear();
  // Among entries of one instant, the queue's order is that of the pointers.
  std::sort(CronCommands.begin(), CronCommands.end());
  // The queue and the instants by Command are apart from each other, so
  // for many Commands the instants are noted on a thread beside.
  auto NoteInstants = [&] {
    m_CronDueAt.reserve(CronCommands.size());
    for (Command* CronPntr : CronCommands) m_CronDueAt.emplace(CronPntr, 0);
  };
  WorkBeside Instants;
  if (CronCommands.size() < kCronCommandsNotedBeside)
    NoteInstants();
  else
    Instants = WorkBeside(NoteInstants);
  for (Command* CronPntr : CronCommands) m_CronQueue.emplace_hint(m_CronQueue.end(), 0, CronPntr);
}

void KalvaneApp::UnqueueCron(Command* CommandPntr) {
  TriggersIndexed();
  auto Entry = m_CronDueAt.find(CommandPntr);
  if (Entry == m_CronDueAt.end()) return;
  m_CronQueue.erase({Entry->second, CommandPntr});
  m_CronDueAt.erase(Entry);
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

IDLE_PATH void KalvaneApp::GatherPolls(const tm& LocalTime, bigtime_t SystemTime) {
  if (m_PollEveryCommandNext) {
    m_PollEveryCommandNext = false;
    for (auto& [Name, CommandPntr] : m_CommandMap) m_PollSet.insert(CommandPntr);
  }
  // Whether a cron Trigger matches depends on the local minute only.
  if (!m_HavePulsed || !SameLocalMinute(LocalTime, m_LastPulseTime)) {
    TriggersIndexed();
    time_t Now = InstantOf(LocalTime);
    if (CronClockMoved(LocalTime, Now, SystemTime)) {
      m_CronQueue.clear();
      for (auto& [CronPntr, DueAt] : m_CronDueAt) m_CronQueue.emplace(DueAt = 0, CronPntr);
    }
    LookAtDueCron(LocalTime, Now);
    m_LastCronLookTime = LocalTime;
    m_LastCronLookSystemTime = SystemTime;
  }
  m_LastPulseTime = LocalTime;
  m_HavePulsed = true;
}

// The queue's instants hold while the wall clock keeps pace with the
// monotonic one, the zone keeps its offset and flag, and the pulse's time
// is the zone's reading of its instant; the first look trusts none.
bool KalvaneApp::CronClockMoved(const tm& LocalTime, time_t Now, bigtime_t SystemTime) const {
  if (!m_HavePulsed) return true;
  if (LocalTime.tm_gmtoff != m_LastCronLookTime.tm_gmtoff ||
      LocalTime.tm_isdst != m_LastCronLookTime.tm_isdst)
    return true;
  time_t Expected =
      InstantOf(m_LastCronLookTime) + (SystemTime - m_LastCronLookSystemTime) / 1000000;
  if (std::llabs(Now - Expected) > kCronClockSlack) return true;
  tm Reading;
  localtime_r(&Now, &Reading);
  Reading.tm_isdst = LocalTime.tm_isdst;
  return !SameLocalMinute(Reading, LocalTime);
}

// Each due Command is tested as a walk of every cron Command would test
// it, then queued at its next start after this minute.
void KalvaneApp::LookAtDueCron(const tm& LocalTime, time_t Now) {
  const time_t MinuteEnd = Now - LocalTime.tm_sec + 59;
  std::map<std::string, time_t> Found;
  while (!m_CronQueue.empty() && m_CronQueue.begin()->first <= Now) {
    Command* CronPntr = m_CronQueue.begin()->second;
    if (HasPollWork(*CronPntr, LocalTime)) m_PollSet.insert(CronPntr);
    QueueCron(CronPntr, NextStartAfter(CronPntr->m_TriggerCronBits, MinuteEnd, Found));
  }
}
