// Writes the settings file of a library of COUNT Commands (see Library.h)
// into the settings folder of the environment, for the whole-process
// figures. Prints the size of the file in bytes.
//   bench-make-library COUNT
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "Library.h"
#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-make-library COUNT\n");
    return 2;
  }
  KalvaneApp App;
  if (App.InitCheck() != B_OK) {
    std::fprintf(stderr, "bench-make-library: %s\n", StatusText(App.InitCheck()).c_str());
    return 1;
  }
  g_App = &App;
  MakeLibrary(&App, std::atoi(argv[1]));
  status_t Status = App.LoadSaveSettings(false);
  g_SettingsNeedSaving = false;
  if (Status != B_OK) return 1;

  struct stat Info;
  std::string Path = App.m_SettingsDirectoryPath + "/" + kSettingsFileName;
  if (stat(Path.c_str(), &Info) != 0) return 1;
  std::printf("%lld\n", static_cast<long long>(Info.st_size));
  g_App = nullptr;
  return 0;
}
