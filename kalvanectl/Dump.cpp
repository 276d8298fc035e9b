/*
 * Loads a whole file into memory, reads it as a flattened message and prints its text form. A
 * failure of either step ends in the same error line.
 */
#include "Dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/Message.h"

namespace {

status_t ReadWholeFile(const char* path, std::string* contents) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return StatusFromErrno(errno);
  status_t status = B_OK;
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    // errno is taken before close can change it. Bytes read earlier stay in contents, so callers
    // must go by the status.
    if (n < 0)
      status = StatusFromErrno(errno);
    if (n <= 0)
      break;
    contents->append(chunk, size_t(n));
  }
  close(fd);
  return status;
}

}  // namespace

int DumpFile(const char* path) {
  std::string contents;
  BMessage message;
  status_t status = ReadWholeFile(path, &contents);
  if (status == B_OK)
    status = message.Unflatten(contents.data(), contents.size());
  if (status != B_OK) {
    fprintf(stderr, "kalvanectl: %s: %s\n", path, StatusText(status).c_str());
    return 1;
  }
  fputs(message.ToString().c_str(), stdout);
  return 0;
}
