// Loading and saving the whole state of the application: the built-in
// Models, the Model files of the add-on folders, and the settings file
// with its backup rotation.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/BuiltInModels.h"
#include "app/KalvaneApp.h"
#include "app/Resources.h"
#include "app/SettingsDirectory.h"
#include "app/SettingsFormat.h"
#include "exec/CommandLog.h"
#include "storage/FindDirectory.h"

namespace {

void ReportSettingsError(bool DoLoad, status_t Status, const char* Text) {
  DisplayErrorMessage(Text, Status, DoLoad ? "Loading Settings Error" : "Saving Settings Error");
}

// Every entry of the "Kalvane" folder of one add-on directory, in name
// order (byte order), so that of two Models of the same name the one in
// the first file wins whatever the file system's order; whatever does not
// load is skipped silently.
void LoadModelFilesFrom(KalvaneApp* AppPntr, directory_which Which) {
  std::string AddOnsPath;
  if (find_directory(Which, &AddOnsPath, false) != B_OK) return;
  std::string ModelsPath = AddOnsPath + "/Kalvane";
  DIR* Directory = opendir(ModelsPath.c_str());
  if (Directory == nullptr) return;
  std::vector<std::string> Names;
  while (dirent* Entry = readdir(Directory)) {
    std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  closedir(Directory);
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names)
    AppPntr->LoadSaveSettingsFile(true, true, ModelsPath.c_str(), Name.c_str());
}

// The first save of a run keeps the file found at start as the backup. It
// becomes the backup by a second link, so that the settings file itself is
// whole at every moment; where links are not possible it is renamed. When
// that file was unreadable, the backup it replaces, the last good copy, is
// kept under another name first.
void BackUpSettingsFile(int DirectoryFd, bool KeepLastGoodBackup) {
  if (KeepLastGoodBackup)
    renameat(DirectoryFd, kSettingsBackupFileName, DirectoryFd, kSettingsOldBackupFileName);
  auto LinkAsBackup = [DirectoryFd] {
    return linkat(DirectoryFd, kSettingsFileName, DirectoryFd, kSettingsBackupFileName, 0);
  };
  int Result = LinkAsBackup();
  if (Result != 0 && errno == EEXIST) {  // the older backup gives way
    unlinkat(DirectoryFd, kSettingsBackupFileName, 0);
    Result = LinkAsBackup();
  }
  if (Result != 0 && errno != ENOENT)  // ENOENT: no settings file to keep
    renameat(DirectoryFd, kSettingsFileName, DirectoryFd, kSettingsBackupFileName);
}

}  // namespace

void KalvaneApp::DefaultSettings() {
  m_UserSpecifiedTemporaryDirectory.clear();
  m_UserSpecifiedTemporaryDirectorySerial = m_ChangeSerial;
  m_LogFileLimit = kDefaultLogFileLimit;

  if (!g_BuiltInModelsRegistered) return;
  size_t Size = 0;
  const void* DataPntr =
      BApplication::AppResources()->LoadResource(B_MESSAGE_TYPE, "Models", &Size);
  BMessage Resource;
  if (DataPntr != nullptr && Resource.Unflatten(static_cast<const char*>(DataPntr), Size) == B_OK)
    LoadModels(&Resource, true);
}

status_t KalvaneApp::LoadSaveSettings(bool DoLoad) {
  char Text[2048];

  // 1. A load starts over from the defaults.
  if (DoLoad) {
    DeleteAllModels();
    DeleteAllCommands();
    DefaultSettings();
    m_SettingsSavedSinceLoad = false;
    m_SettingsFileUnreadableAtLoad = false;
  }

  // 2. The settings folder.
  int DirectoryFd = -1;
  status_t Status = OpenOrCreateSettingsDirectory(m_SettingsDirectoryPath, &DirectoryFd);
  if (Status != B_OK) {
    snprintf(Text, sizeof Text, "Can't create settings directory \"%s\"",
             m_SettingsDirectoryPath.c_str());
    ReportSettingsError(DoLoad, Status, Text);
    return Status;
  }

  // 3. The Model files, the user's before the system's.
  if (DoLoad) {
    LoadModelFilesFrom(this, B_USER_ADDONS_DIRECTORY);
    LoadModelFilesFrom(this, B_BEOS_ADDONS_DIRECTORY);
  }

  // 4. The settings file itself; a save writes the ".new" file.
  const char* FileName = DoLoad ? kSettingsFileName : kSettingsNewFileName;
  Status = LoadSaveSettingsFile(DoLoad, false, m_SettingsDirectoryPath.c_str(), FileName);

  // 5. Whatever was loaded, the relations follow from the Triggers.
  if (DoLoad) RecalculateAncestry();

  // 6. No file at all is the first run, not an error.
  if (DoLoad && Status == B_ENTRY_NOT_FOUND) Status = B_OK;
  if (Status != B_OK) {
    snprintf(Text, sizeof Text, "Can't %s settings file \"%s/%s\"", DoLoad ? "read" : "write",
             m_SettingsDirectoryPath.c_str(), FileName);
    ReportSettingsError(DoLoad, Status, Text);
    if (DoLoad) m_SettingsFileUnreadableAtLoad = true;
    close(DirectoryFd);
    return Status;
  }

  // 7. The new file takes the place of the settings file, after the first
  // save of the run has kept the old one as the backup.
  if (!DoLoad) {
    if (!m_SettingsSavedSinceLoad) {
      BackUpSettingsFile(DirectoryFd, m_SettingsFileUnreadableAtLoad);
      m_SettingsSavedSinceLoad = true;
    }
    if (renameat(DirectoryFd, kSettingsNewFileName, DirectoryFd, kSettingsFileName) != 0) {
      Status = StatusFromErrno(errno);
      snprintf(Text, sizeof Text, "Can't write settings file \"%s/%s\"",
               m_SettingsDirectoryPath.c_str(), kSettingsFileName);
      ReportSettingsError(DoLoad, Status, Text);
      close(DirectoryFd);
      return Status;
    }
    fsync(DirectoryFd);  // the renames themselves reach the disk
  }
  close(DirectoryFd);
  return B_OK;
}
