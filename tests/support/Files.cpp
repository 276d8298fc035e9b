/*
 * Whole-file helpers for tests: bytes pass in binary mode, so nothing is translated, and a path
 * that cannot be opened for writing fails the running test without stopping it.
 */
#include "support/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Bytes;
  Bytes << Stream.rdbuf();
  return Bytes.str();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  // An error is dropped because the open below fails too when the folder is missing.
  std::error_code Ignored;
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
  std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
  Stream << Bytes;
  if (!Stream) ADD_FAILURE() << "cannot write " << Path;
}

bool FileExists(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0;
}
