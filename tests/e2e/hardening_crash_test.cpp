// Killing kalvane at random moments while it saves a large library: each
// restart must find the library whole, as the last finished save left it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HardeningSupport.h"

namespace {

const int kCommandCount = 2000;
const int kRounds = 12;

std::string TemplateOf(int Number) {
  return "echo " + std::to_string(Number) + " " + std::string(1000, 'x');
}

std::string NameOf(int Number) { return "Command " + std::to_string(Number); }

std::string Marker(int Round, char Step) {
  return "/round-" + std::to_string(Round) + Step;
}

int CountOf(const std::string& Text, const std::string& Word) {
  int Count = 0;
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1)) Count++;
  return Count;
}

// Everything the test wrote at the start is there, byte for byte.
void ExpectLibraryWhole(const KalvaneSession& Session) {
  EXPECT_EQ(std::to_string(kCommandCount), ResultOf(Session, {"count", "Command"}));
  for (int Number : {0, kCommandCount / 2, kCommandCount - 1})
    EXPECT_EQ(TemplateOf(Number), ResultOf(Session, {"get", "Template", "of", "Command",
                                                      NameOf(Number)}));
}

// Waits, checking every millisecond, until Path exists (or no longer
// does); the time it took, or -1 after five seconds.
std::chrono::microseconds WaitForFile(const std::string& Path, bool Exists) {
  auto Start = std::chrono::steady_clock::now();
  for (int Try = 0; Try < 5000; Try++) {
    if (FileExists(Path) == Exists)
      return std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - Start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::chrono::microseconds(-1);
}

TEST(HardeningCrash, KilledWhileSavingKeepsTheLastFinishedSave) {
  KalvaneSession Session;
  std::vector<BMessage> Library;
  for (int Number = 0; Number < kCommandCount; Number++)
    Library.push_back(CommandArchive(NameOf(Number), TemplateOf(Number)));
  ASSERT_TRUE(WriteSettingsFile(Session, Library, Marker(0, 'a')));
  const std::string NewFile = Session.SettingsFile() + ".new";

  std::mt19937 Random(12345);
  std::set<std::string> Possible = {Marker(0, 'a')};
  std::chrono::microseconds SaveTime(0);
  for (int Round = 1; Round <= kRounds; Round++) {
    ASSERT_TRUE(Session.Start()) << "round " << Round;
    std::string Found = ResultOf(Session, {"get", "UserTempDir"});
    ASSERT_EQ(1u, Possible.count(Found)) << "round " << Round << " found " << Found;
    ExpectLibraryWhole(Session);
    if (::testing::Test::HasFailure()) return;
    unlink(NewFile.c_str());  // what a killed save left, so the next one shows

    // The first change of a run is saved at the next pulse; the first
    // round lets it finish, to learn how long a save takes.
    Possible = {Found, Marker(Round, 'a')};
    ASSERT_EQ(0, Session.Ctl({"set", "UserTempDir", "to", Marker(Round, 'a')}).ExitCode);
    ASSERT_GE(WaitForFile(NewFile, true).count(), 0) << "no save began";
    if (Round == 1) {
      SaveTime = WaitForFile(NewFile, false);
      ASSERT_GT(SaveTime.count(), 0);
      Possible = {Marker(Round, 'a')};
      Session.SignalAndWait(SIGKILL);
      continue;
    }
    // Every other round a second change is pending at quit and saved then.
    if (Round % 2 == 0) {
      ASSERT_GE(WaitForFile(NewFile, false).count(), 0);
      ASSERT_EQ(0, Session.Ctl({"set", "UserTempDir", "to", Marker(Round, 'b')}).ExitCode);
      Possible.insert(Marker(Round, 'b'));
      pid_t Pid = KalvanePid(Session);
      ASSERT_GT(Pid, 1);
      kill(Pid, SIGTERM);
      ASSERT_GE(WaitForFile(NewFile, true).count(), 0) << "no save at quit";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(Random() % (SaveTime.count() + 1)));
    Session.SignalAndWait(SIGKILL);
  }
  ASSERT_TRUE(Session.Start());
  EXPECT_EQ(1u, Possible.count(ResultOf(Session, {"get", "UserTempDir"})));
  ExpectLibraryWhole(Session);
  EXPECT_EQ(0, CountOf(Session.Stderr(), "Loading Settings Error")) << Session.Stderr();
  RecordProperty("SaveMicroseconds", static_cast<int>(SaveTime.count()));
}

}  // namespace
