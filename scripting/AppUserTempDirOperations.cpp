// Changing the user's temporary directory by scripting.

#include <cstdio>
#include <string>

#include "app/KalvaneApp.h"
#include "scripting/AppScriptingOperations.h"

// Checks a new temporary directory, refuses it while a Command is running or waiting, then stores
// it and records the serial of the change. Both refusals come before the first write, so a failed
// call fills ErrorText and leaves the setting and its serial as they were.
status_t ChangeUserTempDir(KalvaneApp* AppPntr, const char* PropertyNamePntr, const char* NewValue,
                           char* ErrorText, size_t ErrorTextSize) {
  // The empty string passes, as it selects the system default, while "tmp/work" is refused for
  // lacking the leading slash.
  if (NewValue[0] != 0 && NewValue[0] != '/') {
    snprintf(ErrorText, ErrorTextSize,
             "The \"%s\" property needs to start with a slash \"/\" since it has to be an "
             "absolute path.  You specified \"%s\"",
             PropertyNamePntr, NewValue);
    return B_BAD_VALUE;
  }
  // Running Commands keep their temporary files where they started.
  for (const auto& [NamePntr, CommandPntr] : AppPntr->m_CommandMap) {
    if (!CommandPntr->IsRunningOrWaiting()) continue;
    snprintf(ErrorText, ErrorTextSize,
             "Can't change \"%s\" to \"%s\" while Command \"%s\" is currently running, try "
             "again later",
             PropertyNamePntr, NewValue, NamePntr);
    return B_BUSY;
  }
  // No trailing slashes; "/" alone becomes "", the system default.
  std::string Directory = NewValue;
  while (!Directory.empty() && Directory.back() == '/') Directory.pop_back();
  // By now "/var/tmp//" has become "/var/tmp".
  AppPntr->m_UserSpecifiedTemporaryDirectory = Directory;
  AppPntr->ChangeHappened(true);
  // Read after ChangeHappened, so that the setting's serial is the one belonging to this change
  // and not the previous one.
  AppPntr->m_UserSpecifiedTemporaryDirectorySerial = AppPntr->m_ChangeSerial;
  return B_OK;
}
