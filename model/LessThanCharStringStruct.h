// The order of every name-keyed map: names compare with strcasecmp, so two
// names that differ only in the letter case of ASCII letters are one key
// and iteration runs in case-insensitive alphabetical order.
#pragma once

#include <strings.h>

#include <string>

struct LessThanCharStringStruct {
  // Lets maps keyed by std::string be searched with a plain C string.
  using is_transparent = void;

  bool operator()(const char* A, const char* B) const { return strcasecmp(A, B) < 0; }
  bool operator()(const std::string& A, const std::string& B) const {
    return strcasecmp(A.c_str(), B.c_str()) < 0;
  }
  bool operator()(const std::string& A, const char* B) const {
    return strcasecmp(A.c_str(), B) < 0;
  }
  bool operator()(const char* A, const std::string& B) const {
    return strcasecmp(A, B.c_str()) < 0;
  }
};
