/*
 * Splits a URL into seven decoded elements and joins them back. FromString cuts the raw text at
 * its delimiters first and then runs each piece through DecodeElement, so m_Elements holds plain
 * text. ToString works the other way, passing each piece it writes through EncodeElement before
 * adding the delimiters. SetValue and GetValue reach the same decoded elements, so neither deals
 * in percent escapes.
 */
#include "cmdline/URLConverter.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Returns -1 for a character that is no hex digit, which is why DecodeElement tests for >= 0
// before using the value.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool NeedsEscape(unsigned char c, bool SlashesToo) {
  // The unsigned type puts bytes from 0x80 up above 0x7E. NUL must be caught here too, since
  // strchr below would match it against the list's terminator.
  if (c < 0x20 || c > 0x7E) return true;
  if (c == '/') return SlashesToo;
  // "%" and "+" have to be in the list because DecodeElement gives them a meaning: a literal "+"
  // goes out as "%2B", a space as "%20".
  return strchr("@%:+ $\"!#`&\\", c) != nullptr;
}

bool StartsWithNoCase(const std::string& Text, const char* Prefix) {
  return strncasecmp(Text.c_str(), Prefix, strlen(Prefix)) == 0;
}

std::string Encoded(const std::string& Text, bool SlashesToo) {
  // EncodeElement takes a non-const reference, hence the copy.
  std::string Source = Text;
  std::string Result;
  EncodeElement(Source, Result, SlashesToo);
  return Result;
}

// The port is written only where it differs from the protocol's usual one.
bool PortIsWorthWriting(const std::string& Protocol, const std::string& Port) {
  if (Port.empty()) return false;
  if (strcasecmp(Protocol.c_str(), "HTTP") == 0) return strcasecmp(Port.c_str(), "80") != 0;
  if (strcasecmp(Protocol.c_str(), "HTTPS") == 0) return strcasecmp(Port.c_str(), "443") != 0;
  if (strcasecmp(Protocol.c_str(), "FTP") == 0) return strcasecmp(Port.c_str(), "21") != 0;
  return false;
}

}  // namespace

void DecodeElement(std::string& Source, std::string& Dest) {
  std::string Result;
  size_t Length = Source.size();
  for (size_t i = 0; i < Length; i++) {
    char c = Source[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%' && i + 2 < Length && HexDigitValue(Source[i + 1]) >= 0 &&
               HexDigitValue(Source[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, the slash. A "%" without two hex digits after it, as in
      // "50%", stays as it is.
      c = (char)(HexDigitValue(Source[i + 1]) * 16 + HexDigitValue(Source[i + 2]));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    }
    if (c == 0) break;
    Result += c;
  }
  // Assigned only at the end, so Source and Dest may be the same string.
  Dest = Result;
}

void EncodeElement(std::string& Source, std::string& Dest, bool SlashesToo) {
  std::string Result;
  for (unsigned char c : Source) {
    if (NeedsEscape(c, SlashesToo)) {
      // Room for "%", two digits and the terminator; an unsigned char never needs a third digit.
      char Escape[4];
      snprintf(Escape, sizeof Escape, "%%%02X", c);
      Result += Escape;
    } else {
      Result += (char)c;
    }
  }
  Dest = Result;
}

void URLConverter::ClearAll() {
  for (std::string& Element : m_Elements) Element.clear();
}

const char* URLConverter::GetValue(URLElementTypeEnum Element) const {
  if (!ValidElement(Element)) return nullptr;
  // The pointer is into the stored string, so it holds only until that element changes or the
  // converter is gone.
  return m_Elements[Element].c_str();
}

void URLConverter::SetValue(URLElementTypeEnum Element, const char* NewString) {
  if (!ValidElement(Element)) return;
  m_Elements[Element] = NewString == nullptr ? "" : NewString;
}

void URLConverter::FromString(const char* Buffer) {
  ClearAll();
  if (Buffer == nullptr) return;
  const std::string Text = Buffer;
  const size_t None = std::string::npos;
  // The pieces stay undecoded until all cuts are made, so that an escaped delimiter, such as "%40"
  // in a password, doesn't split anything.
  std::string Raw[UET_NUMBER_OF_ELEMENTS];

  // Protocol, before the first "://".
  size_t HostStart = 0;
  size_t ProtocolEnd = Text.find("://");
  if (ProtocolEnd != None) {
    Raw[UET_PROTOCOL] = Text.substr(0, ProtocolEnd);
    HostStart = ProtocolEnd + 3;
  }

  // The host part ends at the first slash after it.
  size_t HostEnd = Text.find('/', HostStart);
  std::string PathText;
  if (HostEnd == None)
    HostEnd = Text.size();
  else
    PathText = Text.substr(HostEnd + 1);

  // User name and password, before an "@" inside the host part.
  size_t AddressStart = HostStart;
  size_t At = Text.find('@', HostStart);
  // An "@" after the host part's slash belongs to the path.
  if (At != None && At < HostEnd) {
    size_t Colon = Text.find(':', HostStart);
    if (Colon < At) {
      Raw[UET_USERNAME] = Text.substr(HostStart, Colon - HostStart);
      Raw[UET_PASSWORD] = Text.substr(Colon + 1, At - Colon - 1);
    } else {
      Raw[UET_USERNAME] = Text.substr(HostStart, At - HostStart);
    }
    AddressStart = At + 1;
  }

  // Port, after a ":" inside the host part.
  size_t AddressEnd = HostEnd;
  // Searching from AddressStart passes over the colon between user name and password.
  size_t PortColon = Text.find(':', AddressStart);
  if (PortColon < HostEnd) {
    Raw[UET_PORT] = Text.substr(PortColon + 1, HostEnd - PortColon - 1);
    AddressEnd = PortColon;
  }
  Raw[UET_ADDRESS] = Text.substr(AddressStart, AddressEnd - AddressStart);

  // Directory and file name, split at the last slash.
  size_t LastSlash = PathText.rfind('/');
  // "pub/a.txt" gives "pub" and "a.txt"; "pub/" leaves the file name empty.
  if (LastSlash != None) {
    Raw[UET_PATH] = PathText.substr(0, LastSlash);
    Raw[UET_FILENAME] = PathText.substr(LastSlash + 1);
  } else {
    Raw[UET_FILENAME] = PathText;
  }

  for (int Element = 0; Element < UET_NUMBER_OF_ELEMENTS; Element++)
    DecodeElement(Raw[Element], m_Elements[Element]);

  // Without a protocol, the start of the decoded address decides; an address matching neither
  // prefix leaves it empty.
  if (m_Elements[UET_PROTOCOL].empty()) {
    if (StartsWithNoCase(m_Elements[UET_ADDRESS], "www"))
      m_Elements[UET_PROTOCOL] = "http";
    else if (StartsWithNoCase(m_Elements[UET_ADDRESS], "ftp"))
      m_Elements[UET_PROTOCOL] = "ftp";
  }
}

void URLConverter::ToString(std::string& OutputString) const {
  const std::string& Protocol = m_Elements[UET_PROTOCOL];
  const std::string& UserName = m_Elements[UET_USERNAME];
  const std::string& Password = m_Elements[UET_PASSWORD];
  const std::string& Port = m_Elements[UET_PORT];
  const std::string& Path = m_Elements[UET_PATH];
  const std::string& FileName = m_Elements[UET_FILENAME];

  // Built outwards from the address: user name, password and protocol go in front, so the port can
  // then simply be appended.
  std::string Result = Encoded(m_Elements[UET_ADDRESS], true);
  if (!UserName.empty()) {
    Result = "@" + Result;
    // A password is written only along with a user name.
    if (!Password.empty()) Result = ":" + Encoded(Password, true) + Result;
    Result = Encoded(UserName, true) + Result;
  }
  if (!Protocol.empty()) Result = Encoded(Protocol, true) + "://" + Result;
  if (PortIsWorthWriting(Protocol, Port)) Result += ":" + Encoded(Port, true);

  // Written even when path and file name are empty; it ends the host part for FromString.
  Result += "/";
  if (!Path.empty()) {
    std::string EncodedPath = Encoded(Path, false);
    // Path is stored without its closing slash after FromString, but SetValue may supply one,
    // which isn't doubled.
    if (EncodedPath.back() != '/') EncodedPath += "/";
    Result += EncodedPath;
  }
  if (!FileName.empty()) Result += Encoded(FileName, false);
  OutputString = Result;
}
