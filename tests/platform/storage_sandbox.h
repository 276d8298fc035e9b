// The storage tests' fixture: a temporary home, and files and folders made
// inside it by relative path.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/Files.h"
#include "support/TemporaryHome.h"

class StorageSandbox : public testing::Test {
 protected:
  std::string Path(const std::string& Relative) const { return m_Home.Path(Relative); }
  void MakeFile(const std::string& Relative, const std::string& Text = "text") const {
    WriteFile(Path(Relative), Text);
  }
  void MakeFolder(const std::string& Relative) const { mkdir(Path(Relative).c_str(), 0755); }

  TemporaryHome m_Home;
};
