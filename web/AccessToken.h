// The secret a browser shows to get in: 256 random bits as hexadecimal,
// handed to the user in files only they can read.
#pragma once

#include <string>

#include "support/SupportDefs.h"

class AccessToken {
 public:
  status_t Generate();
  const std::string& Text() const { return m_Text; }
  // Compared in constant time.
  bool Matches(const std::string& candidate) const;

 private:
  std::string m_Text;
};

// The folder (mode 0700) that holds the address files.
status_t address_folder(std::string* folder, std::string* problem);
std::string address_file_in(const std::string& folder);  // the URL with the token
std::string opener_file_in(const std::string& folder);   // a page that goes there

// Writes both files with mode 0600, replacing older ones whole.
status_t publish_address(const std::string& folder, const std::string& url,
                         std::string* problem);
void withdraw_address(const std::string& folder);
