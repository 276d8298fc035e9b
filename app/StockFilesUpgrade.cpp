// Bringing the log and work folders that older versions left up to date:
// they were readable by the user's group (folders 0750, log files 0640),
// and a name's backquotes and backslashes were kept in its file name.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/KalvaneApp.h"
#include "storage/MoveEntry.h"
#include "storage/Path.h"

namespace {

// What older versions replaced in a name used as a file name.
const char* const kOlderFileNameUnsafeCharacters = "/\"$!'";

// Gives the entry Name the mode Private when it has any group or other
// permission; true when it was changed. Links are left alone.
bool MakePrivate(int FolderFd, const char* Name, mode_t Private) {
  struct stat Info;
  if (fstatat(FolderFd, Name, &Info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(Info.st_mode) ||
      (Info.st_mode & 077) == 0)
    return false;
  return fchmodat(FolderFd, Name, (Info.st_mode & 07700) | Private, 0) == 0;
}

// Makes the folder (0700) when missing, else takes group and other access
// from it and, with Files, from the files it holds (0600). The number of
// entries changed.
int MakeFolderPrivate(const std::string& Folder, bool Files) {
  if (mkdir(Folder.c_str(), 0700) == 0) return 0;
  int Changed = MakePrivate(AT_FDCWD, Folder.c_str(), 0700) ? 1 : 0;
  if (!Files) return Changed;
  DIR* Listing = opendir(Folder.c_str());
  if (Listing == nullptr) return Changed;
  while (dirent* Entry = readdir(Listing)) {
    struct stat Info;
    if (fstatat(dirfd(Listing), Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(Info.st_mode) && MakePrivate(dirfd(Listing), Entry->d_name, 0600))
      Changed++;
  }
  closedir(Listing);
  return Changed;
}

// Moves the log file and the work folder of the Command Name from the file
// name that older versions gave it to the present one, when they are there.
void MoveOlderFiles(const char* Name, const std::string& Logs, const std::string& Work) {
  std::string Older = SanitisedCommandName(Name, kOlderFileNameUnsafeCharacters);
  std::string Present = SanitisedCommandName(Name);
  if (Older == Present) return;
  for (const std::string& Folder : {Logs, Work}) {
    std::string From = JoinPath(Folder, Older), To = JoinPath(Folder, Present);
    status_t Status = move_entry(From.c_str(), To.c_str());
    if (Status == B_ENTRY_NOT_FOUND) continue;
    if (Status == B_OK)
      fprintf(stderr, "QORVKalvane: moved \"%s\" to \"%s\", the file name of Command \"%s\".\n",
              From.c_str(), To.c_str(), Name);
    else
      DisplayErrorMessage(("Can't move \"" + From + "\" to \"" + To +
                           "\", the file name of Command \"" + Name + "\"")
                              .c_str(),
                          Status, "Upgrading Files");
  }
}

}  // namespace

void KalvaneApp::UpgradeStockFiles() {
  const std::string Logs = JoinPath(m_SettingsDirectoryPath, kLogsFolderName);
  const std::string Work = JoinPath(m_SettingsDirectoryPath, kWorkFolderName);
  int Changed = MakeFolderPrivate(Logs, true) + MakeFolderPrivate(Work, false);
  if (Changed > 0)
    fprintf(stderr,
            "QORVKalvane: made the log files and work folders in \"%s\" private to you "
            "(folders 0700, files 0600), %d changed.\n",
            m_SettingsDirectoryPath.c_str(), Changed);

  // The Commands whose file name older versions made otherwise: only the
  // two characters that they kept tell the names apart.
  for (Command* CommandPntr : CommandsNamedWithAnyOf("`\\"))
    if (CommandPntr->HasOwnStockPaths()) MoveOlderFiles(CommandPntr->Name(), Logs, Work);
  fflush(stderr);
}
