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

// The Commands lie apart in memory, and after other work none of them is
// in the cache: their compared fields are asked for this many entries
// ahead, so that the walk waits for many lines at once rather than for
// one at a time.
constexpr size_t kPrefetchAhead = 32;

// Inlined always: by itself a function that only asks for lines does
// nothing the compiler must keep, and it drops the call.
[[gnu::always_inline]] inline void PrefetchCompared(const Command& Described, bool PlainOnly) {
  __builtin_prefetch(&Described.m_ChildProcessID);
  __builtin_prefetch(&Described.m_CommandState);
  __builtin_prefetch(&Described.m_Disabled);
  __builtin_prefetch(&Described.m_LogFileEnabled);
  __builtin_prefetch(&Described.m_Subsidiary);
  if (PlainOnly) return;
  __builtin_prefetch(&Described.m_ChangeSerial);
  __builtin_prefetch(&Described.m_LastRunStartTime);
  __builtin_prefetch(&Described.m_Trigger);
  __builtin_prefetch(&Described.m_TriggerType);
}

void StatusCache::AddAll(const KalvaneApp& App, time_t Now, BMessage* ReplyPntr) {
  Clock Seen{Now, {}, 0};
  localtime_r(&Now, &Seen.Local);
  Seen.Minute = Now - Seen.Local.tm_sec;
  if (m_MapVersion != App.m_CommandMapVersion) TakeMapOrder(App);
  const Library Current{App.m_ChangeSerial, App.m_CommandMapVersion,
                        App.m_RunHistory.NamesVersion(), App.m_RunHistory.Version(), Seen.Minute};
  const bool Quiet = Current == m_LastLibrary;
  std::vector<Remade> Changes;
  std::string Flattened;
  for (size_t Index = 0; Index < m_Plain.size(); Index++) {
    if (Index + kPrefetchAhead < m_Plain.size())
      PrefetchCompared(*m_Plain[Index + kPrefetchAhead].Described, Quiet);
    if (Quiet && PlainFieldsSame(m_Plain[Index], *m_Plain[Index].Described)) continue;
    if (Refresh(App, Seen, Index, &Flattened)) Changes.push_back({Index, std::move(Flattened)});
  }
  KeepMessages(Changes);
  m_LastLibrary = Current;
  ReplyPntr->AddSharedMessages("result", m_Messages);
}

// Entries of Commands still in the map under the same name are kept, in
// the map's new order; their messages stay where they were until
// KeepMessages puts them in that order.
void StatusCache::TakeMapOrder(const KalvaneApp& App) {
  std::unordered_map<const Command*, size_t> Earlier;  // the index of each one's entry
  for (size_t Index = 0; Index < m_Plain.size(); Index++)
    Earlier.emplace(m_Plain[Index].Described, Index);
  std::vector<Plain> OrderedPlain;
  std::vector<Entry> Ordered;
  OrderedPlain.reserve(App.m_CommandMap.size());
  Ordered.reserve(App.m_CommandMap.size());
  for (const auto& [Name, CommandPntr] : App.m_CommandMap) {
    auto Found = Earlier.find(CommandPntr);
    bool Same = Found != Earlier.end() && m_Entries[Found->second].Name == CommandPntr->Name();
    OrderedPlain.push_back(Same ? m_Plain[Found->second] : Plain());
    Ordered.push_back(Same ? std::move(m_Entries[Found->second]) : Entry());
    OrderedPlain.back().Described = CommandPntr;
    Ordered.back().ExistsKnown = false;
  }
  m_Plain = std::move(OrderedPlain);
  m_Entries = std::move(Ordered);
  m_MapVersion = App.m_CommandMapVersion;
  m_SlotsMoved = true;
}

bool StatusCache::Refresh(const KalvaneApp& App, const Clock& Seen, size_t Index,
                          std::string* FlattenedPntr) {
  Plain& Shown = m_Plain[Index];
  Entry& Kept = m_Entries[Index];
  const Command& Described = *Shown.Described;
  StatusInputs Inputs = CurrentInputs(App, Described, Seen, Kept);
  if (Kept.Made && PlainFieldsSame(Shown, Described) && Kept.Serial == Described.GetSerial() &&
      Kept.Trigger == Described.m_Trigger && Kept.Inputs == Inputs)
    return false;
  BMessage Status;
  MakeStatusMessage(Described, Inputs, Seen.Now, &Status);
  FlattenedPntr->clear();
  Status.Flatten(FlattenedPntr);
  Shown.State = Described.m_CommandState;
  Shown.Pid = Described.m_ChildProcessID;
  Shown.Disabled = Described.m_Disabled;
  Shown.Subsidiary = Described.m_Subsidiary;
  Shown.LogFile = Described.m_LogFileEnabled;
  Kept.Serial = Described.GetSerial();
  Kept.Name = Described.Name();
  Kept.Trigger = Described.m_Trigger;
  Kept.Inputs = Inputs;
  // Made again with the same bytes (the next start of a cron Command is
  // looked at anew every minute): nothing to keep.
  if (Kept.Made && !m_SlotsMoved && m_Messages.At(Kept.Slot) == *FlattenedPntr) return false;
  Kept.Made = true;
  return true;
}

// Messages of the same size replace the kept ones where they are; else,
// or when the entries moved, the messages are laid out anew in entry order.
void StatusCache::KeepMessages(const std::vector<Remade>& Changes) {
  bool InPlace = !m_SlotsMoved;
  for (size_t Change = 0; InPlace && Change < Changes.size(); Change++)
    InPlace = m_Messages.At(m_Entries[Changes[Change].Index].Slot).size() ==
              Changes[Change].Flattened.size();
  if (InPlace) {
    for (const Remade& Change : Changes)
      m_Messages.Replace(m_Entries[Change.Index].Slot, Change.Flattened);
    return;
  }
  BSharedMessages Ordered;
  Ordered.Reserve(m_Entries.size(), m_Messages.Size());
  auto Next = Changes.begin();
  for (size_t Index = 0; Index < m_Entries.size(); Index++) {
    Entry& Kept = m_Entries[Index];
    if (Next != Changes.end() && Next->Index == Index)
      Ordered.Add((Next++)->Flattened);
    else
      Ordered.Add(m_Messages.At(Kept.Slot));
    Kept.Slot = Index;
  }
  m_Messages = std::move(Ordered);
  m_SlotsMoved = false;
}

// The shown fields that are plain values of the record, which may be set
// in place with no new serial (a run's process is known after its start
// was announced); the others (the name, the Trigger and what is parsed
// from it, the runs) change only with a new serial or version.
bool StatusCache::PlainFieldsSame(const Plain& Kept, const Command& Described) {
  return Kept.State == Described.m_CommandState && Kept.Pid == Described.m_ChildProcessID &&
         Kept.Disabled == Described.m_Disabled && Kept.Subsidiary == Described.m_Subsidiary &&
         Kept.LogFile == Described.m_LogFileEnabled;
}

StatusInputs StatusCache::CurrentInputs(const KalvaneApp& App, const Command& Described,
                                        const Clock& Seen, Entry& Kept) const {
  StatusInputs Inputs;
  const RunHistory& History = App.m_RunHistory;
  if (Kept.NamesVersion != History.NamesVersion()) {
    Kept.RunsPntr = History.Runs(Described.Name());
    Kept.NamesVersion = History.NamesVersion();
  }
  if (Kept.HistoryVersion != History.Version()) {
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
