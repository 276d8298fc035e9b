// Reading a whole text file in the Model text tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The file's contents; empty when it cannot be read.
inline std::string ReadText(const std::string& Path) {
  std::ifstream Input(Path, std::ios::binary);
  std::stringstream Text;
  Text << Input.rdbuf();
  return Text.str();
}
