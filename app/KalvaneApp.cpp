// The application object: construction and destruction, the pulse, and the
// shutdown sequence that quit requests start.

#include "app/KalvaneApp.h"

#include <cstdio>
#include <ctime>

#include "app/SettingsDirectory.h"
#include "model/SerialNumber.h"

KalvaneApp* g_App = nullptr;
int g_QuitCountdown = -1;
bool g_SettingsNeedSaving = false;

namespace {
constexpr bigtime_t PULSE_INTERVAL = 200000;
constexpr int QUIT_COUNTDOWN_START = 5;
constexpr bigtime_t QUIT_REPLY_TIMEOUT = 500000;
constexpr bigtime_t LEAST_TIME_BETWEEN_SAVES = 60000000;
}  // namespace

KalvaneApp::KalvaneApp()
    : BApplication("application/kalvane"),
      m_ChangeSerial(GetNextSerialNumber()),
      m_SettingsDirectoryPath(FindSettingsDirectoryPath()) {}

KalvaneApp::~KalvaneApp() {
  if (g_SettingsNeedSaving || m_LastPulseSaveFailed) {
    LoadSaveSettings(false);
    g_SettingsNeedSaving = false;
  }
  DeleteAllCommands();
  DeleteAllModels();
  delete m_QuitRequestedStashedMessage;
  m_QuitRequestedStashedMessage = nullptr;
}

void KalvaneApp::ReadyToRun() {
  SetPulseRate(PULSE_INTERVAL);
}

void KalvaneApp::Pulse() {
  QuitCountdownStep();

  // Every Command is polled with the same local time.
  time_t Now = time(nullptr);
  tm LocalTime{};
  localtime_r(&Now, &LocalTime);
  for (auto& [Name, CommandPntr] : m_CommandMap) CommandPntr->PollAndUpdate(&LocalTime);
  ReleaseChangesRequests(system_time(), false);

  if (g_SettingsNeedSaving &&
      system_time() - m_TimeSettingsWereLastSaved > LEAST_TIME_BETWEEN_SAVES) {
    m_LastPulseSaveFailed = LoadSaveSettings(false) != B_OK;
    g_SettingsNeedSaving = false;  // also after a failed save
    m_TimeSettingsWereLastSaved = system_time();
  }
}

void KalvaneApp::QuitCountdownStep() {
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
  RequestPntr->SendReply(&Reply, this, QUIT_REPLY_TIMEOUT);
}

void KalvaneApp::DispatchMessage(BMessage* MessagePntr, BHandler* TargetPntr) {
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
  g_QuitCountdown = QUIT_COUNTDOWN_START;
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
