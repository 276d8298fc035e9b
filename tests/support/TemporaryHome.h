// A fresh folder that stands in for the user's home while a test runs:
// HOME, every XDG folder and TMPDIR point into it. The variables and the
// working folder are restored, and the folder removed, when it goes.
//
// Layout: HOME is the folder itself; config/, data/, state/, cache/, run/
// and tmp/ are the XDG folders and TMPDIR. Only run/ (mode 0700) and tmp/
// are made up front; the others are left for the program under test.
#pragma once

#include <string>
#include <vector>

class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  // The folder, with symbolic links resolved.
  const std::string& Root() const { return m_Root; }
  // A path inside the folder.
  std::string Path(const std::string& Relative) const { return m_Root + "/" + Relative; }
  // The variables as NAME=value, for a program given an environment of its own.
  std::vector<std::string> Variables() const;

 private:
  struct SavedVariable {
    const char* Name;
    bool Present;
    std::string Value;
  };

  std::string m_Root;
  std::vector<SavedVariable> m_Saved;
  std::string m_SavedWorkingFolder;
};
