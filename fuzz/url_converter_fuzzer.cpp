// Feeds arbitrary text to the URL parser and joins the parts again. Joining
// is not a fixed point (a run of slashes before the file name shrinks by one
// each time), so what is checked is that the joined URL splits again without
// fault and always has its host part's slash, and that escapes round-trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdline/URLConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  URLConverter Converter;
  Converter.FromString(Text.c_str());
  std::string Joined;
  Converter.ToString(Joined);

  if (Joined.find('/') == std::string::npos) abort();
  URLConverter Again;
  Again.FromString(Joined.c_str());
  std::string Rejoined;
  Again.ToString(Rejoined);

  std::string Decoded, Encoded;
  DecodeElement(Text, Decoded);
  EncodeElement(Decoded, Encoded, true);
  std::string Back;
  DecodeElement(Encoded, Back);
  if (Back != Decoded) abort();
  return 0;
}
