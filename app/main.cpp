// The program entry: saves the standard handles, prints the usage listing,
// runs the application until a quit request ends it, and cleans up.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/KalvaneApp.h"
#include "app/OriginalStdFiles.h"
#include "app/StdFilesLock.h"
#include "scripting/UsageListing.h"

namespace {
// A duplicate of Handle that child processes do not inherit.
int SaveHandle(int Handle) {
  return fcntl(Handle, F_DUPFD_CLOEXEC, 0);
}
}  // namespace

int main(int, char**) {
  g_OriginalStdErr = SaveHandle(STDERR_FILENO);
  g_OriginalStdIn = SaveHandle(STDIN_FILENO);
  g_OriginalStdOut = SaveHandle(STDOUT_FILENO);
  g_LockStdFilesPntr = new BLocker("Std-In-Out-Err Changed Lock");

  std::cout << std::endl << PrintUsage;

  auto AppPntr = std::make_unique<KalvaneApp>();
  if (AppPntr->InitCheck() == B_OK) {
    g_App = AppPntr.get();
    g_App->LoadSaveSettings(true);
    g_App->LoadRunHistory();
    g_App->UpdateWithNewerModels();
    g_App->Run();
  }
  fputs("QORVKalvane shutting down.\n", stderr);
  AppPntr.reset();  // the destructor still finds the application in g_App
  g_App = nullptr;

  delete g_LockStdFilesPntr;
  g_LockStdFilesPntr = nullptr;
  for (int SavedHandle : {g_OriginalStdErr, g_OriginalStdIn, g_OriginalStdOut})
    if (SavedHandle >= 0) close(SavedHandle);
  return 0;
}
