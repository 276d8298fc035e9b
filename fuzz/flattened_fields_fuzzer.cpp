// Feeds arbitrary bytes to LocateFlattenedFields. Whatever it accepts, with
// its inner messages readable one level down, the platform's reader must
// accept too, with the same fields and the same items; and whatever
// ReadsThroughWhereItLies accepts, the reader must read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Message.h"
#include "app/MessageFieldSpans.h"
#include "app/MessageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (ReadsThroughWhereItLies(std::string_view(bytes, size), 0)) {
    BMessage whole;
    if (whole.Unflatten(bytes, size) != B_OK)
      abort();
  }
  uint32 what = 0;
  std::vector<FlattenedField> fields;
  if (LocateFlattenedFields(bytes, size, &what, &fields) != B_OK)
    return 0;
  for (const FlattenedField& field : fields) {
    if (field.Type != B_MESSAGE_TYPE)
      continue;
    for (std::string_view item : field.Items)
      if (BMessageReader(item.data(), item.size(), 1).Read(nullptr) != B_OK)
        return 0;
  }

  BMessage message;
  if (message.Unflatten(bytes, size) != B_OK || message.what != what ||
      message.CountNames(B_ANY_TYPE) != int32(fields.size()))
    abort();
  for (const FlattenedField& field : fields) {
    const std::string name(field.Name);
    type_code type = 0;
    int32 count = 0;
    if (message.GetInfo(name.c_str(), &type, &count) != B_OK || type != field.Type ||
        count != int32(field.Items.size()))
      abort();
    if (field.Type == B_MESSAGE_TYPE)
      continue;  // kept in the form the platform writes, which may differ
    for (int32 index = 0; index < count; index++) {
      const void* item = nullptr;
      ssize_t itemSize = 0;
      if (message.FindData(name.c_str(), type, index, &item, &itemSize) != B_OK ||
          std::string_view(static_cast<const char*>(item), size_t(itemSize)) !=
              field.Items[size_t(index)])
        abort();
    }
  }
  return 0;
}
