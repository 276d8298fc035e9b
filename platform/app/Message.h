// BMessage: a what code and named, typed, multi-valued fields, with
// scripting specifiers and the platform's flattened byte form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/AppDefs.h"
#include "app/MessageField.h"
#include "app/MessageFieldList.h"
#include "support/SupportDefs.h"

class BHandler;
class BMessage;

// Where the reply to a delivered message goes. The transport gives each
// request from a connection one of these; a message without one has its
// reply delivered to the application.
class BReplyTarget {
 public:
  virtual ~BReplyTarget() = default;
  virtual status_t DeliverReply(const BMessage& reply, bigtime_t timeout) = 0;
  // Whoever waits for the reply can no longer take it (a client that went
  // away), so a reply held back for later need not be kept.
  virtual bool IsGone() const { return false; }
};

class BMessage {
 public:
  uint32 what = 0;

  BMessage();
  explicit BMessage(uint32 what);
  // A copy has the fields, the what and the specifier state, but is not
  // delivered: it has no reply target and no reply pending.
  BMessage(const BMessage& other);
  BMessage& operator=(const BMessage& other);
  ~BMessage();

  // --- fields ------------------------------------------------------------
  status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                   type_code* typeFound, int32* countFound = nullptr) const;
  status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
  status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
  int32 CountNames(type_code type) const;  // B_ANY_TYPE counts all
  bool IsEmpty() const;
  // Removes the fields and the specifier state; keeps what and the
  // delivery state.
  void MakeEmpty();
  bool HasSpecifiers() const;
  bool IsSystem() const;
  bool IsReply() const;
  status_t Rename(const char* oldName, const char* newName);

  // Text of the message in the form the hey tool prints it; nested
  // messages are indented.
  std::string ToString() const;
  void PrintToStream() const;

  // --- specifiers --------------------------------------------------------
  status_t AddSpecifier(const char* property);
  status_t AddSpecifier(const char* property, int32 index);
  status_t AddSpecifier(const char* property, int32 index, int32 range);
  status_t AddSpecifier(const char* property, const char* name);
  status_t AddSpecifier(const BMessage* specifier);
  status_t SetCurrentSpecifier(int32 index);
  status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr,
                               int32* what = nullptr, const char** property = nullptr) const;
  status_t PopSpecifier();
  // Whether the specifier at index is a direct one that holds its property
  // and nothing else, as AddSpecifier(property) makes it; then *property
  // is read where this message holds the specifier, without a copy of it.
  bool FindDirectSpecifier(int32 index, const char** property) const;
  // Makes this message the specifier AddSpecifier(property) adds, reusing
  // its storage; gives the property as this message holds it.
  const char* MakeDirectSpecifier(const char* property);

  // --- flattening --------------------------------------------------------
  ssize_t FlattenedSize() const;
  status_t Flatten(char* buffer, ssize_t size) const;
  status_t Flatten(std::string* out) const;
  status_t Flatten(int fd, ssize_t* size = nullptr) const;
  // Reads any of the four byte forms (Haiku and BeOS R5, either byte order).
  // The buffer must hold exactly one message; corrupt or truncated bytes
  // give B_BAD_DATA, an unknown format word B_NOT_A_MESSAGE. On failure the
  // message is left as it was.
  status_t Unflatten(const char* buffer, size_t size);
  // Reads one message from the stream, no byte beyond it.
  status_t Unflatten(int fd);

  // --- adding ------------------------------------------------------------
  status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                   bool isFixedSize = true, int32 count = 1);
  status_t AddString(const char* name, const char* value);
  status_t AddString(const char* name, const std::string& value);
  status_t AddBool(const char* name, bool value);
  status_t AddInt8(const char* name, int8 value);
  status_t AddUInt8(const char* name, uint8 value);
  status_t AddInt16(const char* name, int16 value);
  status_t AddUInt16(const char* name, uint16 value);
  status_t AddInt32(const char* name, int32 value);
  status_t AddUInt32(const char* name, uint32 value);
  status_t AddInt64(const char* name, int64 value);
  status_t AddUInt64(const char* name, uint64 value);
  status_t AddFloat(const char* name, float value);
  status_t AddDouble(const char* name, double value);
  status_t AddMessage(const char* name, const BMessage* message);
  // Adds a message given as the bytes Flatten(std::string*) made of it, so
  // that a message sent often is flattened once. Bytes that do not start
  // with this platform's format or whose size is not the size they tell
  // give B_BAD_DATA.
  status_t AddFlattenedMessage(const char* name, const std::string& flattened);
  // Adds the messages as the values of name, sharing their bytes rather
  // than copying them while this message has no other values of that name.
  status_t AddSharedMessages(const char* name, const BSharedMessages& messages);

  // --- removing ----------------------------------------------------------
  status_t RemoveData(const char* name, int32 index = 0);
  status_t RemoveName(const char* name);

  // --- finding -----------------------------------------------------------
  // An absent field gives B_NAME_NOT_FOUND, one of another type B_BAD_TYPE,
  // an index past the last value B_BAD_INDEX; a typed look-up of an item
  // that is not the type's size (read from a file) gives B_BAD_DATA.
  status_t FindData(const char* name, type_code type, int32 index, const void** data,
                    ssize_t* numBytes) const;
  status_t FindData(const char* name, type_code type, const void** data,
                    ssize_t* numBytes) const;
  status_t FindString(const char* name, const char** value) const;
  status_t FindString(const char* name, int32 index, const char** value) const;
  status_t FindString(const char* name, std::string* value) const;
  status_t FindString(const char* name, int32 index, std::string* value) const;
  status_t FindBool(const char* name, bool* value) const;
  status_t FindBool(const char* name, int32 index, bool* value) const;
  status_t FindInt8(const char* name, int8* value) const;
  status_t FindInt8(const char* name, int32 index, int8* value) const;
  status_t FindUInt8(const char* name, uint8* value) const;
  status_t FindUInt8(const char* name, int32 index, uint8* value) const;
  status_t FindInt16(const char* name, int16* value) const;
  status_t FindInt16(const char* name, int32 index, int16* value) const;
  status_t FindUInt16(const char* name, uint16* value) const;
  status_t FindUInt16(const char* name, int32 index, uint16* value) const;
  status_t FindInt32(const char* name, int32* value) const;
  status_t FindInt32(const char* name, int32 index, int32* value) const;
  status_t FindUInt32(const char* name, uint32* value) const;
  status_t FindUInt32(const char* name, int32 index, uint32* value) const;
  status_t FindInt64(const char* name, int64* value) const;
  status_t FindInt64(const char* name, int32 index, int64* value) const;
  status_t FindUInt64(const char* name, uint64* value) const;
  status_t FindUInt64(const char* name, int32 index, uint64* value) const;
  status_t FindFloat(const char* name, float* value) const;
  status_t FindFloat(const char* name, int32 index, float* value) const;
  status_t FindDouble(const char* name, double* value) const;
  status_t FindDouble(const char* name, int32 index, double* value) const;
  status_t FindMessage(const char* name, BMessage* message) const;
  status_t FindMessage(const char* name, int32 index, BMessage* message) const;

  bool HasData(const char* name, type_code type, int32 index = 0) const;
  bool HasString(const char* name, int32 index = 0) const;

  // The value, or the default when it is absent or of another type.
  const char* GetString(const char* name, const char* defaultValue = nullptr) const;
  bool GetBool(const char* name, bool defaultValue = false) const;
  int32 GetInt32(const char* name, int32 defaultValue = 0) const;

  // --- replacing ---------------------------------------------------------
  status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                       ssize_t numBytes);
  status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
  status_t ReplaceString(const char* name, const char* value);
  status_t ReplaceString(const char* name, int32 index, const char* value);
  status_t ReplaceBool(const char* name, bool value);
  status_t ReplaceInt32(const char* name, int32 value);
  status_t ReplaceInt64(const char* name, int64 value);
  status_t ReplaceMessage(const char* name, const BMessage* message);
  status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

  // --- delivery and replies ----------------------------------------------
  // Sends the reply to where this message came from. Only the first reply
  // to a delivered message goes out (later ones give B_DUPLICATE_REPLY).
  status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr,
                     bigtime_t timeout = B_INFINITE_TIMEOUT);
  status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
  bool WasDelivered() const;
  bool IsSourceWaiting() const;  // delivered, awaiting a reply not yet sent

  // Used by the looper and the transport as they deliver a message.
  void MarkDelivered(std::shared_ptr<BReplyTarget> replyTarget, bool sourceWaiting);
  const std::shared_ptr<BReplyTarget>& ReplyTarget() const;

 private:
  using Field = BMessageField;

  Field* FindField(const char* name);
  const Field* FindField(const char* name) const;
  status_t FindValue(const char* name, type_code type, int32 index,
                     std::string_view* value) const;
  template <typename T>
  status_t FindFixed(const char* name, type_code type, int32 index, T* value) const;
  template <typename T>
  status_t AddFixed(const char* name, type_code type, T value);
  template <typename T>
  status_t ReplaceFixed(const char* name, type_code type, int32 index, T value);
  status_t AddValue(const char* name, type_code type, std::string_view value, bool isFixedSize);
  status_t ReplaceValue(const char* name, type_code type, int32 index, std::string_view value);
  void ClearDeliveryState();

  BMessageFieldList m_Fields;  // in the order they were added
  int32 m_CurrentSpecifier = -1;
  bool m_HasSpecifiers = false;
  bool m_WasDelivered = false;
  bool m_IsReply = false;
  bool m_ReplySent = false;
  bool m_SourceWaiting = false;
  std::shared_ptr<BReplyTarget> m_ReplyTarget;

  friend class BMessageFlattener;
  friend class BMessageReader;
  friend class BMessageText;
};
