#include "AccessToken.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>

#include "app/SocketPath.h"
#include "support/Errors.h"

namespace {

constexpr size_t kTokenBytes = 32;

status_t WritePrivateFile(const std::string& path, const std::string& text, std::string* problem) {
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  const int error = errno;
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    *problem = "cannot write " + path + ": " + StatusText(StatusFromErrno(written ? errno : error));
    unlink(temporary.c_str());
    return B_ERROR;
  }
  return B_OK;
}

// The page the browser is sent to by "kalvane-web --open": it passes the
// token on without it appearing in any process's arguments.
std::string OpenerPage(const std::string& url) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"refresh\" content=\"0;url=" + url + "\">\n"
         "<title>kalvane-web</title></head>\n"
         "<body><a href=\"" + url + "\">Open kalvane-web</a></body></html>\n";
}

}  // namespace

status_t AccessToken::Generate() {
  unsigned char bytes[kTokenBytes];
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return StatusFromErrno(errno);
  m_Text.clear();
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    m_Text += digits;
  }
  return B_OK;
}

bool AccessToken::Matches(const std::string& candidate) const {
  if (m_Text.empty() || candidate.size() != m_Text.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < m_Text.size(); i++) difference |= m_Text[i] ^ candidate[i];
  return difference == 0;
}

status_t address_folder(std::string* folder, std::string* problem) {
  status_t status = socket_folder_for("application/kalvane-web", folder);
  if (status != B_OK) {
    *problem = "no runtime folder for kalvane-web";
    return status;
  }
  return prepare_socket_folder(*folder, problem);
}

std::string address_file_in(const std::string& folder) { return folder + "/url"; }
std::string opener_file_in(const std::string& folder) { return folder + "/open.html"; }

status_t publish_address(const std::string& folder, const std::string& url,
                         std::string* problem) {
  status_t status = WritePrivateFile(address_file_in(folder), url + "\n", problem);
  if (status == B_OK) status = WritePrivateFile(opener_file_in(folder), OpenerPage(url), problem);
  return status;
}

void withdraw_address(const std::string& folder) {
  unlink(address_file_in(folder).c_str());
  unlink(opener_file_in(folder).c_str());
}
