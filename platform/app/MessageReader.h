// Reading a flattened message in any of the forms the platform meets:
// its own and BeOS R5's, each in either byte order. Every count, size and
// offset is checked against the bytes at hand before it is used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/Message.h"

// Whether the bytes are exactly what AddSpecifier(property) flattens: a
// direct specifier, made anew (no specifiers of its own, not delivered,
// not a reply), whose one field is the property string, with no NUL
// before its end; then *property points into the bytes. Only that one
// layout is matched, word by word, as every request of a direct property
// brings it, and such bytes are a message the reader reads through; any
// other bytes are for the reader to judge.
bool IsPlainDirectSpecifier(std::string_view bytes, const char** property);

class BMessageReader {
 public:
  // How far down the inner messages are read.
  enum NestedMessages {
    // Every inner message is read through, at every level of nesting:
    // bytes from outside.
    kReadNested,
    // The bytes are an item of a message, so every inner message in the
    // platform's own form was read through when the item was stored: such
    // an inner message is kept as its bytes, unread.
    kNestedAlreadyRead,
  };

  // depth is the nesting level of the message being read (0 at the top).
  BMessageReader(const char* data, size_t size, int depth,
                 NestedMessages nested = kReadNested);

  // Reads the one message that fills the bytes exactly. With no message,
  // the bytes are only checked.
  status_t Read(BMessage* message);

  // Reads the bytes into message, whose delivery state stays its own; on
  // failure the message is left as it was.
  static status_t ReadInto(BMessage* message, const char* data, size_t size,
                           NestedMessages nested);

 private:
  static status_t ReadIntoEmpty(BMessage* message, const char* data, size_t size,
                                NestedMessages nested);
  status_t ReadHaiku(BMessage* message);
  status_t ReadHaikuField(BMessage* message, size_t index, uint32 fieldCount,
                          uint32 dataSize);
  bool FieldsOverlap(uint32 fieldCount) const;
  status_t ReadR5(BMessage* message);
  status_t ReadR5Field(BMessage* message, size_t* pos, size_t end);

  // Adds a checked field to the message; items are appended with AddItem.
  status_t StartField(BMessage* message, std::string_view name, type_code type, bool fixedSize);
  status_t AddItem(BMessage* message, const unsigned char* item, size_t size);
  // Checks an item of the field being read. When keeping it, an item that
  // is kept in another form than its bytes (turned to host order, or an
  // inner message of another format written anew) is put in rewritten,
  // with asIs cleared.
  status_t CheckItem(bool keeping, const unsigned char* item, size_t size, std::string* rewritten,
                     bool* asIs);
  status_t CheckMessageItem(bool keeping, const char* item, size_t size, std::string* rewritten,
                            bool* asIs);
  // Adds the items kept as their bytes from offset from up to to, each
  // after its size word, to the field being read.
  void AddRun(BMessage* message, size_t from, size_t to);
  bool NamesRepeat();

  uint16 Read16(size_t offset) const;
  uint32 Read32(size_t offset) const;

  const unsigned char* m_Data;
  size_t m_Size;
  int m_Depth;
  NestedMessages m_Nested;
  bool m_Swapped = false;  // written in the other byte order
  // The field being read.
  type_code m_FieldType = 0;
  bool m_FieldFixedSize = false;
  // Every field name so far, pointing into the bytes: the first few in
  // place, so that a small message is checked without an allocation, the
  // rest in m_MoreNames.
  static constexpr size_t kFewNames = 16;
  std::string_view m_FewNames[kFewNames];
  std::vector<std::string_view> m_MoreNames;
  size_t m_NameCount = 0;
};
