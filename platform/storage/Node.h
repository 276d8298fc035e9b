// BNode: an open file system node and its attributes. On Linux an attribute
// NAME is the extended attribute "user.NAME"; its bytes are the attribute's
// data, and its type code is not stored. The node is opened without
// following a final link, and stays the same node when it is renamed.
#pragma once

#include <sys/types.h>

#include "support/SupportDefs.h"

struct attr_info {
  uint32 type;  // always B_RAW_TYPE: Linux keeps no type with an attribute
  off_t size;
};

class BNode {
 public:
  explicit BNode(const char* path);
  ~BNode();
  BNode(const BNode&) = delete;
  BNode& operator=(const BNode&) = delete;

  status_t InitCheck() const { return m_InitStatus; }

  // B_ENTRY_NOT_FOUND when the node has no such attribute, or cannot carry
  // attributes at all.
  status_t GetAttrInfo(const char* name, attr_info* info) const;
  // Bytes read, or a negative status.
  ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                   size_t length) const;
  // Replaces the attribute's data; only offset 0 is supported. Bytes
  // written, or a negative status (B_NOT_ALLOWED on a link, a device node, a
  // pipe or a socket, B_NOT_SUPPORTED on a file system without attributes).
  ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                    size_t length);
  status_t RemoveAttr(const char* name);

 private:
  int m_Fd = -1;
  bool m_AttributesAllowed = false;  // a regular file or a directory
  status_t m_InitStatus = B_NO_INIT;
};
