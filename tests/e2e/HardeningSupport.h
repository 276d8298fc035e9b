// Helpers of the hardening tests: a look inside a running kalvane through
// /proc, settings files written ahead of a start, and waiting.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "KalvaneSession.h"
#include "app/Message.h"

// The kalvane process of Session (the one whose HOME is the session's), or -1.
pid_t KalvanePid(const KalvaneSession& Session);
// How many descriptors Pid holds open.
int OpenDescriptorCount(pid_t Pid);
// The processes whose parent is Pid, and those of them that are zombies.
std::vector<pid_t> ChildProcesses(pid_t Pid);
std::vector<pid_t> ZombieChildren(pid_t Pid);

// A Command archive as a settings file holds it.
BMessage CommandArchive(const std::string& Name, const std::string& Template,
                        const std::string& Trigger = "", bool LogFileEnabled = false);
// Writes a settings file holding these Commands (before kalvane starts).
bool WriteSettingsFile(const KalvaneSession& Session, const std::vector<BMessage>& Commands,
                       const std::string& UserTempDir = "");

// The "result" printed by `kalvanectl -o`, without the line end.
std::string ResultOf(const KalvaneSession& Session, const std::vector<std::string>& Words);
