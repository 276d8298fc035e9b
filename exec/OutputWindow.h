// OutputWindow: the latest text a Command's log received, kept in a ring of
// at most kOutputWindowSize bytes. Offsets count every byte the log has
// received since the application started, so a reader that asks for "what
// came after offset N" never misses or repeats text while the window still
// holds it, and several readers can follow the same log.
#pragma once

#include <cstddef>
#include <string>

#include "support/SupportDefs.h"

constexpr size_t kOutputWindowSize = 256 * 1024;

class OutputWindow {
 public:
  void Append(const char* Text, size_t Length);

  // The offset of the oldest byte kept, and the one the next byte will get.
  int64 Oldest() const { return m_Next - static_cast<int64>(m_Ring.size()); }
  int64 Next() const { return m_Next; }

  // The text from offset From up to Next(). From is raised to Oldest() when
  // that text was dropped; *FirstPntr receives the offset of the first byte
  // returned (Next() when From lies beyond it).
  std::string Read(int64 From, int64* FirstPntr) const;

 private:
  // Byte at offset O lives at O % kOutputWindowSize; the ring grows to
  // its full size only as text arrives.
  std::string m_Ring;
  int64 m_Next = 0;
};
