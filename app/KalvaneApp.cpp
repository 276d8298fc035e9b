// The application object: construction and destruction, the pulse, the
// shutdown sequence that quit requests start, the About box, and the
// reporter of background failures.

#include "app/KalvaneApp.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "app/Alert.h"
#include "app/SettingsDirectory.h"
#include "scripting/UsageListing.h"
#include "support/Errors.h"

KalvaneApp* g_App = nullptr;
int g_QuitCountdown = -1;
bool g_SettingsNeedSaving = false;

namespace {
constexpr bigtime_t kPulseInterval = 200000;
constexpr int kQuitCountdownStart = 5;
constexpr bigtime_t kQuitReplyTimeout = 500000;
constexpr bigtime_t kLeastTimeBetweenSaves = 60000000;
}  // namespace

KalvaneApp::KalvaneApp()
    : BApplication("application/kalvane"),
      m_ChangeSerial(GetNextSerialNumber()),
      m_SettingsDirectoryPath(FindSettingsDirectoryPath()) {}

KalvaneApp::~KalvaneApp() {
  ReapBackgroundSave(true);  // quitting saves in the loop, whatever the child had written
  if (m_SaveChildReportPntr != nullptr) munmap(m_SaveChildReportPntr, sizeof(SaveChildReport));
  if (g_SettingsNeedSaving || m_LastPulseSaveFailed) {
    LoadSaveSettings(false);
    g_SettingsNeedSaving = false;
  }
  m_LoadLeftoversDisposal.Wait();
  DeleteAllCommands();
  DeleteAllModels();
  delete m_QuitRequestedStashedMessage;
  m_QuitRequestedStashedMessage = nullptr;
  if (m_SettingsLockFd >= 0) {
    m_RunningGroups.Remove(m_SettingsDirectoryPath);  // quitting time ended them all
    close(m_SettingsLockFd);
  }
}

status_t KalvaneApp::LockSettingsDirectory() {
  return ::LockSettingsDirectory(m_SettingsDirectoryPath, &m_SettingsLockFd);
}

IDLE_PATH void KalvaneApp::RecordRunningGroups() {
  if (m_SettingsLockFd < 0) return;
  // Every running Command is in the poll set until its run has ended, so
  // the set, kept in name order, stands in for a walk of the registry.
  std::vector<const Command*> Running;
  for (const Command* CommandPntr : m_PollSet)
    if (CommandPntr->m_ChildProcessID > 0) Running.push_back(CommandPntr);
  m_RunningGroups.Record(m_SettingsDirectoryPath, Running);
}

void KalvaneApp::ReadyToRun() {
  // Before any trigger can start a second copy beside them.
  if (m_SettingsLockFd >= 0) m_RunningGroups.EndLeftovers(m_SettingsDirectoryPath, *this);
  UpgradeStockFiles();
  SetPulseRate(kPulseInterval);
}

IDLE_PATH void KalvaneApp::Pulse() {
  QuitCountdownStep();

  tm LocalTime = m_PulseLocalTime.LocalTimeOf(time(nullptr));
  PollCommands(LocalTime);
  ReleaseChangesRequests(system_time(), false);
  RecordRunningGroups();

  // One save at a time: changes made while a child writes wait for it, and
  // a fork waits for a pass into huge pages to end, for the load's
  // leftovers to be given back (their thread frees memory) and for the
  // relations it made beside, so that no other thread runs at the fork.
  ReapBackgroundSave(false);
  if (g_SettingsNeedSaving && m_SaveChildPid < 0 && m_HeapHugePages.Settled() &&
      system_time() - m_TimeSettingsWereLastSaved > kLeastTimeBetweenSaves) {
    m_LoadLeftoversDisposal.Wait();
    TriggersIndexed();
    SaveSettingsAtPulse();
    g_SettingsNeedSaving = false;  // also after a failed save
    m_TimeSettingsWereLastSaved = system_time();
  }
}

IDLE_PATH void KalvaneApp::PollCommands(const tm& LocalTime, bigtime_t SystemTime) {
  // Every Command with work is polled with the same local time. A poll can
  // give work to a Command later in the order (a parent that finished
  // flags its children), which this same walk then reaches.
  GatherPolls(LocalTime, SystemTime);
  for (auto Iter = m_PollSet.begin(); Iter != m_PollSet.end();) {
    Command* CommandPntr = *Iter;
    CommandPntr->PollAndUpdate(&LocalTime);
    Iter = HasPollWork(*CommandPntr, LocalTime) ? std::next(Iter) : m_PollSet.erase(Iter);
  }
}

IDLE_PATH void KalvaneApp::QuitCountdownStep() {
  if (g_QuitCountdown > 0) {
    fprintf(stderr, "QORVKalvane quitting in %d.\n", g_QuitCountdown);
    g_QuitCountdown--;
    return;
  }
  if (g_QuitCountdown < 0) return;

  fputs("QORVKalvane quitting time.\n", stderr);
  bool SystemShuttingDown = false;
  if (m_QuitRequestedStashedMessage != nullptr &&
      m_QuitRequestedStashedMessage->FindBool("_shutdown_", &SystemShuttingDown) != B_OK)
    SystemShuttingDown = false;
  bool QuitAllowed = SystemShuttingDown || BApplication::QuitRequested();
  if (m_QuitRequestedStashedMessage != nullptr) {
    ReplyToQuitRequest(m_QuitRequestedStashedMessage, QuitAllowed);
    delete m_QuitRequestedStashedMessage;
    m_QuitRequestedStashedMessage = nullptr;
  }
  if (QuitAllowed) {
    // What ignored the stop of the countdown must not outlive the
    // application.
    for (auto& [Name, CommandPntr] : m_CommandMap) CommandPntr->KillRunLeftAtQuit();
    // Clients waiting for changes hear the last state rather than nothing.
    ReleaseChangesRequests(system_time(), true);
    Quit();  // the loop ends after this pulse
  }
  else
    g_QuitCountdown = -1;  // abandoned; a later request starts again
}

void KalvaneApp::ReplyToQuitRequest(BMessage* RequestPntr, bool QuitAllowed) {
  BMessage Reply(B_REPLY);
  Reply.AddBool("result", QuitAllowed);
  Reply.AddInt32("thread", Thread());
  RequestPntr->SendReply(&Reply, this, kQuitReplyTimeout);
}

IDLE_PATH void KalvaneApp::DispatchMessage(BMessage* MessagePntr, BHandler* TargetPntr) {
  if (MessagePntr->what != B_QUIT_REQUESTED) {
    BApplication::DispatchMessage(MessagePntr, TargetPntr);
    return;
  }
  if (m_QuitRequestedStashedMessage != nullptr) {
    ReplyToQuitRequest(MessagePntr, false);
    return;
  }
  // The application keeps the request until quitting time.
  m_QuitRequestedStashedMessage =
      CurrentMessage() == MessagePntr ? DetachCurrentMessage() : new BMessage(*MessagePntr);
  if (g_QuitCountdown < 0) StartShutdownSequence();
}

void KalvaneApp::StartShutdownSequence() {
  g_QuitCountdown = kQuitCountdownStart;
  fputs("QORVKalvane shutdown sequence started.\n", stderr);
  for (auto& [Name, CommandPntr] : m_CommandMap) {
    if (!CommandPntr->IsRunningOrWaiting()) continue;
    fprintf(stderr, "Stopping running Command \"%s\".\n", Name);
    BMessage StopRequest(B_DELETE_PROPERTY);
    StopRequest.AddSpecifier("Run");
    StopRequest.AddSpecifier("Command", Name);
    PostMessage(&StopRequest);
  }
}

void KalvaneApp::AboutRequested() {
  // The About box shows the introduction of the usage listing.
  std::ostringstream Introduction;
  PrintUsage(Introduction, 0, false);
  std::string Text = Introduction.str();
  while (!Text.empty() && isspace(static_cast<unsigned char>(Text.back()))) Text.pop_back();

  constexpr char kEscapeKey = 0x1B;
  BAlert About("About", Text.c_str(), "Done", nullptr, nullptr, B_INFO_ALERT);
  About.SetShortcut(0, kEscapeKey);
  About.Go();  // returns at once
}

void DisplayErrorMessage(const char* MessageString, int ErrorNumber, const char* TitleString) {
  if (TitleString == nullptr) TitleString = "QORVKalvane Error Message";
  if (MessageString == nullptr)
    MessageString = ErrorNumber == 0 ? "No error, no message, why bother?" : "Something went wrong";

  char Text[2524];
  if (ErrorNumber != 0) {
    snprintf(Text, sizeof(Text), "%s, error code $%X/%d (%s) has occurred.", MessageString,
             static_cast<unsigned>(ErrorNumber), ErrorNumber,
             StatusText(ErrorNumber).c_str());
    MessageString = Text;
  }
  fprintf(stderr, "%s: %s\n", TitleString, MessageString);
  fflush(stderr);
}
