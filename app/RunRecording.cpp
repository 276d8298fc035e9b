// What the application records of runs beside the Commands themselves: the
// history file, each log's Output window, and the Changes requests held
// until something happens.
#include <algorithm>
#include <ctime>
#include <thread>

#include "app/KalvaneApp.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

void KalvaneApp::LoadSettingsAndRunHistory() {
  // 1. The history's file read beside the settings. Until it is in, the
  // load leaves the history alone (a Command the load drops has its runs
  // forgotten in step 2 like any other).
  std::string StateFolder;
  bool HasHistory = find_directory(B_USER_VAR_DIRECTORY, &StateFolder, false) == B_OK;
  std::thread HistoryReader;
  if (HasHistory) {
    m_RunHistoryLoading = true;
    HistoryReader = std::thread([this, Path = JoinPath(JoinPath(StateFolder, "QORVKalvane"),
                                                       "History")] { m_RunHistory.Load(Path); });
  }
  LoadSaveSettings(true);
  if (!HasHistory) return;
  HistoryReader.join();
  m_RunHistoryLoading = false;

  // 2. The runs of Commands the load did not bring dropped: the registry's
  // order, as a list, gives the names, and each is fetched a little ahead
  // of its compare.
  constexpr size_t kFetchAhead = 8;
  const std::vector<Command*>& Commands = CommandsInOrder();
  m_RunHistory.KeepOnly(Commands.size(), [&Commands](size_t Index) {
    if (Index + kFetchAhead < Commands.size()) __builtin_prefetch(Commands[Index + kFetchAhead]);
    return Commands[Index]->Name();
  });
}

static int64 OutputOffset(const KalvaneApp& App, const Command& Owner) {
  const OutputWindow* WindowPntr = App.FindOutputWindow(Owner.Name());
  return WindowPntr == nullptr ? 0 : WindowPntr->Next();
}

static const Command& LogOwner(const Command& Logging) {
  return Logging.IsSubsidiary() && Logging.m_CommandAncestor != nullptr ? *Logging.m_CommandAncestor
                                                                        : Logging;
}

void KalvaneApp::RunStarted(Command& Started) {
  m_RunHistory.RunStarted(Started.Name(), time(nullptr), OutputOffset(*this, LogOwner(Started)));
  WantsPoll(&Started);
  RecordRunningGroups();
}

void KalvaneApp::RunEnded(Command& Ended) {
  m_RunHistory.RunEnded(Ended.Name(), time(nullptr), Ended.m_ChildProcessExitCode,
                        Ended.m_StopRequested, Ended.m_RunOutputBytes,
                        OutputOffset(*this, LogOwner(Ended)));
}

void KalvaneApp::LogReceived(Command& Owner, const char* Text, int32 Length) {
  m_OutputWindows[Owner.Name()].Append(Text, size_t(Length));
}

KalvaneApp::FamilyNameList KalvaneApp::FamilyNames(const Command& Head) const {
  FamilyNameList Members{{&Head, Head.Name()}};
  for (size_t Index = 0; Index < Members.size(); Index++)
    for (const Command* ChildPntr : Members[Index].first->m_CommandChildren)
      if (ChildPntr->IsSubsidiary()) Members.emplace_back(ChildPntr, ChildPntr->Name());
  return Members;
}

void KalvaneApp::FamilyRenamed(const Command& Head, const FamilyNameList& Before) {
  FamilyNameList After = FamilyNames(Head);
  bool SameObjects = !Before.empty() && Before.front().first == &Head;
  if (!SameObjects && Before.size() != After.size()) return;
  for (size_t Index = 0; Index < After.size(); Index++) {
    auto Old =
        SameObjects
            ? std::find_if(Before.begin(), Before.end(),
                           [&](const auto& Entry) { return Entry.first == After[Index].first; })
            : Before.begin() + Index;
    const std::string& NewName = After[Index].second;
    if (Old == Before.end() || Old->second == NewName) continue;
    m_RunHistory.Renamed(Old->second, NewName);
    auto Found = m_OutputWindows.find(Old->second.c_str());
    if (Found == m_OutputWindows.end()) continue;
    OutputWindow Window = std::move(Found->second);
    m_OutputWindows.erase(Found);
    m_OutputWindows[NewName] = std::move(Window);
  }
}

void KalvaneApp::FamilyDeleted(const Command& Head) {
  for (const auto& [MemberPntr, Name] : FamilyNames(Head)) {
    if (!m_RunHistoryLoading) m_RunHistory.Forget(Name);
    m_OutputWindows.erase(Name.c_str());
  }
}

const OutputWindow* KalvaneApp::FindOutputWindow(const char* Name) const {
  auto Found = m_OutputWindows.find(Name);
  return Found == m_OutputWindows.end() ? nullptr : &Found->second;
}

// Serials come from one counter, so "changed since S" is "newer than S",
// wrapping included.
static bool SerialIsNewer(int32 Serial, int32 Since) {
  return static_cast<int32>(static_cast<uint32>(Serial) - static_cast<uint32>(Since)) > 0;
}

void KalvaneApp::AddChangesSince(int32 Since, BMessage* ReplyPntr) const {
  ReplyPntr->AddInt32("serial", m_ChangeSerial);
  for (const auto& [Name, CommandPntr] : m_CommandMap)
    if (SerialIsNewer(CommandPntr->GetSerial(), Since)) ReplyPntr->AddString("result", Name);
}

IDLE_PATH void KalvaneApp::ReleaseChangesRequests(bigtime_t Now, bool All) {
  // A request is held only with its serial, stored back as an int32.
  auto Ready = [this](const BMessage& Request) {
    return Request.GetInt32("held since", 0) != m_ChangeSerial;
  };
  auto MakeReply = [this](const BMessage& Request, BMessage* Reply) {
    AddChangesSince(Request.GetInt32("held since", 0), Reply);
  };
  if (All)
    m_HeldChangesRequests.ReleaseAll(MakeReply);
  else if (m_HeldChangesRequests.WorthReleasing(Now, m_ChangeSerial))
    m_HeldChangesRequests.Release(Now, Ready, MakeReply);
}
