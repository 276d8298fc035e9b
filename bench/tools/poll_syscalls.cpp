// Polls a library of 10,000 ready Commands, whose Triggers do not fire, a
// hundred times between two getppid calls that mark the stretch, so that
// bench/run.sh can count under strace the system calls the polls make.
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "Library.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"

int main() {
  Sandbox Home;
  KalvaneApp App;
  g_App = &App;
  MakeLibrary(&App, 10000);

  time_t Now = time(nullptr);
  tm LocalTime{};
  localtime_r(&Now, &LocalTime);
  syscall(SYS_getppid);
  for (int Round = 0; Round < 100; Round++)
    for (auto& [Name, CommandPntr] : App.m_CommandMap) CommandPntr->PollAndUpdate(&LocalTime);
  syscall(SYS_getppid);

  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return 0;
}
