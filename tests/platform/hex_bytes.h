// Bytes written as hexadecimal digit pairs, white space between them
// ignored: how the tests spell out flattened forms.
#pragma once

#include <cstdio>
#include <string>

inline std::string FromHex(const char* text) {
  std::string out;
  unsigned value = 0;
  int n = 0;
  while (sscanf(text, " %2x%n", &value, &n) == 1) {
    out += char(value);
    text += n;
  }
  return out;
}
