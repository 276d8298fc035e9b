// A message written to a new file in the flattened form as it is made,
// field after field, with no BMessage in between: the bytes are those
// BMessage::Flatten writes of a message given the same fields in the same
// order through the same Add calls. Messages nest as the items of a
// message field. Whatever follows the outermost message's headers goes
// out in large writes whenever no nested message is open; those headers
// are written last, at the start of the file.
//
// A writer may instead make the items of a message field in memory, to be
// made apart (on another thread, say) and added whole to a writer to a
// file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/DescriptorWriter.h"
#include "app/Message.h"
#include "app/MessageFormat.h"
#include "app/MessageHeaders.h"
#include "storage/WriteBehind.h"

// A field name and its hash, both worked out when the program is compiled.
struct BFieldName {
  consteval BFieldName(const char* name) : text(name), hash(HashName(text)) {}
  std::string_view text;
  uint32 hash;
};

class BFlatMessageWriter {
 public:
  // fd is a new, empty file; it is written from its start.
  explicit BFlatMessageWriter(int fd);
  // From here on the file's disk writes start behind the writes
  // (BWriteBehind): for a large file, whose sync would otherwise wait for
  // all of them. They stop when the outermost message ends.
  void WriteBehind();
  // Makes the items of a message field in memory: each message begun at
  // the top is one item.
  BFlatMessageWriter();
  BFlatMessageWriter(const BFlatMessageWriter&) = delete;
  BFlatMessageWriter& operator=(const BFlatMessageWriter&) = delete;

  // Begins a message of fieldCount fields: the outermost one, or the next
  // item of the open message field.
  void BeginMessage(uint32 what, size_t fieldCount);
  // Ends the innermost message. Ending the outermost one writes the rest
  // and gives the first failure of the whole message: B_BAD_VALUE for a
  // message that got other fields than it was begun with or a field
  // without items, what BMessage's Add calls refuse (see CheckNewItem),
  // B_BUFFER_OVERFLOW for a size past its 32-bit word, or the write's.
  status_t EndMessage();

  // A field, which must be given at least one item.
  void BeginField(BFieldName name, type_code type, bool fixedSize);
  // One item, as BMessage::AddData takes it (a message item is kept in
  // the form Flatten writes).
  void AddItem(std::string_view item);
  // One item that is a whole message, as BMessage::AddMessage adds it.
  void AddMessageItem(const BMessage& message);
  void EndField();

  // The items made in memory, as the flattened form lays them out (each
  // after its size word), how many, and the first failure in making them.
  std::string_view Items() const { return m_Buffer; }
  uint32 ItemCount() const { return m_Frames[0].fieldItems; }
  status_t Status() const { return m_Status; }
  // Starts over with no items, keeping the memory.
  void ClearItems();
  // Takes the memory for size bytes of items, and for messages nested
  // deeper than archives go, ahead: making items that fit allocates
  // nothing large.
  void Reserve(size_t size);
  // Adds the items made in memory by another writer to the open field,
  // which must be a message field.
  void AddItems(const BFlatMessageWriter& made);

  // Fields of one item, as BMessage's Add calls of the same names make them.
  void AddString(BFieldName name, const char* value);
  void AddBool(BFieldName name, bool value);
  void AddInt64(BFieldName name, int64 value);

 private:
  // A message being written and its open field. Positions count the bytes
  // of the whole file.
  struct Frame {
    uint32 what = 0;
    size_t fieldCount = 0;
    BMessageHeaders headers;
    uint64 headersAt = 0;   // unused for the outermost message, kept in m_OuterHeaders
    uint64 sizeWordAt = 0;  // of the item a nested message is
    bool fieldOpen = false;
    std::string_view fieldName;
    uint32 fieldNameHash = 0;
    type_code fieldType = 0;
    bool fieldFixedSize = false;
    uint32 fieldItems = 0;
    size_t fieldFirstItemSize = 0;
    uint64 fieldDataAt = 0;
  };

  // Where the next byte goes.
  uint64 Position() const { return m_Written + m_Buffer.size(); }
  // The buffered byte at position at, which no write has taken yet.
  char* At(uint64 at) { return m_Buffer.data() + (at - m_Written); }
  void Append(const void* bytes, size_t size);
  // An item checked and in its final form.
  void AppendItem(std::string_view item);
  // The innermost message, when it has an open field (of messages, if
  // asked); else null, and the writer has failed.
  Frame* OpenField(bool messages);
  // The header bytes of the innermost message.
  char* Headers();
  void Fail(status_t status);
  // Writes the buffer out once it is large and nothing in it waits to be
  // filled in.
  void WriteIfDue();
  // Writes the buffer out, then more.
  void WriteOut(std::string_view more = {});

  const bool m_ToMemory;
  BDescriptorWriter m_Out;
  std::unique_ptr<BWriteBehind> m_WriteBehind;
  std::string m_Buffer;
  uint64 m_Written = 0;  // bytes handed to m_Out
  std::string m_OuterHeaders;
  // The open messages, outermost first; m_Frames[m_Depth] and on are
  // spares, kept for their buffers.
  std::vector<Frame> m_Frames;
  size_t m_Depth = 0;
  status_t m_Status = B_OK;
};
