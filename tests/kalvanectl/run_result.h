// What one run of kalvanectl left behind: its exit code and the text it
// wrote to standard output and standard error (kept in files).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
