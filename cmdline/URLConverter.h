// URLConverter: splits a URL into its seven parts, undoing percent escapes,
// and joins the parts back into a URL with the escapes it needs. Any text
// yields some split; nothing here fails.
#pragma once

#include <string>

class URLConverter {
 public:
  enum URLElementTypeEnum {
    UET_PROTOCOL = 0,
    UET_USERNAME,
    UET_PASSWORD,
    UET_ADDRESS,
    UET_PORT,
    UET_PATH,      // between the host part's slash and the last slash
    UET_FILENAME,  // after the last slash
    UET_NUMBER_OF_ELEMENTS
  };

  URLConverter() = default;

  void ClearAll();
  // The part's decoded text; null for an element outside the seven.
  const char* GetValue(URLElementTypeEnum Element) const;
  // NewString is taken as already decoded; null empties the part.
  void SetValue(URLElementTypeEnum Element, const char* NewString);

  void FromString(const char* Buffer);
  void ToString(std::string& OutputString) const;

 private:
  static bool ValidElement(URLElementTypeEnum Element) {
    return Element >= 0 && Element < UET_NUMBER_OF_ELEMENTS;
  }

  std::string m_Elements[UET_NUMBER_OF_ELEMENTS];
};

// "+" becomes a space and "%XX" the byte XX; a decoded NUL ends the result.
void DecodeElement(std::string& Source, std::string& Dest);
// Control and non-ASCII bytes, the characters @%:+ $"!#`&\ and, when
// SlashesToo, "/" become "%XX".
void EncodeElement(std::string& Source, std::string& Dest, bool SlashesToo);
