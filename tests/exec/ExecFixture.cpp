/*
 * Runs Commands with real shells but under a clock and a message queue that the test controls. A
 * test registers Commands with Add, relates them with Ready, and then pulses: each pulse polls all
 * Commands with a given time, takes the start requests they posted from the application's queue
 * and starts the named Commands. The names and the failures collect in two lists until the test or
 * ClearCommands empties them. The PulseUntil family repeats this until a condition holds or time
 * runs out.
 */
#include "ExecFixture.h"

#include <unistd.h>

#include <regex>

#include "support/WaitUntil.h"

const tm ExecFixture::s_Noon = MakeTime(2031, 6, 15, 12, 0);

tm MakeTime(int Year, int Month, int Day, int Hour, int Minute, int IsDst) {
  tm Time{};
  // Converts to the offsets of tm: June 2031 becomes year 131 and month 5.
  Time.tm_year = Year - 1900;
  Time.tm_mon = Month - 1;
  Time.tm_mday = Day;
  Time.tm_hour = Hour;
  Time.tm_min = Minute;
  Time.tm_isdst = IsDst;
  time_t Seconds = timegm(&Time);  // fills in the day of the week
  gmtime_r(&Seconds, &Time);
  // gmtime_r has set the flag to 0, so the caller's value is put back.
  Time.tm_isdst = IsDst;
  return Time;
}

std::string WithoutTimeStamps(const std::string& Log) {
  static const std::regex TimeStamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                    "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
  return std::regex_replace(Log, TimeStamp, "<T>");
}

void ExecFixture::SetUp() {
  AppFixture::SetUp();
  // A global, so a countdown begun by an earlier test would otherwise carry over into this one.
  g_QuitCountdown = -1;
}

void ExecFixture::TearDown() {
  ClearCommands();
  AppFixture::TearDown();
}

// The order matters: Triggers are made manual so that the pulses below fire none, shells are
// stopped, and requests already queued are dropped unstarted. Only when all runs have ended are
// the Commands deleted.
void ExecFixture::ClearCommands() {
  // Leave no run behind, and start nothing new.
  char ErrorText[2048];
  for (auto& Entry : m_App->m_CommandMap) {
    Entry.second->m_TriggerType = TRG_MANUAL;
    if (Entry.second->m_ChildProcessID > 0)
      Entry.second->StopCommand(ErrorText, sizeof(ErrorText));
  }
  TakeStartRequests();
  EXPECT_TRUE(PulseUntilAllReady());
  m_App->DeleteAllCommands();
  m_StartRequests.clear();
  m_StartFailures.clear();
  g_QuitCountdown = -1;
}

Command* ExecFixture::Add(const char* Name, const char* Line, const char* Trigger,
                          bool Subsidiary) {
  Command* CommandPntr = new Command(Name);
  CommandPntr->m_Template = Line;
  CommandPntr->m_CommandLine = Line;
  CommandPntr->m_Trigger = Trigger;
  CommandPntr->ParseTriggerString();
  CommandPntr->m_Subsidiary = Subsidiary;
  m_App->InternalAddCommandGuts(CommandPntr, nullptr, 0);
  return CommandPntr;
}

void ExecFixture::Ready() {
  m_App->RecalculateAncestry();
  for (auto& Entry : m_App->m_CommandMap) Entry.second->m_CommandState = CS_READY_TO_RUN;
}

std::vector<std::string> ExecFixture::TakeStartRequests() {
  std::vector<std::string> Names;
  InspectableApp::QueuedEntry Queued;
  while (m_App->TakeQueued(&Queued)) {
    BMessage* RequestPntr = Queued.message.get();
    EXPECT_EQ(RequestPntr->what, static_cast<uint32>(B_EXECUTE_PROPERTY));
    BMessage RunSpecifier, CommandSpecifier;
    EXPECT_EQ(RequestPntr->FindMessage("specifiers", 0, &RunSpecifier), B_OK);
    EXPECT_EQ(RequestPntr->FindMessage("specifiers", 1, &CommandSpecifier), B_OK);
    EXPECT_EQ(RunSpecifier.what, static_cast<uint32>(B_DIRECT_SPECIFIER));
    EXPECT_STREQ(RunSpecifier.GetString("property", ""), "Run");
    EXPECT_EQ(CommandSpecifier.what, static_cast<uint32>(B_NAME_SPECIFIER));
    EXPECT_STREQ(CommandSpecifier.GetString("property", ""), "Command");
    Names.push_back(CommandSpecifier.GetString("name", ""));
  }
  return Names;
}

void ExecFixture::Pulse(const tm& Time) {
  for (auto& Entry : m_App->m_CommandMap) Entry.second->PollAndUpdate(&Time);
  HandleStartRequests();
}

// A name is recorded before its start is tried, so a failed start appears in both lists.
void ExecFixture::HandleStartRequests() {
  for (const std::string& Name : TakeStartRequests()) {
    m_StartRequests.push_back(Name);
    Command* TargetPntr = m_App->InternalFindCommand(Name.c_str());
    ASSERT_NE(TargetPntr, nullptr) << Name;
    char ErrorText[2048];
    if (TargetPntr->StartRun(ErrorText, sizeof(ErrorText)) != B_OK)
      m_StartFailures.push_back(ErrorText);
  }
}

bool ExecFixture::PulseUntil(const std::function<bool()>& Done, double Seconds) {
  return WaitUntil(
      [&] {
        if (Done()) return true;
        Pulse(s_Noon);
        return false;
      },
      Seconds);
}

bool ExecFixture::PulseUntilAllReady(double Seconds) {
  return PulseUntil(
      [this] {
        for (auto& Entry : m_App->m_CommandMap)
          if (Entry.second->IsRunningOrWaiting()) return false;
        return true;
      },
      Seconds);
}

// The state is looked at between pulses, so one that is entered and left within a single pulse
// goes unnoticed.
bool ExecFixture::PulseUntilState(Command* CommandPntr, CommandStateEnum State, double Seconds) {
  return PulseUntil([=] { return CommandPntr->m_CommandState == State; }, Seconds);
}
