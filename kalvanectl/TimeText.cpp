#include "TimeText.h"

#include <ctime>

namespace {

constexpr int64 kMinute = 60;
constexpr int64 kHour = 60 * kMinute;
constexpr int64 kDay = 24 * kHour;

std::string Count(int64 value, const char* unit) { return std::to_string(value) + " " + unit; }

std::string Days(int64 days) { return Count(days, days == 1 ? "day" : "days"); }

// The larger unit, and the next smaller one when it is not zero.
std::string Pair(const std::string& large, int64 small, const char* unit) {
  return small == 0 ? large : large + " " + Count(small, unit);
}

// A distance in time, coarser the further it is: minutes are dropped after
// a day, hours after two days.
std::string Distance(int64 seconds) {
  if (seconds < kMinute) return Count(seconds, "s");
  if (seconds < kHour) return Count(seconds / kMinute, "min");
  if (seconds < kDay) return Pair(Count(seconds / kHour, "h"), seconds % kHour / kMinute, "min");
  if (seconds < 2 * kDay) return Pair(Days(1), seconds % kDay / kHour, "h");
  return Days(seconds / kDay);
}

}  // namespace

std::string LocalTime(int64 seconds) {
  time_t when = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&when, &local);
  char text[64];
  strftime(text, sizeof text, "%a %Y-%m-%d %H:%M", &local);
  return text;
}

std::string RelativeTime(int64 when, int64 now) {
  if (when == now) return "now";
  return when > now ? "in " + Distance(when - now) : Distance(now - when) + " ago";
}

std::string Duration(int64 seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < kHour) {
    return seconds < kMinute ? Count(seconds, "s")
                             : Pair(Count(seconds / kMinute, "min"), seconds % kMinute, "s");
  }
  return Distance(seconds);
}
