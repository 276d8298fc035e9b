// Bytes written to a descriptor through a buffer, so that small pieces go
// out in large writes; the first failure sticks and later writes are
// dropped.
#pragma once

#include <cstddef>
#include <string>

#include "support/SupportDefs.h"

class BDescriptorWriter {
 public:
  explicit BDescriptorWriter(int fd);

  // Pieces as large as the buffer are written at once, without a copy.
  void Put(const void* bytes, size_t size);
  // Writes bytes at offset of the file, leaving the descriptor's own
  // offset and the buffered bytes alone.
  void PutAt(uint64 offset, const void* bytes, size_t size);
  // Writes what is buffered; the first failure, or B_OK.
  status_t Finish();

  size_t Written() const { return m_Written; }
  int Descriptor() const { return m_Fd; }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  void Flush();
  // At offset of the file, or at the descriptor's offset when negative.
  void WriteAll(const char* bytes, size_t size, int64 offset = -1);

  int m_Fd;
  std::string m_Buffer;
  status_t m_Status = B_OK;
  size_t m_Written = 0;
};
