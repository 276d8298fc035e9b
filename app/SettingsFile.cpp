// Reading and writing one settings file, or reading the Models of one
// Model file: a flattened 'QKLV' message holding the temporary directory,
// the archived Commands and the user's Models.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"
#include "exec/CommandLog.h"

namespace {

// Reads the message of a file, which must be a plain file: a pipe or a
// device in a Model folder would otherwise hold the load up or never end.
status_t ReadMessageFile(const std::string& Path, BMessage* MessagePntr) {
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return StatusFromErrno(errno);
  struct stat Info;
  status_t Status = B_OK;
  if (fstat(Fd, &Info) != 0)
    Status = StatusFromErrno(errno);
  else if (S_ISDIR(Info.st_mode))
    Status = B_IS_A_DIRECTORY;
  else if (!S_ISREG(Info.st_mode))
    Status = B_BAD_TYPE;
  else
    Status = MessagePntr->Unflatten(Fd);
  close(Fd);
  return Status;
}

// Writes the message and waits until it is on the disk. It is written
// piece by piece, never made whole in memory.
status_t WriteAndSync(int Fd, const BMessage& Message) {
  status_t Status = Message.Flatten(Fd);
  if (Status != B_OK) return Status;
  return fsync(Fd) == 0 ? B_OK : StatusFromErrno(errno);
}

// Every Command of the list, rebuilt and registered, ready to run; an
// entry that does not rebuild into a Command is dropped.
void LoadCommandList(KalvaneApp* AppPntr, const BMessage& Settings) {
  type_code Type = 0;
  int32 Count = 0;
  if (Settings.GetInfo(kCommandListFieldName, &Type, &Count) != B_OK || Type != B_MESSAGE_TYPE)
    Count = 0;
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage Archive;
    if (Settings.FindMessage(kCommandListFieldName, Index, &Archive) != B_OK) continue;
    BArchivable* ObjectPntr = instantiate_object(&Archive);
    Command* CommandPntr = dynamic_cast<Command*>(ObjectPntr);
    if (CommandPntr == nullptr) {
      delete ObjectPntr;
      continue;
    }
    if (!AppPntr->InternalAddCommandGuts(CommandPntr, nullptr, 0)) {
      delete CommandPntr;  // refused, so still ours
      continue;
    }
    CommandPntr->SetStateRecursive(CS_READY_TO_RUN);
  }
  AppPntr->ChangeHappened(false);
}

status_t LoadSettingsFile(KalvaneApp* AppPntr, const std::string& Path, bool JustModels) {
  // 1. and 2. The whole message, which must be a settings message.
  BMessage Settings;
  status_t Status = ReadMessageFile(Path, &Settings);
  if (Status != B_OK) return Status;
  if (Settings.what != kSettingsWhatCode) return B_MISMATCHED_VALUES;

  if (!JustModels) {
    // 3. The user's temporary directory, when the file has one.
    const char* TemporaryDirectoryPntr = nullptr;
    if (Settings.FindString(kTemporaryDirectoryFieldName, &TemporaryDirectoryPntr) == B_OK) {
      AppPntr->m_UserSpecifiedTemporaryDirectory = TemporaryDirectoryPntr;
      AppPntr->m_UserSpecifiedTemporaryDirectorySerial = AppPntr->m_ChangeSerial;
    }
    int64 LogFileLimit = 0;
    if (Settings.FindInt64(kLogFileLimitFieldName, &LogFileLimit) == B_OK && LogFileLimit > 0)
      AppPntr->m_LogFileLimit = LogFileLimit;
    // 4. The Commands.
    LoadCommandList(AppPntr, Settings);
  }

  // 5. The Models; those of a Model file count as built in.
  AppPntr->LoadModels(&Settings, JustModels);
  return B_OK;
}

// The message a save writes: the temporary directory, every Command
// archived without its subsidiary children (they are entries of their
// own), and the Models that are not built in.
status_t BuildSettingsMessage(const KalvaneApp* AppPntr, BMessage* SettingsPntr) {
  status_t Status = SettingsPntr->AddString(kTemporaryDirectoryFieldName,
                                            AppPntr->m_UserSpecifiedTemporaryDirectory);
  if (Status == B_OK && AppPntr->m_LogFileLimit != kDefaultLogFileLimit)
    Status = SettingsPntr->AddInt64(kLogFileLimitFieldName, AppPntr->m_LogFileLimit);
  for (auto& [Name, CommandPntr] : AppPntr->m_CommandMap) {
    if (Status != B_OK) return Status;
    BMessage Archive(B_ARCHIVED_OBJECT);
    Status = CommandPntr->Archive(&Archive, false);
    if (Status == B_OK) Status = SettingsPntr->AddMessage(kCommandListFieldName, &Archive);
  }
  for (auto& [Name, ModelPntr] : AppPntr->m_ModelMap) {
    if (Status != B_OK) return Status;
    if (!ModelPntr->GetBool("builtin", false))
      Status = SettingsPntr->AddMessage(kModelListFieldName, ModelPntr);
  }
  if (Status == B_OK) SettingsPntr->what = kSettingsWhatCode;
  return Status;
}

status_t SaveSettingsFile(const KalvaneApp* AppPntr, const std::string& Path) {
  // 1. An empty file, readable by the user alone since Values may hold
  // passwords. It is made anew, so that whatever stood at its name (a
  // symbolic link to some other file, above all) is neither followed nor
  // written.
  if (unlink(Path.c_str()) != 0 && errno != ENOENT) return StatusFromErrno(errno);
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return StatusFromErrno(errno);
  status_t Status = fchmod(Fd, 0600) == 0 ? B_OK : StatusFromErrno(errno);

  // 3. to 5. The whole message is made first; 6. only a complete one is
  // written, and it is on the disk before the caller renames the file.
  BMessage Settings;
  if (Status == B_OK) Status = BuildSettingsMessage(AppPntr, &Settings);
  if (Status == B_OK) Status = WriteAndSync(Fd, Settings);
  if (close(Fd) != 0 && Status == B_OK) Status = StatusFromErrno(errno);
  return Status;
}

}  // namespace

status_t KalvaneApp::LoadSaveSettingsFile(bool DoLoad, bool JustModels, const char* DirectoryPath,
                                          const char* FileName) {
  std::string Path = std::string(DirectoryPath) + "/" + FileName;
  return DoLoad ? LoadSettingsFile(this, Path, JustModels) : SaveSettingsFile(this, Path);
}
