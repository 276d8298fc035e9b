// Loading and saving the whole state of the application: the built-in
// Models, the Model files of the add-on folders, and the settings file
// with its backup rotation.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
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

// The settings file's folder and the names of it and its working files,
// where symbolic links lead, so that saves write through them.
struct SettingsFileNames {
  explicit SettingsFileNames(const std::string& Path)
      : Folder(Path.substr(0, Path.rfind('/'))),
        File(Path.substr(Path.rfind('/') + 1)),
        New(File + kNewFileSuffix),
        Backup(File + kBackupFileSuffix),
        OldBackup(File + kOldBackupFileSuffix),
        Unreadable(File + kUnreadableFileSuffix) {}
  std::string Folder, File, New, Backup, OldBackup, Unreadable;
};

// How many unreadable settings files are kept side by side at most.
constexpr int kMostUnreadableFilesKept = 100;

// The first save of a run keeps the file found at start as the backup. It
// becomes the backup by a second link, so that the settings file itself is
// whole at every moment; where links are not possible it is renamed. When
// that file was unreadable, the backup it replaces, the last good copy, is
// kept under another name first.
void BackUpSettingsFile(int FolderFd, const SettingsFileNames& Names, bool KeepLastGoodBackup) {
  const char* File = Names.File.c_str();
  const char* Backup = Names.Backup.c_str();
  if (KeepLastGoodBackup) renameat(FolderFd, Backup, FolderFd, Names.OldBackup.c_str());
  auto LinkAsBackup = [&] { return linkat(FolderFd, File, FolderFd, Backup, 0); };
  int Result = LinkAsBackup();
  if (Result != 0 && errno == EEXIST) {  // the older backup gives way
    unlinkat(FolderFd, Backup, 0);
    Result = LinkAsBackup();
  }
  if (Result != 0 && errno != ENOENT)  // ENOENT: no settings file to keep
    renameat(FolderFd, File, FolderFd, Backup);
}

// A settings file that did not load would pass through the backup and be
// replaced there by a later run's first save; it is kept under a name of
// its own instead (a second link, else the file itself is moved), and the
// user is told where. A file kept so before is not kept twice.
void KeepUnreadableSettingsFile(const SettingsFileNames& Names) {
  int FolderFd = open(Names.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FolderFd < 0) return;
  const char* File = Names.File.c_str();
  struct stat Unreadable;
  for (int Number = 1; Number <= kMostUnreadableFilesKept &&
                       fstatat(FolderFd, File, &Unreadable, AT_SYMLINK_NOFOLLOW) == 0;
       Number++) {
    std::string Kept = Names.Unreadable + (Number > 1 ? "." + std::to_string(Number) : "");
    struct stat Existing;
    bool Taken = fstatat(FolderFd, Kept.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
    bool KeptBefore =
        Taken && Existing.st_dev == Unreadable.st_dev && Existing.st_ino == Unreadable.st_ino;
    if (Taken && !KeptBefore) continue;
    if (KeptBefore || linkat(FolderFd, File, FolderFd, Kept.c_str(), 0) == 0 ||
        (errno != EEXIST &&
         renameat2(FolderFd, File, FolderFd, Kept.c_str(), RENAME_NOREPLACE) == 0)) {
      fprintf(stderr, "QORVKalvane keeps the settings file it could not read as \"%s/%s\".\n",
              Names.Folder.c_str(), Kept.c_str());
      break;
    }
  }
  close(FolderFd);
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
  if (!DoLoad) {
    std::string Path;
    status_t Status = PrepareSettingsSave(&Path);
    if (Status != B_OK) return Status;
    return FinishSettingsSave(WriteNewSettingsFile(Path), Path, &m_SettingsSavedSinceLoad);
  }

  // 1. A load starts over from the defaults.
  DeleteAllModels();
  DeleteAllCommands();
  DefaultSettings();
  m_SettingsSavedSinceLoad = false;
  m_SettingsFileUnreadableAtLoad = false;

  // 2. The settings folder.
  int DirectoryFd = -1;
  status_t Status = OpenSettingsFolder(true, &DirectoryFd);
  if (Status != B_OK) return Status;

  // 3. The Model files, the user's before the system's.
  LoadModelFilesFrom(this, B_USER_ADDONS_DIRECTORY);
  LoadModelFilesFrom(this, B_BEOS_ADDONS_DIRECTORY);
  close(DirectoryFd);

  // 4. The settings file itself.
  SettingsFileNames Names(FindSettingsFilePath(m_SettingsDirectoryPath));
  Status = LoadSaveSettingsFile(true, false, Names.Folder.c_str(), Names.File.c_str());

  // 5. Whatever was loaded, the relations follow from the Triggers. (The
  // file is read where it is mapped, so no large message lies between the
  // Commands' memory to be given back.) The file-name index, filled
  // beside, is whole before any Command can run.
  RecalculateAncestry();
  FileNamesIndexed();
  if (m_LoadLeftovers) m_LoadLeftoversDisposal = WorkBeside(std::exchange(m_LoadLeftovers, nullptr));

  // 6. No file at all is the first run, not an error.
  if (Status == B_ENTRY_NOT_FOUND) Status = B_OK;
  if (Status != B_OK) {
    char Text[2048];
    snprintf(Text, sizeof Text, "Can't read settings file \"%s/%s\"", Names.Folder.c_str(),
             Names.File.c_str());
    ReportSettingsError(true, Status, Text);
    m_SettingsFileUnreadableAtLoad = true;
    KeepUnreadableSettingsFile(Names);
  }
  return Status;
}

void KalvaneApp::DisposeAfterTheLoad(std::function<void()> Dispose) {
  m_LoadLeftovers = std::move(Dispose);
}

status_t KalvaneApp::OpenSettingsFolder(bool DoLoad, int* DirectoryFdPntr) {
  status_t Status = OpenOrCreateSettingsDirectory(m_SettingsDirectoryPath, DirectoryFdPntr);
  if (Status != B_OK) {
    char Text[2048];
    snprintf(Text, sizeof Text, "Can't create settings directory \"%s\"",
             m_SettingsDirectoryPath.c_str());
    ReportSettingsError(DoLoad, Status, Text);
  }
  return Status;
}

status_t KalvaneApp::PrepareSettingsSave(std::string* SettingsPathPntr) {
  int DirectoryFd = -1;
  status_t Status = OpenSettingsFolder(false, &DirectoryFd);
  if (Status != B_OK) return Status;
  close(DirectoryFd);
  *SettingsPathPntr = FindSettingsFilePath(m_SettingsDirectoryPath);
  return B_OK;
}

status_t KalvaneApp::WriteNewSettingsFile(const std::string& SettingsPath) {
  SettingsFileNames Names(SettingsPath);
  return LoadSaveSettingsFile(false, false, Names.Folder.c_str(), Names.New.c_str());
}

status_t KalvaneApp::FinishSettingsSave(status_t Status, const std::string& SettingsPath,
                                        bool* SavedSinceLoadPntr) {
  char Text[2048];
  SettingsFileNames Names(SettingsPath);
  if (Status != B_OK) {
    snprintf(Text, sizeof Text, "Can't write settings file \"%s/%s\"", Names.Folder.c_str(),
             Names.New.c_str());
    ReportSettingsError(false, Status, Text);
    return Status;
  }

  // The new file takes the place of the settings file, after the first
  // save of the run has kept the old one as the backup.
  int FolderFd = open(Names.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!*SavedSinceLoadPntr) {
    BackUpSettingsFile(FolderFd, Names, m_SettingsFileUnreadableAtLoad);
    *SavedSinceLoadPntr = true;
  }
  if (renameat(FolderFd, Names.New.c_str(), FolderFd, Names.File.c_str()) != 0) {
    Status = StatusFromErrno(errno);
    snprintf(Text, sizeof Text, "Can't write settings file \"%s/%s\"", Names.Folder.c_str(),
             Names.File.c_str());
    ReportSettingsError(false, Status, Text);
    if (FolderFd >= 0) close(FolderFd);
    return Status;
  }
  fsync(FolderFd);  // the renames themselves reach the disk
  close(FolderFd);
  return B_OK;
}
