// BAlert: the platform's alert box. There is no screen here, so Go()
// writes the title and the text to standard error and returns at once.
#pragma once

#include <string>

#include "support/SupportDefs.h"

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

class BAlert {
 public:
  BAlert(const char* title, const char* text, const char* button0,
         const char* button1 = nullptr, const char* button2 = nullptr,
         alert_type type = B_INFO_ALERT);

  void SetShortcut(int32 index, char key);
  // Shows the box; the answer is always the first button (0).
  int32 Go();

 private:
  std::string m_Title;
  std::string m_Text;
};
