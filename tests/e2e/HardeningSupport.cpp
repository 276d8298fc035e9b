/*
 * Finds the kalvane process of a session by its HOME variable and reads its descriptors, children
 * and zombies from the numbered entries of /proc. The pid that KalvanePid finds is what the other
 * process helpers take, and ZombieChildren filters the list of ChildProcesses. These are
 * snapshots: a process may end between the listing and the reading of its files. The settings half
 * works before a start: CommandArchive builds the messages that WriteSettingsFile flattens to the
 * place where the session keeps its settings.
 */
#include "HardeningSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "app/SettingsFormat.h"
#include "support/TypeConstants.h"

namespace {

// A folder that can't be opened gives an empty list, so OpenDescriptorCount answers 0 for a
// process that has gone.
std::vector<pid_t> NumericEntries(const std::string& Folder) {
  std::vector<pid_t> Result;
  DIR* Directory = opendir(Folder.c_str());
  if (Directory == nullptr) return Result;
  while (dirent* Entry = readdir(Directory)) {
    char* End = nullptr;
    long Number = strtol(Entry->d_name, &End, 10);
    // The whole name must be a number: "self" stops strtol at its first character and "12ab"
    // leaves text behind, so neither counts.
    if (*End == 0 && End != Entry->d_name) Result.push_back(static_cast<pid_t>(Number));
  }
  closedir(Directory);
  return Result;
}

// The parent and the one-letter state of Pid, from /proc/PID/stat.
bool ParentAndState(pid_t Pid, pid_t* Parent, char* State) {
  std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  size_t Close = Stat.rfind(')');  // the name in parentheses may hold anything
  if (Close == std::string::npos) return false;
  // For "42 (a) b) S 7 ..." the rest is " S 7 ...", which gives state S and parent 7.
  std::istringstream Rest(Stat.substr(Close + 1));
  long ParentNumber = 0;
  Rest >> *State >> ParentNumber;
  *Parent = static_cast<pid_t>(ParentNumber);
  return !Rest.fail();
}

}  // namespace

pid_t KalvanePid(const KalvaneSession& Session) {
  const std::string Wanted = "HOME=" + Session.Home();
  for (pid_t Pid : NumericEntries("/proc")) {
    std::string Base = "/proc/" + std::to_string(Pid);
    std::string Command = ReadFile(Base + "/cmdline");
    // "/kalvane" is also found in the path of kalvanectl, so the client has to be ruled out by its
    // longer name.
    if (Command.find("/kalvane") == std::string::npos ||
        Command.find("kalvanectl") != std::string::npos)
      continue;
    std::string Environment = ReadFile(Base + "/environ");
    std::istringstream Variables(Environment);
    // Entries of environ end in a zero byte. Comparing whole entries keeps HOME=/tmp/a from
    // matching HOME=/tmp/ab.
    for (std::string Variable; std::getline(Variables, Variable, '\0');)
      if (Variable == Wanted) return Pid;
  }
  return -1;
}

int OpenDescriptorCount(pid_t Pid) {
  return static_cast<int>(NumericEntries("/proc/" + std::to_string(Pid) + "/fd").size());
}

std::vector<pid_t> ChildProcesses(pid_t Pid) {
  std::vector<pid_t> Result;
  std::string Tasks = "/proc/" + std::to_string(Pid) + "/task/";
  // The kernel lists a child under the thread that created it, so the children files of all
  // threads are joined.
  for (pid_t Task : NumericEntries(Tasks)) {
    std::istringstream Children(ReadFile(Tasks + std::to_string(Task) + "/children"));
    for (long Child; Children >> Child;) Result.push_back(static_cast<pid_t>(Child));
  }
  return Result;
}

std::vector<pid_t> ZombieChildren(pid_t Pid) {
  std::vector<pid_t> Result;
  for (pid_t Child : ChildProcesses(Pid)) {
    pid_t Parent = 0;
    char State = 0;
    if (ParentAndState(Child, &Parent, &State) && State == 'Z') Result.push_back(Child);
  }
  return Result;
}

BMessage CommandArchive(const std::string& Name, const std::string& Template,
                        const std::string& Trigger, bool LogFileEnabled) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", Name.c_str());
  Archive.AddBool("Disabled", false);
  Archive.AddBool("LogFileEnabled", LogFileEnabled);
  Archive.AddBool("Subsidiary", false);
  Archive.AddString("Template", Template.c_str());
  Archive.AddString("Trigger", Trigger.c_str());
  return Archive;
}

bool WriteSettingsFile(const KalvaneSession& Session, const std::vector<BMessage>& Commands,
                       const std::string& UserTempDir) {
  BMessage Settings(kSettingsWhatCode);
  Settings.AddString("UserSpecifiedTemporaryDirectory", UserTempDir.c_str());
  for (const BMessage& Archive : Commands) Settings.AddMessage("CommandList", &Archive);
  std::string Bytes;
  if (Settings.Flatten(&Bytes) != B_OK) return false;
  std::string Folder = Session.Home() + "/config/QORVKalvane";
  // This makes just the last level, as the session's constructor has already made config. The
  // result is ignored because the folder may exist; a real failure shows when the file is read
  // back below.
  mkdir(Folder.c_str(), 0750);
  WriteFile(Session.SettingsFile(), Bytes);
  return ReadFile(Session.SettingsFile()) == Bytes;
}

std::string ResultOf(const KalvaneSession& Session, const std::vector<std::string>& Words) {
  std::vector<std::string> WithOption = {"-o"};
  WithOption.insert(WithOption.end(), Words.begin(), Words.end());
  // The exit status is dropped here, so the text of a failed request comes back in place of a
  // result.
  std::string Output = Session.Ctl(WithOption).Output;
  while (!Output.empty() && Output.back() == '\n') Output.pop_back();
  return Output;
}
