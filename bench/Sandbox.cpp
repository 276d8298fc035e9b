/*
 * Makes a fresh folder and points the environment at it, so it must exist before code that reads
 * those variables.
 */
#include "Sandbox.h"

#include <cstdlib>
#include <filesystem>

Sandbox::Sandbox() {
  char pattern[] = "/tmp/kalvane-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) std::abort();  // no temporary folder: nothing can be measured
  m_Root = root;
  for (const char* variable :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    setenv(variable, root, 1);
}

Sandbox::~Sandbox() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_Root, ignored);
}
