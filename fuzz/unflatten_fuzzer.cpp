// Feeds arbitrary bytes to BMessage::Unflatten. Whatever it accepts must
// flatten, read back to the same bytes, and print; nested messages must be
// readable too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Message.h"

static void Visit(const BMessage& message) {
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    if (type != B_MESSAGE_TYPE)
      continue;
    for (int32 k = 0; k < count; k++) {
      BMessage inner;
      if (message.FindMessage(name, k, &inner) != B_OK)
        abort();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BMessage message;
  if (message.Unflatten(reinterpret_cast<const char*>(data), size) != B_OK)
    return 0;

  std::string flat;
  if (message.Flatten(&flat) != B_OK || ssize_t(flat.size()) != message.FlattenedSize())
    abort();
  BMessage again;
  if (again.Unflatten(flat.data(), flat.size()) != B_OK)
    abort();
  std::string flatAgain;
  if (again.Flatten(&flatAgain) != B_OK || flatAgain != flat)
    abort();

  Visit(message);
  (void)message.ToString();
  return 0;
}
