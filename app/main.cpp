// The program entry: makes sure the standard handles exist, saves them,
// prints the usage listing, runs the application until a quit request ends
// it, and cleans up.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

// A standard handle the program was started without would otherwise be
// taken by the first descriptor opened (a socket, a lock file), and output
// meant for the terminal would land in it. Each closed one reads and
// writes /dev/null instead; open takes the lowest free number, so going up
// from 0 fills exactly the gaps.
void OpenMissingStandardHandles() {
  for (int Handle = STDIN_FILENO; Handle <= STDERR_FILENO; Handle++)
    if (fcntl(Handle, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

// Every running Command holds descriptors, so the soft limit goes up to the
// hard one.
void RaiseDescriptorLimit() {
  rlimit Limit;
  if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur >= Limit.rlim_max) return;
  Limit.rlim_cur = Limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &Limit);
}
}  // namespace

int main(int, char**) {
  OpenMissingStandardHandles();
  // A standard output or error whose reader went away gives write errors,
  // not the end of the program.
  signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();

  g_OriginalStdErr = SaveHandle(STDERR_FILENO);
  g_OriginalStdIn = SaveHandle(STDIN_FILENO);
  g_OriginalStdOut = SaveHandle(STDOUT_FILENO);
  g_LockStdFilesPntr = new BLocker("Std-In-Out-Err Changed Lock");

  std::cout << std::endl << PrintUsage;

  auto AppPntr = std::make_unique<KalvaneApp>();
  // A start-up that was refused says why on standard error and ends with a
  // failing status, so that a service manager sees it.
  bool Started = AppPntr->InitCheck() == B_OK && AppPntr->LockSettingsDirectory() == B_OK;
  if (Started) {
    g_App = AppPntr.get();
    g_App->LoadSettingsAndRunHistory();
    g_App->UpdateWithNewerModels();
    g_App->Run();
  } else if (AppPntr->InitCheck() == B_ALREADY_RUNNING) {
    fputs("QORVKalvane is already running for this user, so this one stops.\n", stderr);
  } else {
    fprintf(stderr, "QORVKalvane could not start: %s.\n", StatusText(AppPntr->InitCheck()).c_str());
  }
  fputs("QORVKalvane shutting down.\n", stderr);
  AppPntr.reset();  // the destructor still finds the application in g_App
  g_App = nullptr;

  delete g_LockStdFilesPntr;
  g_LockStdFilesPntr = nullptr;
  for (int SavedHandle : {g_OriginalStdErr, g_OriginalStdIn, g_OriginalStdOut})
    if (SavedHandle >= 0) close(SavedHandle);
  return Started ? EXIT_SUCCESS : EXIT_FAILURE;
}
