/*
 * Prepares the log file for a run and leaves its descriptor in the Command's m_LogFile. The
 * directory is checked, created if the check fails, and checked again before the file is opened.
 * On failure m_LogFile is left untouched and a note is added to m_LogAccumulated.
 */
#include "exec/CommandLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "model/Command.h"
#include "support/Errors.h"

// Opens the directory to see that it is usable; the status of the attempt.
static status_t CheckDirectory(const std::string& DirectoryPath) {
  // O_DIRECTORY makes the open fail when the path names something other than a directory.
  int DirectoryFD = open(DirectoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirectoryFD < 0) return StatusFromErrno(errno);
  close(DirectoryFD);
  return B_OK;
}

// Makes the directory and every missing parent with permissions 0750.
static void CreateDirectoryWithParents(const std::string& DirectoryPath) {
  // Starting at 1 skips the leading slash: "/a/b" tries "/a", then "/a/b".
  for (size_t Slash = DirectoryPath.find('/', 1); ; Slash = DirectoryPath.find('/', Slash + 1)) {
    std::string Partial = DirectoryPath.substr(0, Slash);
    // chmod undoes what the umask took from mkdir's mode, and only on directories made here. A
    // failed mkdir is passed over, as the directory often exists already; the caller's second
    // check tells the outcome.
    if (mkdir(Partial.c_str(), 0750) == 0) chmod(Partial.c_str(), 0750);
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
  // "run.log" gives ".", "/run.log" gives "/".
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

  int LogFD = open(LogFilePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (LogFD < 0) {
    RunningCommand.m_LogAccumulated +=
        TroubleNote("Unable to write to log file", LogFilePath, StatusFromErrno(errno));
    return;
  }
  // Unlike the directories, a file that already existed gets its mode set as well.
  fchmod(LogFD, 0640);
  // Overwrites the old value, so an earlier descriptor must be closed before the call, as
  // RunCommand does.
  RunningCommand.m_LogFile = LogFD;
}
