#include <cctype>
#include <cstring>
#include <vector>

#include "scripting/UsageListing.h"

namespace {

// Where to cut a full line: before the white space that precedes its last
// word, or 0 when the line holds no white space at all.
int FindWrapPoint(const char* LinePntr, int LineLength) {
  int Cut = LineLength - 1;
  while (Cut > 0 && !isspace(static_cast<unsigned char>(LinePntr[Cut]))) Cut--;
  while (Cut > 0 && isspace(static_cast<unsigned char>(LinePntr[Cut - 1]))) Cut--;
  return Cut;
}

}  // namespace

void WrapTextToStream(std::ostream& OutputStream, const char* TextPntr, const int LineLength) {
  if (TextPntr == nullptr) TextPntr = "";
  if (LineLength < 1) {
    OutputStream << TextPntr << std::endl;
    return;
  }
  std::vector<char> Line(LineLength + 1, 0);
  const char* RestPntr = TextPntr;
  while (true) {
    RestPntr += strspn(RestPntr, " \t");
    if (*RestPntr == 0) break;
    strncpy(Line.data(), RestPntr, LineLength);
    int LineEnd = static_cast<int>(strcspn(Line.data(), "\n"));
    if (LineEnd < LineLength) {
      // The text's own line break, or its end, comes first.
      bool AtLineBreak = Line[LineEnd] == '\n';
      Line[LineEnd] = 0;
      OutputStream << Line.data() << std::endl;
      RestPntr += LineEnd + (AtLineBreak ? 1 : 0);
      continue;
    }
    int Cut = FindWrapPoint(Line.data(), LineLength);
    if (Cut == 0) Cut = LineLength;  // one word fills the line: break it hard
    Line[Cut] = 0;
    OutputStream << Line.data() << std::endl;
    RestPntr += Cut;
  }
}
