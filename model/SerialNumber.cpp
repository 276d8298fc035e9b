#include "model/SerialNumber.h"

#include <atomic>

namespace {
// Unsigned so that wrapping is defined; read back as two's complement.
std::atomic<uint32> g_SerialCounter{0};
}  // namespace

int32 GetNextSerialNumber() {
  return static_cast<int32>(g_SerialCounter.fetch_add(1));
}
