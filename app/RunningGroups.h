// The process groups of the running Commands, kept in a small file of the
// settings folder, so that a start after a crash or a SIGKILL finds the
// shells the last instance left behind, instead of running second copies
// beside them.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class Command;
class KalvaneApp;

class RunningGroups {
 public:
  // Writes the groups of the Commands that have a process now, when they
  // differ from those written last.
  void Record(const std::string& SettingsDirectory, const std::vector<const Command*>& Running);
  // Ends the groups found recorded that are still this user's same
  // processes, each noted in its Command's log (when the library still
  // has it) and on standard error. Then the record is empty.
  void EndLeftovers(const std::string& SettingsDirectory, KalvaneApp& App);
  // The application has ended every group: the record goes.
  void Remove(const std::string& SettingsDirectory);

 private:
  static std::string PathIn(const std::string& SettingsDirectory);
  std::vector<pid_t> m_Written;
  bool m_WrittenOnce = false;
};

// Whether the process group Group is still the one whose leader started at
// StartTime (clock ticks after boot, as /proc says) in this boot, and
// belongs to this user. Also when only members of it remain.
bool IsSameProcessGroup(pid_t Group, unsigned long long StartTime);
// When the process Pid started, in clock ticks after boot; 0 when unknown.
unsigned long long ProcessStartTime(pid_t Pid);
