// The kept status messages of "Status of all".
#include "scripting/StatusSuiteCache.h"

#include <cstring>
#include <unordered_map>

#include "app/KalvaneApp.h"
#include "exec/CronNextStart.h"
#include "scripting/StatusSuite.h"

RunSummary SummariseRuns(const std::vector<RunRecord>* RunsPntr) {
  RunSummary Summary;
  if (RunsPntr == nullptr || RunsPntr->empty()) return Summary;
  Summary.Count = int32(RunsPntr->size());
  Summary.Started = RunsPntr->back().Started;
  for (auto Run = RunsPntr->rbegin(); Run != RunsPntr->rend(); ++Run) {
    if (Run->Finished == 0) continue;
    Summary.HasFinished = true;
    Summary.Finished = Run->Finished;
    Summary.ExitCode = Run->ExitCode;
    Summary.Stopped = Run->Stopped;
    break;
  }
  return Summary;
}

void StatusCache::AddAll(const KalvaneApp& App, time_t Now, BMessage* ReplyPntr) {
  Clock Seen{Now, {}, 0};
  localtime_r(&Now, &Seen.Local);
  Seen.Minute = Now - Seen.Local.tm_sec;
  if (!RefreshInMapOrder(App, Seen)) {
    TakeMapOrder(App);
    for (Entry& Kept : m_Entries) Refresh(App, Seen, Kept);
  }
  for (const Entry& Kept : m_Entries) ReplyPntr->AddFlattenedMessage("result", Kept.Flattened);
}

// Walks the map and the entries together, refreshing each entry; false at
// the first entry that is not of the map's Command there, by that name.
bool StatusCache::RefreshInMapOrder(const KalvaneApp& App, const Clock& Seen) {
  if (m_Entries.size() != App.m_CommandMap.size()) return false;
  auto Kept = m_Entries.begin();
  for (const auto& [Name, CommandPntr] : App.m_CommandMap) {
    if (Kept->Described != CommandPntr || Kept->Name != CommandPntr->Name()) return false;
    Refresh(App, Seen, *Kept++);
  }
  return true;
}

void StatusCache::Refresh(const KalvaneApp& App, const Clock& Seen, Entry& Kept) const {
  const Command& Described = *Kept.Described;
  StatusInputs Inputs = CurrentInputs(App, Described, Seen, Kept);
  if (!Kept.Made || !Describes(Kept, Described) || !(Kept.Inputs == Inputs))
    Remake(Described, Inputs, Seen.Now, Kept);
}

void StatusCache::TakeMapOrder(const KalvaneApp& App) {
  std::unordered_map<const Command*, Entry*> Earlier;
  for (Entry& Kept : m_Entries) Earlier.emplace(Kept.Described, &Kept);
  std::vector<Entry> Ordered;
  Ordered.reserve(App.m_CommandMap.size());
  for (const auto& [Name, CommandPntr] : App.m_CommandMap) {
    auto Found = Earlier.find(CommandPntr);
    Ordered.push_back(Found == Earlier.end() ? Entry() : std::move(*Found->second));
    Ordered.back().Described = CommandPntr;
  }
  m_Entries = std::move(Ordered);
  for (Entry& Kept : m_Entries) Kept.ExistsKnown = false;
}

bool StatusCache::Describes(const Entry& Kept, const Command& Described) const {
  return Kept.Serial == Described.GetSerial() && Kept.State == Described.m_CommandState &&
         Kept.Pid == Described.m_ChildProcessID && Kept.Disabled == Described.m_Disabled &&
         Kept.Subsidiary == Described.m_Subsidiary &&
         Kept.LogFile == Described.m_LogFileEnabled && Kept.Trigger == Described.m_Trigger &&
         strcmp(Kept.Name.c_str(), Described.Name()) == 0;
}

StatusInputs StatusCache::CurrentInputs(const KalvaneApp& App, const Command& Described,
                                        const Clock& Seen, Entry& Kept) const {
  StatusInputs Inputs;
  const RunHistory& History = App.m_RunHistory;
  if (Kept.NamesVersion != History.NamesVersion() || Kept.Name != Described.Name()) {
    Kept.RunsPntr = History.Runs(Described.Name());
    Kept.NamesVersion = History.NamesVersion();
  }
  if (Kept.HistoryVersion != History.Version() || Kept.Name != Described.Name()) {
    Inputs.Runs = SummariseRuns(Kept.RunsPntr);
    Kept.HistoryVersion = History.Version();
  } else {
    Inputs.Runs = Kept.Inputs.Runs;
  }
  if (Described.m_TriggerType == TRG_NAMED_COMMAND) {
    if (!Kept.ExistsKnown || Kept.Trigger != Described.m_Trigger) {
      Inputs.TriggerExists = App.DoesNamedCommandExist(Described.m_Trigger.c_str());
      Kept.ExistsKnown = true;
    } else {
      Inputs.TriggerExists = Kept.Inputs.TriggerExists;
    }
  }
  if (Described.m_TriggerType == TRG_CRON) {
    Inputs.Minute = Seen.Minute;
    Inputs.StartedThisMinute = SameLocalMinute(Seen.Local, Described.m_LastRunStartTime);
  }
  return Inputs;
}

void StatusCache::Remake(const Command& Described, const StatusInputs& Inputs, time_t Now,
                         Entry& Kept) const {
  BMessage Status;
  MakeStatusMessage(Described, Inputs, Now, &Status);
  Kept.Flattened.clear();
  Status.Flatten(&Kept.Flattened);
  Kept.Serial = Described.GetSerial();
  Kept.State = Described.m_CommandState;
  Kept.Pid = Described.m_ChildProcessID;
  Kept.Disabled = Described.m_Disabled;
  Kept.Subsidiary = Described.m_Subsidiary;
  Kept.LogFile = Described.m_LogFileEnabled;
  Kept.Name = Described.Name();
  Kept.Trigger = Described.m_Trigger;
  Kept.Inputs = Inputs;
  Kept.Made = true;
}
