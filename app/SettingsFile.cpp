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

// Writes all of Bytes and waits until they are on the disk.
status_t WriteAndSync(int Fd, const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Put = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) return StatusFromErrno(errno);
    Done += Put;
  }
  return fsync(Fd) == 0 ? B_OK : StatusFromErrno(errno);
}

}  // namespace

status_t KalvaneApp::LoadSaveSettingsFile(bool DoLoad, bool JustModels, const char* DirectoryPath,
                                          const char* FileName) {
  std::string Path = std::string(DirectoryPath) + "/" + FileName;
  BMessage Settings;
  status_t Status = B_OK;

  // 1. and 2. Loading reads the message whole; saving starts an empty file,
  // readable by the user alone since Values may hold passwords.
  int Fd = -1;
  if (DoLoad) {
    Status = ReadMessageFile(Path, &Settings);
    if (Status != B_OK) return Status;
    if (Settings.what != kSettingsWhatCode) return B_MISMATCHED_VALUES;
  } else {
    Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (Fd < 0) return StatusFromErrno(errno);
    if (fchmod(Fd, 0600) != 0) Status = StatusFromErrno(errno);
  }

  // 3. The user's temporary directory.
  if (!DoLoad) {
    if (Status == B_OK) Status = Settings.AddString(kTemporaryDirectoryFieldName,
                                                    m_UserSpecifiedTemporaryDirectory);
  } else if (!JustModels) {
    const char* TemporaryDirectoryPntr = nullptr;
    if (Settings.FindString(kTemporaryDirectoryFieldName, &TemporaryDirectoryPntr) == B_OK) {
      m_UserSpecifiedTemporaryDirectory = TemporaryDirectoryPntr;
      m_UserSpecifiedTemporaryDirectorySerial = m_ChangeSerial;
    }
  }

  // 4. The Commands, each archived without its subsidiary children, which
  // are entries of their own.
  if (!DoLoad) {
    for (auto& [Name, CommandPntr] : m_CommandMap) {
      if (Status != B_OK) break;
      BMessage Archive(B_ARCHIVED_OBJECT);
      Status = CommandPntr->Archive(&Archive, false);
      if (Status == B_OK) Status = Settings.AddMessage(kCommandListFieldName, &Archive);
    }
  } else if (!JustModels) {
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
      if (!InternalAddCommandGuts(CommandPntr, nullptr, 0)) {
        delete CommandPntr;  // refused, so still ours
        continue;
      }
      CommandPntr->SetStateRecursive(CS_READY_TO_RUN);
    }
    ChangeHappened(false);
  }

  // 5. The Models: a load takes them all (a Model file's count as built
  // in); a save writes only the user's own.
  if (DoLoad) {
    LoadModels(&Settings, JustModels);
    return B_OK;
  }
  for (auto& [Name, ModelPntr] : m_ModelMap) {
    if (Status != B_OK) break;
    if (!ModelPntr->GetBool("builtin", false))
      Status = Settings.AddMessage(kModelListFieldName, ModelPntr);
  }

  // 6. Only a complete message reaches the file.
  std::string Bytes;
  if (Status == B_OK) {
    Settings.what = kSettingsWhatCode;
    Status = Settings.Flatten(&Bytes);
  }
  if (Status == B_OK) Status = WriteAndSync(Fd, Bytes);
  if (close(Fd) != 0 && Status == B_OK) Status = StatusFromErrno(errno);
  return Status;
}
