/*
 * Copies an alert's title and text for Go to print, ignoring its buttons.
 */
#include "app/Alert.h"

#include <cstdio>

// std::string cannot be built from null, so null becomes empty.
BAlert::BAlert(const char* title, const char* text, const char*, const char*, const char*,
               alert_type)
    : m_Title(title != nullptr ? title : ""), m_Text(text != nullptr ? text : "") {}

void BAlert::SetShortcut(int32, char) {}

int32 BAlert::Go() {
  std::fprintf(stderr, "%s\n%s\n", m_Title.c_str(), m_Text.c_str());
  std::fflush(stderr);
  return 0;
}
