/*
 * Makes the folder first and only then redirects the environment, saving each old value; the
 * destructor undoes this in the opposite order. The table of variables serves both the constructor
 * and Variables(), so a program started with that list sees the same places as the test.
 */
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace {

// Each variable and where it points, relative to the folder.
const std::pair<const char*, const char*> kPlaces[] = {
    {"HOME", ""},
    {"XDG_CONFIG_HOME", "/config"},
    {"XDG_DATA_HOME", "/data"},
    {"XDG_STATE_HOME", "/state"},
    {"XDG_CACHE_HOME", "/cache"},
    {"XDG_RUNTIME_DIR", "/run"},
    {"TMPDIR", "/tmp"},
};

}  // namespace

TemporaryHome::TemporaryHome() {
  std::error_code Error;
  m_SavedWorkingFolder = std::filesystem::current_path(Error).string();
  std::string Pattern = (std::filesystem::temp_directory_path(Error) / "kalvane-test-XXXXXX").string();
  if (Error) Pattern = "/tmp/kalvane-test-XXXXXX";
  if (mkdtemp(Pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary home from " << Pattern;
    // Nothing has been saved or redirected yet, so the destructor leaves the environment alone and
    // removes no folder.
    return;
  }
  m_Root = std::filesystem::canonical(Pattern, Error).string();
  if (Error) m_Root = Pattern;
  mkdir(Path("run").c_str(), 0700);
  mkdir(Path("tmp").c_str(), 0700);

  for (const auto& [Name, Place] : kPlaces) {
    const char* Old = getenv(Name);
    // An unset variable is kept apart from an empty one, so that it is unset again afterwards.
    m_Saved.push_back({Name, Old != nullptr, Old != nullptr ? Old : ""});
    setenv(Name, (m_Root + Place).c_str(), 1);
  }
}

TemporaryHome::~TemporaryHome() {
  for (const SavedVariable& Variable : m_Saved) {
    if (Variable.Present)
      setenv(Variable.Name, Variable.Value.c_str(), 1);
    else
      unsetenv(Variable.Name);
  }
  // A test may have changed into the folder, so the process leaves it before it is removed.
  if (!m_SavedWorkingFolder.empty() && chdir(m_SavedWorkingFolder.c_str()) != 0)
    ADD_FAILURE() << "cannot return to " << m_SavedWorkingFolder;
  std::error_code Ignored;
  if (!m_Root.empty()) std::filesystem::remove_all(m_Root, Ignored);
}

std::vector<std::string> TemporaryHome::Variables() const {
  std::vector<std::string> Result;
  for (const auto& [Name, Place] : kPlaces) Result.push_back(std::string(Name) + "=" + m_Root + Place);
  return Result;
}
