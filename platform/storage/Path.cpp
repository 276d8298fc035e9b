#include "storage/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string JoinPath(const std::string& Directory, const std::string& Leaf) {
  if (Directory.empty()) return Leaf;
  if (Directory.back() == '/') return Directory + Leaf;
  return Directory + "/" + Leaf;
}

status_t GetEntryPath(const char* path, std::string* absolutePath, std::string* leafName) {
  if (path == nullptr || absolutePath == nullptr) return B_BAD_VALUE;
  std::string Path = path;
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();

  size_t Slash = Path.rfind('/');
  std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
  std::string Leaf = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  if (Leaf.empty() || Leaf == "." || Leaf == "..") return B_BAD_VALUE;

  char Resolved[PATH_MAX];
  if (realpath(Folder.c_str(), Resolved) == nullptr) return StatusFromErrno(errno);
  *absolutePath = JoinPath(Resolved, Leaf);
  if (leafName != nullptr) *leafName = Leaf;
  return B_OK;
}
