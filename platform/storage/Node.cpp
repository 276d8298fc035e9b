/*
 * Reads, writes and removes extended attributes through one descriptor, opened by the constructor
 * and closed by the destructor. The constructor also records a status and whether the node is of a
 * kind that carries attributes. The attribute methods return a failed status first, then check
 * their arguments, and only after that use the descriptor. Reading goes through the size query,
 * which makes these checks for it.
 */
#include "storage/Node.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

const char kAttributeNamespace[] = "user.";

bool AttributeName(const char* Name, std::string* FullName) {
  if (Name == nullptr || *Name == 0) return false;
  *FullName = std::string(kAttributeNamespace) + Name;
  return true;
}

// Absence of the attribute, and nodes that cannot carry any, read as "none".
status_t MissingOrError(int Error) {
  if (Error == ENODATA || Error == ENOTSUP || Error == EPERM) return B_ENTRY_NOT_FOUND;
  return StatusFromErrno(Error);
}

}  // namespace

BNode::BNode(const char* path) {
  if (path == nullptr || *path == 0) {
    m_InitStatus = B_BAD_VALUE;
    return;
  }
  struct stat Info;
  if (lstat(path, &Info) != 0) {
    m_InitStatus = StatusFromErrno(errno);
    return;
  }
  // Regular files and directories are opened for reading, which is all that
  // attributes need; anything else (a link above all) only as a handle on
  // the node, so nothing is followed and no device is touched.
  m_AttributesAllowed = S_ISREG(Info.st_mode) || S_ISDIR(Info.st_mode);
  // With O_PATH, O_NOFOLLOW opens a final link itself instead of failing. Such a descriptor cannot
  // be used for the fgetxattr family, which is why the methods test m_AttributesAllowed before
  // calling it.
  int Flags = O_CLOEXEC | O_NOFOLLOW | (m_AttributesAllowed ? O_RDONLY | O_NONBLOCK : O_PATH);
  m_Fd = open(path, Flags);
  m_InitStatus = m_Fd < 0 ? StatusFromErrno(errno) : B_OK;
}

BNode::~BNode() {
  if (m_Fd >= 0) close(m_Fd);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const {
  if (m_InitStatus != B_OK) return m_InitStatus;
  std::string FullName;
  if (!AttributeName(name, &FullName) || info == nullptr) return B_BAD_VALUE;
  if (!m_AttributesAllowed) return B_ENTRY_NOT_FOUND;
  // A size of zero asks for the length of the value without copying it.
  ssize_t Size = fgetxattr(m_Fd, FullName.c_str(), nullptr, 0);
  if (Size < 0) return MissingOrError(errno);
  info->type = B_RAW_TYPE;
  info->size = Size;
  return B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t length) const {
  attr_info Info;
  status_t Status = GetAttrInfo(name, &Info);
  if (Status != B_OK) return Status;
  if (offset < 0 || (buffer == nullptr && length > 0)) return B_BAD_VALUE;

  // fgetxattr cannot start at an offset, so the whole value is fetched and the requested part
  // copied out of it.
  std::vector<char> Data(Info.size);
  std::string FullName = kAttributeNamespace + std::string(name);
  ssize_t Size = fgetxattr(m_Fd, FullName.c_str(), Data.data(), Data.size());
  if (Size < 0) return MissingOrError(errno);
  // Reading at or past the end gives 0 bytes, and the subtraction below stays positive. For a
  // 10-byte value, offset 4 with length 20 copies 6 bytes and returns 6.
  if (offset >= Size) return 0;
  size_t Count = std::min(length, (size_t)(Size - offset));
  memcpy(buffer, Data.data() + offset, Count);
  return (ssize_t)Count;
}

ssize_t BNode::WriteAttr(const char* name, type_code, off_t offset, const void* buffer,
                         size_t length) {
  if (m_InitStatus != B_OK) return m_InitStatus;
  std::string FullName;
  if (!AttributeName(name, &FullName) || offset != 0 || (buffer == nullptr && length > 0))
    return B_BAD_VALUE;
  if (!m_AttributesAllowed) return B_NOT_ALLOWED;  // what Linux says for a link
  // Flags of 0 let the call create the attribute or replace its whole value, so there is no way to
  // write at an offset.
  if (fsetxattr(m_Fd, FullName.c_str(), buffer, length, 0) != 0) return StatusFromErrno(errno);
  return (ssize_t)length;
}

status_t BNode::RemoveAttr(const char* name) {
  if (m_InitStatus != B_OK) return m_InitStatus;
  std::string FullName;
  if (!AttributeName(name, &FullName)) return B_BAD_VALUE;
  if (!m_AttributesAllowed) return B_ENTRY_NOT_FOUND;
  if (fremovexattr(m_Fd, FullName.c_str()) != 0) return MissingOrError(errno);
  return B_OK;
}
