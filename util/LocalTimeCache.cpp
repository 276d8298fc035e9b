#include "util/LocalTimeCache.h"

#include "support/SupportDefs.h"

IDLE_PATH bool LocalTimeCache::SameZone() const {
  return m_Offset == timezone && m_Daylight == daylight && m_Names[0] == tzname[0] &&
         m_Names[1] == tzname[1];
}

// A zone changes its offset at a whole minute of its local time before
// the change, so no change falls between a reading and the end of its
// minute. A reading in an offset of odd seconds (a local mean time of the
// past) is not kept: a change given in universal time need not fall on a
// whole local minute there.
IDLE_PATH tm LocalTimeCache::LocalTimeOf(time_t Now) {
  time_t Gone = Now - m_ReadAt;
  if (m_Valid && Gone >= 0 && Gone < 60 - m_Reading.tm_sec && SameZone()) {
    tm Time = m_Reading;
    Time.tm_sec += static_cast<int>(Gone);
    return Time;
  }
  tm Time{};
  localtime_r(&Now, &Time);
  m_Valid = Time.tm_gmtoff % 60 == 0;
  m_ReadAt = Now;
  m_Reading = Time;
  m_Offset = timezone;
  m_Daylight = daylight;
  m_Names[0] = tzname[0];
  m_Names[1] = tzname[1];
  return Time;
}
