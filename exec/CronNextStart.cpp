// The walk goes forward through real instants, reading the local clock at
// each step as the poll would: a month, a run of days or an hour that
// cannot match is left in one jump, so a year costs a few dozen steps, not
// half a million. Bits whose days fall in none of their months (day 31 of
// February) answer at once.
#include "exec/CronNextStart.h"

#include <bit>
#include <cstdint>

namespace {

// The values each field allows, as bits from the field's lowest value.
struct CronMasks {
  uint64_t Minute = 0, Hour = 0, DayOfMonth = 0, Month = 0, DayOfWeek = 0;
};

uint64_t FieldMask(const CronBitset& Bits, CronBitset::CronElementTypeEnum Element, int Lowest,
                   int Highest) {
  uint64_t Mask = 0;
  for (int Value = Lowest; Value <= Highest; Value++)
    if (Bits.GetValue(Element, Value)) Mask |= uint64_t(1) << (Value - Lowest);
  return Mask;
}

CronMasks MasksOf(const CronBitset& Bits) {
  CronMasks Masks;
  Masks.Minute = FieldMask(Bits, CronBitset::CET_MINUTE, 0, 59);
  Masks.Hour = FieldMask(Bits, CronBitset::CET_HOUR, 0, 23);
  Masks.DayOfMonth = FieldMask(Bits, CronBitset::CET_DAY_OF_MONTH, 1, 31);
  Masks.Month = FieldMask(Bits, CronBitset::CET_MONTH, 1, 12);
  Masks.DayOfWeek = FieldMask(Bits, CronBitset::CET_DAY_OF_WEEK, 0, 6);
  return Masks;
}

bool Has(uint64_t Mask, int Index) { return (Mask >> Index) & 1; }

// The smallest allowed index above Index, or -1.
int NextAbove(uint64_t Mask, int Index) {
  uint64_t Above = Index >= 63 ? 0 : Mask & (~uint64_t(0) << (Index + 1));
  return Above == 0 ? -1 : std::countr_zero(Above);
}

const int LONGEST_MONTHS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int DaysInMonth(const tm& Local) {
  int Year = Local.tm_year + 1900;
  bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  return Local.tm_mon == 1 && !Leap ? 28 : LONGEST_MONTHS[Local.tm_mon];
}

// Whether some allowed month, in its longest form, has an allowed day.
bool SomeMonthHasADay(const CronMasks& Masks) {
  for (int Month = 0; Month < 12; Month++) {
    uint64_t DaysOfMonth = (uint64_t(1) << LONGEST_MONTHS[Month]) - 1;
    if (Has(Masks.Month, Month) && (Masks.DayOfMonth & DaysOfMonth) != 0) return true;
  }
  return false;
}

// How many days after Local's day the next day of its month comes that
// both day fields allow; past the month's last day when none does.
int DaysToNextAllowedDay(const CronMasks& Masks, const tm& Local) {
  int Last = DaysInMonth(Local);
  int Ahead = 1;
  for (; Local.tm_mday + Ahead <= Last; Ahead++)
    if (Has(Masks.DayOfMonth, Local.tm_mday + Ahead - 1) &&
        Has(Masks.DayOfWeek, (Local.tm_wday + Ahead) % 7))
      break;
  return Ahead;
}

long OffsetAt(time_t Instant) {
  tm Local;
  localtime_r(&Instant, &Local);
  return Local.tm_gmtoff;
}

// The instant at which the local clock, reading Local at Instant, has moved
// on by Seconds; or, when the offset from UTC changes before that, the
// instant of the change, so that no minute after the change is jumped over.
time_t AdvanceLocalClock(time_t Instant, const tm& Local, time_t Seconds) {
  time_t Target = Instant + Seconds;
  if (OffsetAt(Target) == Local.tm_gmtoff) return Target;
  time_t Before = Instant, After = Target;  // the change lies in (Before, After]
  while (After - Before > 1) {
    time_t Middle = Before + (After - Before) / 2;
    if (OffsetAt(Middle) == Local.tm_gmtoff)
      Before = Middle;
    else
      After = Middle;
  }
  return After;
}

// How far the local clock must move from Local to reach a time that may
// match, or 0 when Local matches.
time_t SecondsToNextCandidate(const CronMasks& Masks, const tm& Local) {
  time_t IntoHour = Local.tm_min * 60 + Local.tm_sec;
  time_t IntoDay = Local.tm_hour * 3600 + IntoHour;
  if (!Has(Masks.Month, Local.tm_mon))
    return time_t(DaysInMonth(Local) - Local.tm_mday + 1) * 86400 - IntoDay;
  if (!Has(Masks.DayOfMonth, Local.tm_mday - 1) || !Has(Masks.DayOfWeek, Local.tm_wday))
    return time_t(DaysToNextAllowedDay(Masks, Local)) * 86400 - IntoDay;
  if (!Has(Masks.Hour, Local.tm_hour)) {
    int Hour = NextAbove(Masks.Hour, Local.tm_hour);
    return Hour < 0 ? 86400 - IntoDay : (Hour - Local.tm_hour) * 3600 - IntoHour;
  }
  if (!Has(Masks.Minute, Local.tm_min)) {
    int Minute = NextAbove(Masks.Minute, Local.tm_min);
    return Minute < 0 ? 3600 - IntoHour : (Minute - Local.tm_min) * 60 - Local.tm_sec;
  }
  return 0;
}

}  // namespace

bool NextCronStart(const CronBitset& Bits, time_t After, time_t* StartPntr) {
  CronMasks Masks = MasksOf(Bits);
  if (Masks.Minute == 0 || Masks.Hour == 0 || Masks.DayOfMonth == 0 || Masks.Month == 0 ||
      Masks.DayOfWeek == 0 || !SomeMonthHasADay(Masks))
    return false;

  // Start at the first whole local minute after After.
  time_t Instant = After + 1;
  tm Local;
  localtime_r(&Instant, &Local);
  if (Local.tm_sec != 0) Instant = AdvanceLocalClock(Instant, Local, 60 - Local.tm_sec);

  const time_t Limit = After + kCronSearchSpan;
  while (Instant <= Limit) {
    localtime_r(&Instant, &Local);
    time_t Seconds = SecondsToNextCandidate(Masks, Local);
    if (Seconds == 0) {
      *StartPntr = Instant;
      return true;
    }
    Instant = AdvanceLocalClock(Instant, Local, Seconds);
  }
  return false;
}

bool NextCommandStart(const CronBitset& Bits, const tm& LastStart, time_t Now,
                      time_t* StartPntr) {
  tm Local;
  localtime_r(&Now, &Local);
  time_t MinuteStart = Now - Local.tm_sec;
  time_t After = SameLocalMinute(Local, LastStart) ? MinuteStart + 59 : MinuteStart - 1;
  return NextCronStart(Bits, After, StartPntr);
}

bool SameLocalMinute(const tm& A, const tm& B) {
  return A.tm_min == B.tm_min && A.tm_hour == B.tm_hour && A.tm_mday == B.tm_mday &&
         A.tm_mon == B.tm_mon && A.tm_year == B.tm_year && A.tm_isdst == B.tm_isdst;
}
