/*
 * Joins and splits paths purely as text; the file system is consulted only by CanonicalPath,
 * through realpath. GetEntryPath builds on the others: it trims the path, splits off the leaf,
 * resolves the folder and joins the leaf back on. The folder must therefore exist, but the entry
 * need not.
 */
#include "storage/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string JoinPath(const std::string& Directory, const std::string& Leaf) {
  if (Directory.empty()) return Leaf;
  if (Directory.back() == '/') return Directory + Leaf;
  return Directory + "/" + Leaf;
}

std::string ParentPath(const std::string& Path) {
  size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

std::string LeafName(const std::string& Path) {
  size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

status_t CanonicalPath(const std::string& Path, std::string* Result) {
  char Resolved[PATH_MAX];
  if (realpath(Path.c_str(), Resolved) == nullptr) return StatusFromErrno(errno);
  *Result = Resolved;
  return B_OK;
}

status_t GetEntryPath(const char* path, std::string* absolutePath, std::string* leafName) {
  if (path == nullptr || absolutePath == nullptr) return B_BAD_VALUE;
  std::string Path = path;
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();

  std::string Leaf = LeafName(Path);
  // Both "" and "/" arrive here with an empty leaf, since the trimming stops at one character.
  if (Leaf.empty() || Leaf == "." || Leaf == "..") return B_BAD_VALUE;

  std::string Folder;
  status_t Status = CanonicalPath(ParentPath(Path), &Folder);
  if (Status != B_OK) return Status;
  *absolutePath = JoinPath(Folder, Leaf);
  if (leafName != nullptr) *leafName = Leaf;
  return B_OK;
}
