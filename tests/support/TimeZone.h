// Sets the local time zone for one test and puts the previous one back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* Zone) {
    const char* Old = getenv("TZ");
    m_HadOld = Old != nullptr;
    if (m_HadOld) m_Old = Old;
    setenv("TZ", Zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_HadOld)
      setenv("TZ", m_Old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_HadOld = false;
  std::string m_Old;
};
