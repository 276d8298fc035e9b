// The log of a Command: the in-memory text, capped, the log file of the
// run in progress, and the time stamp of the log's entries.
#include "exec/CommandLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/KalvaneApp.h"
#include "model/Command.h"
#include "storage/Path.h"
#include "support/Errors.h"

static const int32 MAX_LOG_LENGTH = 2000000;
// What a NUL byte of the output reads as in the in-memory log.
static const char kNulStandIn = '?';

static int64 LogFileLimit() {
  return g_App != nullptr ? g_App->m_LogFileLimit : kDefaultLogFileLimit;
}

// Opens the log file for appending, made 0600 if new; the descriptor, or -1
// with errno set.
static int OpenLogFile(const std::string& LogFilePath) {
  int LogFD = open(LogFilePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (LogFD >= 0) fchmod(LogFD, 0600);
  return LogFD;
}

std::string PreviousLogFilePath(const Command& LoggingCommand) {
  std::string LogFilePath;
  LoggingCommand.GetStockNamesAndPaths(nullptr, &LogFilePath, nullptr, nullptr);
  return JoinPath(JoinPath(ParentPath(ParentPath(LogFilePath)), kPreviousLogsFolderName),
                  LeafName(LogFilePath));
}

// Moves the open log file into the previous logs folder, replacing the one
// before, and goes on in a new file. When it cannot be moved, logging goes
// on in the same file until the next bound's worth; when no new file opens,
// file logging ends for the run.
static void RotateLogFile(Command& Owner) {
  std::string LogFilePath, PreviousPath = PreviousLogFilePath(Owner);
  Owner.GetStockNamesAndPaths(nullptr, &LogFilePath, nullptr, nullptr);
  mkdir(ParentPath(PreviousPath).c_str(), 0700);
  Owner.m_LogFileSize = 0;
  if (rename(LogFilePath.c_str(), PreviousPath.c_str()) != 0) return;
  close(Owner.m_LogFile);
  Owner.m_LogFile = OpenLogFile(LogFilePath);
}

void Command::AppendLogText(const char* AddText, int32 AddLength) {
  // A negative length means a NUL-terminated text; output read from a
  // shell comes with its length and may start with any byte.
  if (AddText == nullptr || AddLength == 0 || (AddLength < 0 && AddText[0] == 0)) return;

  Command* OwnerPntr = this;
  if (IsSubsidiary() && m_CommandAncestor != nullptr) OwnerPntr = m_CommandAncestor;

  if (AddLength < 0) AddLength = static_cast<int32>(strlen(AddText));

  // The file gets everything; a failed or short write ends file logging
  // for the rest of the run, silently.
  if (OwnerPntr->m_LogFile != -1) {
    ssize_t Written = write(OwnerPntr->m_LogFile, AddText, AddLength);
    if (Written != AddLength) {
      close(OwnerPntr->m_LogFile);
      OwnerPntr->m_LogFile = -1;
    } else if ((OwnerPntr->m_LogFileSize += Written) >= LogFileLimit()) {
      RotateLogFile(*OwnerPntr);
    }
  }

  // Clients read the in-memory logs as strings, which would end at a NUL
  // byte: there each NUL becomes "?", byte for byte.
  std::string WithoutNuls;
  if (memchr(AddText, 0, AddLength) != nullptr) {
    WithoutNuls.assign(AddText, AddLength);
    std::replace(WithoutNuls.begin(), WithoutNuls.end(), '\0', kNulStandIn);
    AddText = WithoutNuls.c_str();
  }

  if (g_App != nullptr) g_App->LogReceived(*OwnerPntr, AddText, AddLength);

  // Memory keeps the earliest text up to the cap.
  std::string& Log = OwnerPntr->m_LogAccumulated;
  if (static_cast<int64>(Log.size()) + AddLength >= MAX_LOG_LENGTH)
    AddLength = MAX_LOG_LENGTH - static_cast<int32>(Log.size());
  if (AddLength > 0) Log.append(AddText, AddLength);

  OwnerPntr->ChangeHappened(false);
}

// Opens the directory to see that it is usable; the status of the attempt.
static status_t CheckDirectory(const std::string& DirectoryPath) {
  int DirectoryFD = open(DirectoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirectoryFD < 0) return StatusFromErrno(errno);
  close(DirectoryFD);
  return B_OK;
}

// Makes the directory and every missing parent with permissions 0700.
static void CreateDirectoryWithParents(const std::string& DirectoryPath) {
  for (size_t Slash = DirectoryPath.find('/', 1); ; Slash = DirectoryPath.find('/', Slash + 1)) {
    std::string Partial = DirectoryPath.substr(0, Slash);
    if (mkdir(Partial.c_str(), 0700) == 0) chmod(Partial.c_str(), 0700);
    if (Slash == std::string::npos) return;
  }
}

static std::string TroubleNote(const char* What, const std::string& Path, status_t Code) {
  return std::string("\n") + What + " \"" + Path + "\", error number " + std::to_string(Code) +
         " (" + StatusText(Code) + ").  Logging to file won't be done for this run.\n";
}

void OpenLogFileForRun(Command& RunningCommand) {
  std::string LogFilePath;
  RunningCommand.GetStockNamesAndPaths(nullptr, &LogFilePath, nullptr, nullptr);
  size_t LastSlash = LogFilePath.rfind('/');
  std::string DirectoryPath = LastSlash == std::string::npos ? std::string(".")
                              : LastSlash == 0                ? std::string("/")
                                                              : LogFilePath.substr(0, LastSlash);

  status_t Code = CheckDirectory(DirectoryPath);
  if (Code != B_OK) {
    CreateDirectoryWithParents(DirectoryPath);
    Code = CheckDirectory(DirectoryPath);
  }
  // The notes go straight into memory: not capped, not written to a file.
  if (Code != B_OK) {
    RunningCommand.m_LogAccumulated +=
        TroubleNote("Unable to access log directory of", DirectoryPath, Code);
    return;
  }

  int LogFD = OpenLogFile(LogFilePath);
  if (LogFD < 0) {
    RunningCommand.m_LogAccumulated +=
        TroubleNote("Unable to write to log file", LogFilePath, StatusFromErrno(errno));
    return;
  }
  RunningCommand.m_LogFile = LogFD;
  struct stat Info;
  RunningCommand.m_LogFileSize = fstat(LogFD, &Info) == 0 ? Info.st_size : 0;
  if (RunningCommand.m_LogFileSize >= LogFileLimit()) RotateLogFile(RunningCommand);
}

const char* CurrentTimeAsString() {
  static char s_TimeString[30];
  static const char* const s_DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const s_MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t Now = time(nullptr);
  tm Local{};
  if (localtime_r(&Now, &Local) == nullptr || Local.tm_wday < 0 || Local.tm_wday > 6 ||
      Local.tm_mon < 0 || Local.tm_mon > 11) {
    s_TimeString[0] = 0;
    return s_TimeString;
  }
  // The asctime layout, written without its line end.
  snprintf(s_TimeString, sizeof(s_TimeString), "%s %s%3d %02d:%02d:%02d %d",
           s_DayNames[Local.tm_wday], s_MonthNames[Local.tm_mon], Local.tm_mday, Local.tm_hour,
           Local.tm_min, Local.tm_sec, Local.tm_year + 1900);
  return s_TimeString;
}
