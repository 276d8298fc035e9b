/*
 * Keeps a record of the running Commands' process groups on disk and, at a later start, ends those
 * still alive. Record writes the boot id and then one line a Command: group, leader's start time
 * and escaped name. EndLeftovers reads these lines back, lets IsSameProcessGroup compare each with
 * /proc so that a reused process number is not signalled, and passes the matches to EndGroup. It
 * has to run before the first Record, which would replace the lines it reads.
 */
#include "app/RunningGroups.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/KalvaneApp.h"
#include "exec/CommandLog.h"
#include "model/Command.h"

namespace {

constexpr const char* kRecordFileName = "QORVKalvane Running";
// How long leftovers get to end after SIGTERM before SIGKILL.
constexpr int kGraceMilliseconds = 2000;
constexpr int kWaitStepMilliseconds = 20;

std::string ReadWholeFile(const std::string& Path) {
  std::string Text;
  // A file that can't be opened, or whose last path part is a symbolic link, reads as empty.
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return Text;
  char Buffer[4096];
  for (ssize_t Count; (Count = read(Fd, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, Count);
  close(Fd);
  return Text;
}

std::string BootId() {
  std::string Id = ReadWholeFile("/proc/sys/kernel/random/boot_id");
  while (!Id.empty() && Id.back() == '\n') Id.pop_back();
  return Id;
}

// The fields of /proc/PID/stat after the command name: [0] is the state,
// [2] the process group, [3] the session, [19] the start time.
std::vector<std::string> StatFields(pid_t Pid) {
  std::string Stat = ReadWholeFile("/proc/" + std::to_string(Pid) + "/stat");
  std::vector<std::string> Fields;
  // The command name sits in parentheses and may itself hold spaces or ')', so splitting starts
  // after the last one: "42 (a) b) S 1 42 42" gives S, 1, 42, 42.
  size_t Paren = Stat.rfind(')');
  if (Paren == std::string::npos) return Fields;
  std::istringstream Rest(Stat.substr(Paren + 1));
  for (std::string Field; Rest >> Field;) Fields.push_back(Field);
  return Fields;
}

bool OwnedByUs(pid_t Pid) {
  struct stat Info;
  return stat(("/proc/" + std::to_string(Pid)).c_str(), &Info) == 0 && Info.st_uid == getuid();
}

// A Command's name on one line: backslashes and line ends escaped.
std::string Escaped(const std::string& Name) {
  std::string Text;
  // Backslashes are doubled so that a name with a real backslash before an n stays distinct from
  // one with a line end.
  for (char Letter : Name) Text += Letter == '\\' ? "\\\\" : Letter == '\n' ? "\\n" : std::string(1, Letter);
  return Text;
}

std::string Unescaped(const std::string& Text) {
  std::string Name;
  for (size_t At = 0; At < Text.size(); At++) {
    // The letter after a backslash is consumed with it, so a doubled backslash before an n gives a
    // backslash and an n; a lone one at the end stays.
    if (Text[At] == '\\' && At + 1 < Text.size()) Name += Text[++At] == 'n' ? '\n' : Text[At];
    else Name += Text[At];
  }
  return Name;
}

unsigned long long NumberOf(const std::string& Text) { return strtoull(Text.c_str(), nullptr, 10); }

bool GroupExists(pid_t Group) { return kill(-Group, 0) == 0; }

// SIGTERM (with SIGCONT for stopped members), a grace time, then SIGKILL.
void EndGroup(pid_t Group) {
  kill(-Group, SIGTERM);
  kill(-Group, SIGCONT);
  const timespec Step{0, kWaitStepMilliseconds * 1000000L};
  // Looks at most 2000 / 20 = 100 times, and stops early once the group is gone.
  for (int Waited = 0; Waited < kGraceMilliseconds && GroupExists(Group);
       Waited += kWaitStepMilliseconds)
    nanosleep(&Step, nullptr);
  kill(-Group, SIGKILL);
}

}  // namespace

unsigned long long ProcessStartTime(pid_t Pid) {
  std::vector<std::string> Fields = StatFields(Pid);
  return Fields.size() > 19 ? NumberOf(Fields[19]) : 0;
}

bool IsSameProcessGroup(pid_t Group, unsigned long long StartTime) {
  // Negated for kill, 1 would reach every process this user may signal, and 0 the caller's own
  // group.
  if (Group <= 1) return false;
  std::vector<std::string> Leader = StatFields(Group);
  // While the leader exists it alone decides: a different start time means its number has been
  // reused.
  if (Leader.size() > 19) return OwnedByUs(Group) && NumberOf(Leader[19]) == StartTime;
  // The shell has gone; what it started may still be there, in its group
  // and session, started after it.
  DIR* Processes = opendir("/proc");
  if (Processes == nullptr) return false;
  bool Found = false;
  while (dirent* Entry = readdir(Processes)) {
    pid_t Pid = atoi(Entry->d_name);
    if (Pid <= 0) continue;
    std::vector<std::string> Fields = StatFields(Pid);
    if (Fields.size() > 19 && atoi(Fields[2].c_str()) == Group &&
        atoi(Fields[3].c_str()) == Group && NumberOf(Fields[19]) >= StartTime &&
        OwnedByUs(Pid)) {
      Found = true;
      break;
    }
  }
  closedir(Processes);
  return Found;
}

std::string RunningGroups::PathIn(const std::string& SettingsDirectory) {
  return SettingsDirectory + "/" + kRecordFileName;
}

IDLE_PATH void RunningGroups::Record(const std::string& SettingsDirectory,
                           const std::vector<const Command*>& Running) {
  // Most pulses change nothing: they are answered without an allocation.
  auto SameAsWritten = [&] {
    // m_WrittenOnce tells an empty list already written from nothing written yet; without it a
    // first empty Record would leave an old file in place. Groups are compared by position, so a
    // new order counts as a change.
    return m_WrittenOnce && Running.size() == m_Written.size() &&
           std::equal(Running.begin(), Running.end(), m_Written.begin(),
                      [](const Command* CommandPntr, pid_t Group) {
                        return CommandPntr->m_ChildProcessID == Group;
                      });
  };
  if (SameAsWritten()) return;
  const std::string Path = PathIn(SettingsDirectory);
  std::vector<pid_t> Groups;
  for (const Command* CommandPntr : Running) Groups.push_back(CommandPntr->m_ChildProcessID);

  std::string Text = "boot " + BootId() + "\n";
  for (const Command* CommandPntr : Running)
    Text += std::to_string(CommandPntr->m_ChildProcessID) + " " +
            std::to_string(ProcessStartTime(CommandPntr->m_ChildProcessID)) + " " +
            Escaped(CommandPntr->Name()) + "\n";
  std::string NewPath = Path + ".new";
  // A leftover from an interrupted write would make O_EXCL fail.
  unlink(NewPath.c_str());
  int Fd = open(NewPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return;
  bool Written = write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
  // The rename swaps the whole file in at once, so a reader finds the old record or the new one.
  // m_Written changes only on success, so after a failure the next call with these groups tries
  // again.
  if (close(Fd) == 0 && Written && rename(NewPath.c_str(), Path.c_str()) == 0) {
    m_Written = Groups;
    m_WrittenOnce = true;
  } else {
    unlink(NewPath.c_str());
  }
}

void RunningGroups::EndLeftovers(const std::string& SettingsDirectory, KalvaneApp& App) {
  std::istringstream Lines(ReadWholeFile(PathIn(SettingsDirectory)));
  std::string Line;
  if (!std::getline(Lines, Line) || Line != "boot " + BootId()) return;  // none, or before a reboot
  while (std::getline(Lines, Line)) {
    std::istringstream Fields(Line);
    pid_t Group = 0;
    unsigned long long StartTime = 0;
    if (!(Fields >> Group >> StartTime) || !IsSameProcessGroup(Group, StartTime)) continue;
    std::string Name;
    std::getline(Fields >> std::ws, Name);
    Name = Unescaped(Name);
    EndGroup(Group);
    fprintf(stderr, "Ended process group %d of Command \"%s\", left running by an earlier run.\n",
            int(Group), Name.c_str());
    // The group has been ended by now, whether or not a Command of that name is found.
    if (Command* CommandPntr = App.InternalFindCommand(Name.c_str()))
      CommandPntr->AppendLogText(("\nCommand \"" + Name + "\" was still running from an earlier run " +
                                  "of QORVKalvane (process group " + std::to_string(Group) +
                                  "); it was ended on " + CurrentTimeAsString() + ".\n")
                                     .c_str(),
                                 -1);
  }
  Record(SettingsDirectory, {});
}

void RunningGroups::Remove(const std::string& SettingsDirectory) {
  unlink(PathIn(SettingsDirectory).c_str());
}
