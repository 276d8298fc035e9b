// A private home for a benchmark: HOME, the XDG folders and TMPDIR all
// point into one fresh temporary folder, removed again at the end, so no
// benchmark reads or writes the user's own files or meets a running
// application.
#pragma once

#include <string>

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& Root() const { return m_Root; }

 private:
  std::string m_Root;
};
