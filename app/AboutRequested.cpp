// The About box: the introduction of the usage listing.

#include <cctype>
#include <sstream>

#include "app/Alert.h"
#include "app/KalvaneApp.h"
#include "scripting/UsageListing.h"

void KalvaneApp::AboutRequested() {
  std::ostringstream Introduction;
  PrintUsage(Introduction, 0, false);
  std::string Text = Introduction.str();
  while (!Text.empty() && isspace(static_cast<unsigned char>(Text.back()))) Text.pop_back();

  constexpr char ESCAPE_KEY = 0x1B;
  BAlert About("About", Text.c_str(), "Done", nullptr, nullptr, B_INFO_ALERT);
  About.SetShortcut(0, ESCAPE_KEY);
  About.Go();  // returns at once
}
