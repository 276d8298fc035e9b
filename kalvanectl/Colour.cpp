/*
 * Settles once per Painter whether its stream takes colour, then wraps each text in an escape
 * sequence and a reset only if it does.
 */
#include "Colour.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Wanted(int fd) {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  // An empty NO_COLOR counts as unset, so the checks below still decide.
  if (noColour != nullptr && *noColour != '\0') return false;
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return isatty(fd) == 1;
}

const char* Sequence(Tone tone) {
  switch (tone) {
    case Tone::Heading: return "\033[1m";
    case Tone::Good: return "\033[32m";
    case Tone::Bad: return "\033[1;31m";
    case Tone::Warning: return "\033[33m";
    case Tone::Quiet: return "\033[2m";
    case Tone::Plain: break;
  }
  return "";
}

}  // namespace

Painter Painter::ForStandardOutput() { return Painter(Wanted(STDOUT_FILENO)); }

Painter Painter::ForStandardError() { return Painter(Wanted(STDERR_FILENO)); }

std::string Painter::operator()(const std::string& text, Tone tone) const {
  // Plain has no opening sequence, so it must not get the reset either.
  if (!m_On || tone == Tone::Plain || text.empty()) return text;
  return Sequence(tone) + text + "\033[0m";
}
