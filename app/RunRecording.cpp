// What the application records of runs beside the Commands themselves: the
// history file, each log's Output window, and the Changes requests held
// until something happens.
#include <ctime>

#include "app/KalvaneApp.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

void KalvaneApp::LoadRunHistory() {
  std::string StateFolder;
  if (find_directory(B_USER_VAR_DIRECTORY, &StateFolder, false) != B_OK) return;
  m_RunHistory.Load(JoinPath(JoinPath(StateFolder, "QORVKalvane"), "History"));
  m_RunHistory.KeepOnly(
      [this](const std::string& Name) { return DoesNamedCommandExist(Name.c_str()); });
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
}

void KalvaneApp::RunEnded(Command& Ended) {
  m_RunHistory.RunEnded(Ended.Name(), time(nullptr), Ended.m_ChildProcessExitCode,
                        Ended.m_StopRequested, Ended.m_RunOutputBytes,
                        OutputOffset(*this, LogOwner(Ended)));
}

void KalvaneApp::LogReceived(Command& Owner, const char* Text, int32 Length) {
  m_OutputWindows[Owner.Name()].Append(Text, size_t(Length));
}

void KalvaneApp::CommandRenamed(const std::string& OldName, const std::string& NewName) {
  m_RunHistory.Renamed(OldName, NewName);
  auto Found = m_OutputWindows.find(OldName);
  if (Found == m_OutputWindows.end()) return;
  OutputWindow Window = std::move(Found->second);
  m_OutputWindows.erase(Found);
  m_OutputWindows[NewName] = std::move(Window);
}

void KalvaneApp::CommandDeleted(const std::string& Name) {
  m_RunHistory.Forget(Name);
  m_OutputWindows.erase(Name);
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

void KalvaneApp::ReleaseChangesRequests(bigtime_t Now, bool All) {
  // A request is held only with its serial, stored back as an int32.
  auto Ready = [this](const BMessage& Request) {
    return Request.GetInt32("held since", 0) != m_ChangeSerial;
  };
  auto MakeReply = [this](const BMessage& Request, BMessage* Reply) {
    AddChangesSince(Request.GetInt32("held since", 0), Reply);
  };
  if (All)
    m_HeldChangesRequests.ReleaseAll(MakeReply);
  else
    m_HeldChangesRequests.Release(Now, Ready, MakeReply);
}
