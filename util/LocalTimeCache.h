// The local time of an instant, as localtime_r gives it, for a caller that
// asks five times a second: localtime_r reads the zone's rules each time
// (some microseconds of memory that is cold again by the next pulse),
// while within one local minute only the seconds move. A call within the
// minute of the last reading adds the seconds gone by; any other call, or
// a change of zone (tzset), reads again.
#pragma once

#include <ctime>

class LocalTimeCache {
 public:
  // What localtime_r would give for Now.
  tm LocalTimeOf(time_t Now);

 private:
  bool SameZone() const;

  bool m_Valid = false;
  time_t m_ReadAt = 0;
  tm m_Reading{};
  // The zone the reading was made in, as the last tzset left it.
  long m_Offset = 0;
  int m_Daylight = 0;
  const char* m_Names[2] = {nullptr, nullptr};
};
