/*
 * Formats the current local time with English name tables of its own, so the locale does not
 * change the text.
 */
#include "exec/CurrentTimeAsString.h"

#include <cstdio>
#include <ctime>

const char* CurrentTimeAsString() {
  static char s_TimeString[30];
  static const char* const s_DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const s_MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t Now = time(nullptr);
  tm Local{};
  // The range checks keep both table lookups within bounds; a time that cannot be broken down
  // gives an empty string, never null.
  if (localtime_r(&Now, &Local) == nullptr || Local.tm_wday < 0 || Local.tm_wday > 6 ||
      Local.tm_mon < 0 || Local.tm_mon > 11) {
    s_TimeString[0] = 0;
    return s_TimeString;
  }
  // The asctime layout, written without its line end.
  snprintf(s_TimeString, sizeof(s_TimeString), "%s %s%3d %02d:%02d:%02d %d",
           s_DayNames[Local.tm_wday], s_MonthNames[Local.tm_mon], Local.tm_mday, Local.tm_hour,
           Local.tm_min, Local.tm_sec, Local.tm_year + 1900);
  return s_TimeString;
}
