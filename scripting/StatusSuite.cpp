// The status suite's answers, for Commands and for the application.
#include "scripting/StatusSuite.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/KalvaneApp.h"
#include "exec/CronNextStart.h"
#include "model/Command.h"
#include "scripting/PropertyTables.h"

namespace {

// What codes of a status message ('STAT') and of a run in a history ('RUN ').
const uint32 kStatusWhat = 0x53544154;
const uint32 kRunWhat = 0x52554E20;

const int32 kDefaultHistoryCount = 20;
const int32 kDefaultNextStartsCount = 5;
// The upper limit of "count" for both History and NextStarts, so one reply stays bounded.
const int32 kMostListed = 100;
// In microseconds, like system_time(), to which the timeout is added: 30 seconds here, and at most
// 300.
const bigtime_t kDefaultChangesTimeout = 30000000;
const bigtime_t kLongestChangesTimeout = 300000000;

// Indexed directly by the enum's value, so the words must stand in the enum's order. A state added
// without a word here would leave a null pointer at its index. The same holds for the trigger
// kinds below.
const char* const STATE_WORDS[CS_MAX] = {"ready", "running", "waiting", "editing"};
const char* const TRIGGER_KIND_WORDS[TRG_MAX] = {"cron", "command", "launch", "manual"};

// An integer field given as int64, int32 or a decimal string (hey sends
// "count=5" as the string "5"); false when absent or not a number.
bool FindInteger(const BMessage& Message, const char* Name, int64* ValuePntr) {
  int64 Large = 0;
  int32 Small = 0;
  const char* Text = nullptr;
  if (Message.FindInt64(Name, &Large) == B_OK) {
    *ValuePntr = Large;
  } else if (Message.FindInt32(Name, &Small) == B_OK) {
    *ValuePntr = Small;
  } else if (Message.FindString(Name, &Text) == B_OK) {
    char* End = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long Parsed = strtoll(Text, &End, 10);
    // Refuses text without digits, text with something after the number ("5s") and numbers out of
    // range. The caller's value is untouched then, which IntegerOr relies on.
    if (End == Text || *End != 0 || errno != 0) return false;
    *ValuePntr = Parsed;
  } else {
    return false;
  }
  return true;
}

// A field that is there but can't be read counts as absent: "count=abc" gives Default, not an
// error. Range checks are left to the caller.
int64 IntegerOr(const BMessage& Message, const char* Name, int64 Default) {
  int64 Value = Default;
  FindInteger(Message, Name, &Value);
  return Value;
}

bool TriggerExists(const std::string& Trigger) {
  return g_App != nullptr && g_App->DoesNamedCommandExist(Trigger.c_str());
}

// "trigger kind", "trigger text" and "trigger exists" (Exists) of a Trigger.
void AddTriggerDescription(const std::string& Trigger, TriggerTypeEnum Kind, const CronBitset& Bits,
                           bool Exists, BMessage* MessagePntr) {
  // Kind is used as an index, so it must be below TRG_MAX.
  MessagePntr->AddString("trigger kind", TRIGGER_KIND_WORDS[Kind]);
  char Printed[256];
  // A cron Trigger is printed back from its parsed bits, which shows the client how it was
  // understood rather than how it was typed. If it can't be printed, the stored text is given
  // instead.
  if (Kind == TRG_CRON && Bits.ToString(Printed, sizeof(Printed)))
    MessagePntr->AddString("trigger text", Printed);
  else
    MessagePntr->AddString("trigger text", Trigger.c_str());
  if (Kind == TRG_NAMED_COMMAND) MessagePntr->AddBool("trigger exists", Exists);
}

// The Command whose name the output window is looked up by: the ancestor for a subsidiary that has
// one, else the Command itself.
const Command& LogOwner(const Command& Logging) {
  return Logging.IsSubsidiary() && Logging.m_CommandAncestor != nullptr ? *Logging.m_CommandAncestor
                                                                        : Logging;
}

// --- a Command's properties ----------------------------------------------------

void GetHistory(Command* CommandPntr, ScriptingRequest& Request) {
  int64 Count = IntegerOr(*Request.MessagePntr, "count", kDefaultHistoryCount);
  if (Count < 1 || Count > kMostListed) {
    Request.Fail(B_BAD_VALUE, "The \"count\" of History must be from 1 to %d, not %lld",
                 int(kMostListed), static_cast<long long>(Count));
    return;
  }
  const std::vector<RunRecord>* RunsPntr = g_App->m_RunHistory.Runs(CommandPntr->Name());
  // No recorded runs is not an error: the request succeeds with no "result" at all. The newest run
  // is at the back, hence the reverse walk; with count=5 and three runs, three entries are added.
  if (RunsPntr != nullptr) {
    for (auto Run = RunsPntr->rbegin(); Run != RunsPntr->rend() && Count > 0; ++Run, --Count) {
      BMessage Entry(kRunWhat);
      Entry.AddInt64("started", Run->Started);
      // A Finished of 0 marks a run still going on, which has no end, exit code or byte count to
      // show yet.
      if (Run->Finished != 0) {
        Entry.AddInt64("finished", Run->Finished);
        Entry.AddInt32("exit code", Run->ExitCode);
        Entry.AddBool("stopped", Run->Stopped);
        Entry.AddInt64("bytes", Run->Bytes);
      }
      // Negative means there is no value. 0 is a valid one, so it must not be left out.
      if (Run->From >= 0) Entry.AddInt64("from", Run->From);
      if (Run->To >= 0) Entry.AddInt64("to", Run->To);
      Request.ReplyPntr->AddMessage("result", &Entry);
    }
  }
  Request.Succeed();
}

void GetOutput(Command* CommandPntr, ScriptingRequest& Request) {
  const OutputWindow* WindowPntr = g_App->FindOutputWindow(LogOwner(*CommandPntr).Name());
  // Stands in when the Command has no output window, so that the reply has the same fields either
  // way. It is declared out here because WindowPntr may point to it until the end.
  OutputWindow Empty;
  if (WindowPntr == nullptr) WindowPntr = &Empty;
  // Read sets this to where the returned text starts, which the reply gives as "from"; a client
  // goes on by sending "next" as its next "from".
  int64 First = 0;
  std::string Text =
      WindowPntr->Read(IntegerOr(*Request.MessagePntr, "from", WindowPntr->Oldest()), &First);
  Request.ReplyPntr->AddString("result", Text.c_str());
  Request.ReplyPntr->AddInt64("from", First);
  Request.ReplyPntr->AddInt64("next", WindowPntr->Next());
  // Tells of the Command asked about, even when the text comes from its ancestor's window.
  Request.ReplyPntr->AddBool("running", CommandPntr->IsRunningOrWaiting());
  Request.Succeed();
}

// --- the application's properties ------------------------------------------------

void GetAllStatus(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  AppPntr->m_StatusCache.AddAll(*AppPntr, time(nullptr), Request.ReplyPntr);
  // A client can hand this serial to Changes and so wait for whatever happens after this snapshot.
  Request.ReplyPntr->AddInt32("serial", AppPntr->m_ChangeSerial);
  Request.Succeed();
}

// Holds the request when nothing has changed yet: it is answered later, by
// the release of held requests.
void GetChanges(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  int64 Timeout = IntegerOr(*Request.MessagePntr, "timeout", kDefaultChangesTimeout);
  if (Timeout < 0 || Timeout > kLongestChangesTimeout) {
    Request.Fail(B_BAD_VALUE,
                 "The \"timeout\" of Changes must be from 0 to %lld microseconds, not %lld",
                 static_cast<long long>(kLongestChangesTimeout), static_cast<long long>(Timeout));
    return;
  }
  int64 Given = 0;
  bool HasSerial = FindInteger(*Request.MessagePntr, "serial", &Given);
  int32 Since = static_cast<int32>(Given);
  // Held only when the client's serial is the current one and it is willing to wait: serial=1234
  // waits while m_ChangeSerial is 1234, and is answered at once when that is 1235. The request
  // must also be the one the application is handling now, since DetachCurrentMessage takes that
  // message and no other.
  if (HasSerial && Since == AppPntr->m_ChangeSerial && Timeout > 0 &&
      AppPntr->CurrentMessage() == Request.MessagePntr) {
    std::unique_ptr<BMessage> Held(AppPntr->DetachCurrentMessage());
    // The serial is stored again as an int32, whatever type the client sent it in. The deadline
    // below is absolute, and neither Succeed nor Fail is called, since the request has no answer
    // yet.
    Held->AddInt32("held since", Since);
    AppPntr->m_HeldChangesRequests.Hold(std::move(Held), system_time() + Timeout);
    Request.Held = true;
    return;
  }
  // Changed already, or nothing to wait for: the answer is the current one.
  if (HasSerial)
    AppPntr->AddChangesSince(Since, Request.ReplyPntr);
  else
    Request.ReplyPntr->AddInt32("serial", AppPntr->m_ChangeSerial);
  Request.Succeed();
}

void GetNextStarts(ScriptingRequest& Request) {
  const char* Trigger = nullptr;
  if (Request.MessagePntr->FindString("data", &Trigger) != B_OK) {
    Request.Fail(B_BAD_VALUE, "NextStarts needs the Trigger to read in the \"data\" string");
    return;
  }
  int64 Count = IntegerOr(*Request.MessagePntr, "count", kDefaultNextStartsCount);
  if (Count < 1 || Count > kMostListed) {
    Request.Fail(B_BAD_VALUE, "The \"count\" of NextStarts must be from 1 to %d, not %lld",
                 int(kMostListed), static_cast<long long>(Count));
    return;
  }
  CronBitset Bits;
  // Reached only once the arguments are checked, so a refused request gets no partial description
  // in its reply.
  TriggerTypeEnum Kind = ClassifyTrigger(Trigger, &Bits);
  AddTriggerDescription(Trigger, Kind, Bits, TriggerExists(Trigger), Request.ReplyPntr);
  time_t After = static_cast<time_t>(IntegerOr(*Request.MessagePntr, "after", time(nullptr)));
  // Each start found becomes the next After, so count=3 asks NextCronStart up to three times, each
  // time from the previous result. The list ends early when no further start is found.
  time_t Start = 0;
  // A Trigger that is not a time has no starts: the reply just says so.
  while (Kind == TRG_CRON && Count-- > 0 && NextCronStart(Bits, After, &Start)) {
    Request.ReplyPntr->AddInt64("result", Start);
    After = Start;
  }
  Request.Succeed();
}

}  // namespace

// --- the status message ------------------------------------------------------------

void MakeStatusMessage(const Command& Described, time_t Now, BMessage* StatusPntr) {
  // Looks up by itself what StatusCache otherwise keeps between requests. Minute and
  // StartedThisMinute stay at their defaults, because they only serve the cache's comparison and
  // the message isn't built from them.
  StatusInputs Inputs;
  Inputs.Runs =
      SummariseRuns(g_App == nullptr ? nullptr : g_App->m_RunHistory.Runs(Described.Name()));
  if (Described.m_TriggerType == TRG_NAMED_COMMAND)
    Inputs.TriggerExists = TriggerExists(Described.m_Trigger);
  MakeStatusMessage(Described, Inputs, Now, StatusPntr);
}

// StatusCache reuses a message while the Command's compared fields, its serial, its Trigger and
// the Inputs are unchanged. Anything new shown here must therefore be covered by one of those, or
// "Status of all" would go on giving the old value. Now may affect the result only through its
// local minute.
void MakeStatusMessage(const Command& Described, const StatusInputs& Inputs, time_t Now,
                       BMessage* StatusPntr) {
  StatusPntr->what = kStatusWhat;
  StatusPntr->AddString("name", Described.Name());
  StatusPntr->AddString("state", STATE_WORDS[Described.m_CommandState]);
  StatusPntr->AddBool("disabled", Described.m_Disabled);
  StatusPntr->AddBool("subsidiary", Described.m_Subsidiary);
  StatusPntr->AddBool("log file", Described.m_LogFileEnabled);
  StatusPntr->AddString("trigger", Described.m_Trigger.c_str());
  AddTriggerDescription(Described.m_Trigger, Described.m_TriggerType, Described.m_TriggerCronBits,
                        Inputs.TriggerExists, StatusPntr);
  // Given only for a cron Command that is ready and not disabled; in other states the field is
  // absent rather than 0.
  time_t Start = 0;
  if (Described.m_TriggerType == TRG_CRON && Described.m_CommandState == CS_READY_TO_RUN &&
      !Described.m_Disabled &&
      NextCommandStart(Described.m_TriggerCronBits, Described.m_LastRunStartTime, Now, &Start))
    StatusPntr->AddInt64("next start", Start);
  // The process id may be set later than the running state, so a running Command can be shown
  // without one.
  if (Described.m_CommandState == CS_RUNNING && Described.m_ChildProcessID > 0)
    StatusPntr->AddInt32("pid", Described.m_ChildProcessID);

  const RunSummary& Runs = Inputs.Runs;
  // During a run these fields describe two different runs. With one run from 100 to 160 and
  // another begun at 200, "started" is 200 while "finished" is 160, with the exit code of the
  // earlier run.
  if (Runs.Count > 0) StatusPntr->AddInt64("started", Runs.Started);
  if (Runs.HasFinished) {
    StatusPntr->AddInt64("finished", Runs.Finished);
    StatusPntr->AddInt32("exit code", Runs.ExitCode);
    StatusPntr->AddBool("stopped", Runs.Stopped);
  }
  StatusPntr->AddInt32("runs", Runs.Count);
  StatusPntr->AddInt32("serial", Described.GetSerial());
}

// --- dispatch --------------------------------------------------------------------------

void DispatchCommandStatusProperty(Command* CommandPntr, ScriptingRequest& Request) {
  // Returning without Succeed or Fail leaves the request's result as it was set before the call;
  // the default case below relies on this too.
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_STATUS: {
      BMessage Status;
      // Built anew rather than taken from StatusCache, which serves only the application's Status.
      MakeStatusMessage(*CommandPntr, time(nullptr), &Status);
      Request.ReplyPntr->AddMessage("result", &Status);
      Request.Succeed();
      break;
    }
    case PN_HISTORY: GetHistory(CommandPntr, Request); break;
    case PN_OUTPUT: GetOutput(CommandPntr, Request); break;
    default: break;
  }
}

void DispatchAppStatusProperty(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_STATUS: GetAllStatus(AppPntr, Request); break;
    case PN_CHANGES: GetChanges(AppPntr, Request); break;
    case PN_NEXT_STARTS: GetNextStarts(Request); break;
    default: break;
  }
}

void StopRunWithGrace(Command* CommandPntr, ScriptingRequest& Request) {
  int64 Grace = 0;
  bool Graced = FindInteger(*Request.MessagePntr, "grace", &Grace);
  // Checked before StopRun, so a request with a bad grace leaves the run alone.
  if (Graced && Grace < 0) {
    Request.Fail(B_BAD_VALUE, "The \"grace\" of a stop must be 0 or more seconds, not %lld",
                 static_cast<long long>(Grace));
    return;
  }
  Request.ErrorCode = CommandPntr->StopRun(Request.ErrorText, int(Request.ErrorTextSize));
  // The kill is arranged only if the stop succeeded and a grace was given. Seconds become
  // microseconds: grace=10 sets the deadline 10000000 after now, and grace=0 makes it due at once.
  if (Graced && Request.ErrorCode == B_OK)
    CommandPntr->KillAfterGrace(system_time() + Grace * 1000000);
}
