// Colour for a terminal: on only when standard output is one and NO_COLOR
// is not set.
#pragma once

#include <string>

enum class Tone { Plain, Heading, Good, Bad, Warning, Quiet };

class Painter {
 public:
  explicit Painter(bool on) : m_On(on) {}
  // On when standard output is a terminal (not "dumb") and NO_COLOR is
  // unset or empty.
  static Painter ForStandardOutput();
  static Painter ForStandardError();

  std::string operator()(const std::string& text, Tone tone) const;

 private:
  bool m_On;
};
