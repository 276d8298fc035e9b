// Buffered writes to a descriptor.
#include "app/DescriptorWriter.h"

#include <unistd.h>

#include <cerrno>

#include "support/Errors.h"

BDescriptorWriter::BDescriptorWriter(int fd) : m_Fd(fd) {
  m_Buffer.reserve(kBufferSize);
}

void BDescriptorWriter::Put(const void* bytes, size_t size) {
  // Older buffered bytes must go out before a large piece that bypasses the buffer, or the order
  // would change.
  if (m_Buffer.size() + size > kBufferSize)
    Flush();
  if (size >= kBufferSize)
    WriteAll(static_cast<const char*>(bytes), size);
  else
    m_Buffer.append(static_cast<const char*>(bytes), size);
}

void BDescriptorWriter::PutAt(uint64 offset, const void* bytes, size_t size) {
  WriteAll(static_cast<const char*>(bytes), size, int64(offset));
}

status_t BDescriptorWriter::Finish() {
  Flush();
  return m_Status;
}

void BDescriptorWriter::Flush() {
  WriteAll(m_Buffer.data(), m_Buffer.size());
  m_Buffer.clear();
}

void BDescriptorWriter::WriteAll(const char* bytes, size_t size, int64 offset) {
  size_t done = 0;
  // A short write only moves done forward, and the loop sends the rest. Once m_Status holds a
  // failure the loop is not entered.
  while (m_Status == B_OK && done < size) {
    ssize_t n = offset < 0 ? write(m_Fd, bytes + done, size - done)
                           : pwrite(m_Fd, bytes + done, size - done, off_t(offset) + off_t(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      m_Status = StatusFromErrno(errno);
    else
      done += size_t(n);
  }
  // Counts bytes written in sequence, even those before a failure; bytes placed by PutAt are left
  // out.
  if (offset < 0)
    m_Written += done;
}
