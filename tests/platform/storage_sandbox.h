// A temporary home for storage tests: HOME, the XDG folders and TMPDIR all
// point into a fresh folder, removed again afterwards; the variables and the
// working directory are restored.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class StorageSandbox : public testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/kalvane-storage-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    char Resolved[PATH_MAX];
    ASSERT_NE(realpath(Template, Resolved), nullptr);
    m_Root = Resolved;
    ASSERT_NE(getcwd(m_SavedDirectory, sizeof m_SavedDirectory), nullptr);
    for (const char* Name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* Old = getenv(Name);
      m_Saved.push_back({Name, Old != nullptr, Old != nullptr ? Old : ""});
    }
    setenv("HOME", m_Root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_Root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
    setenv("TMPDIR", (m_Root + "/tmp").c_str(), 1);
  }

  void TearDown() override {
    if (chdir(m_SavedDirectory) != 0) ADD_FAILURE() << "cannot return to " << m_SavedDirectory;
    for (const Saved& Variable : m_Saved) {
      if (Variable.Present)
        setenv(Variable.Name, Variable.Value.c_str(), 1);
      else
        unsetenv(Variable.Name);
    }
    if (!m_Root.empty()) system(("rm -rf '" + m_Root + "'").c_str());
  }

  std::string Path(const std::string& Relative) const { return m_Root + "/" + Relative; }

  void MakeFile(const std::string& Relative, const std::string& Text = "text") const {
    std::ofstream(Path(Relative)) << Text;
  }
  void MakeFolder(const std::string& Relative) const { mkdir(Path(Relative).c_str(), 0755); }
  static bool Exists(const std::string& Absolute) {
    struct stat Info;
    return lstat(Absolute.c_str(), &Info) == 0;
  }
  static std::string ReadFile(const std::string& Absolute) {
    std::ifstream In(Absolute);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

  std::string m_Root;

 private:
  struct Saved {
    const char* Name;
    bool Present;
    std::string Value;
  };
  std::vector<Saved> m_Saved;
  char m_SavedDirectory[PATH_MAX] = "/";
};
