// Reading a flattened message in any of the forms the platform meets:
// its own and BeOS R5's, each in either byte order. Every count, size and
// offset is checked against the bytes at hand before it is used.
#pragma once

#include <string>
#include <unordered_set>

#include "app/Message.h"

class BMessageReader {
 public:
  // depth is the nesting level of the message being read (0 at the top).
  BMessageReader(const char* data, size_t size, int depth);

  // Reads the one message that fills the bytes exactly.
  status_t Read(BMessage* message);

 private:
  status_t ReadHaiku(BMessage* message);
  status_t ReadHaikuField(BMessage* message, size_t index, uint32 fieldCount,
                          uint32 dataSize);
  status_t ReadR5(BMessage* message);
  status_t ReadR5Field(BMessage* message, size_t* pos, size_t end);

  // Adds a checked field to the message; items are appended with AddItem.
  status_t StartField(BMessage* message, std::string name, type_code type, bool fixedSize);
  status_t AddItem(BMessage* message, const unsigned char* item, size_t size);

  uint16 Read16(size_t offset) const;
  uint32 Read32(size_t offset) const;

  const unsigned char* m_Data;
  size_t m_Size;
  int m_Depth;
  bool m_Swapped = false;  // written in the other byte order
  std::unordered_set<std::string> m_Names;
};
