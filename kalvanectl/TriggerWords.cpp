/*
 * Turns a Trigger into an English phrase and detects times written in the reverse field order.
 * TimeInWords splits the printed time at whitespace, gives hour and minute to TimeOfDay and the
 * three date fields to Days, and joins the results with commas. The helpers work on field text
 * alone and compute no dates, so names such as "Monday" pass through as they stand.
 */
#include "TriggerWords.h"

#include <sstream>
#include <vector>

namespace {

// An empty text gives no parts, and a trailing separator adds no empty one.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// "a, b and c".
std::string Enumeration(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The items of a printed field, each with prefix, a range "a-b" as "a to b".
std::vector<std::string> Items(const std::string& field, const std::string& prefix = "") {
  std::vector<std::string> items;
  for (const std::string& item : Split(field, ',')) {
    // The prefix goes on both ends of a range: "10-20" with ":" becomes ":10 to :20".
    size_t dash = item.find('-');
    items.push_back(dash == std::string::npos
                        ? prefix + item
                        : prefix + item.substr(0, dash) + " to " + prefix + item.substr(dash + 1));
  }
  return items;
}

std::string ListWords(const std::string& field) { return Enumeration(Items(field)); }

bool IsSingle(const std::string& field) {
  return field != "*" && field.find_first_of(",-") == std::string::npos;
}

bool HasRange(const std::string& field) { return field.find('-') != std::string::npos; }

// "hour 12", "hours 12 to 16".
std::string Hours(const std::string& field) {
  return (IsSingle(field) ? "hour " : "hours ") + ListWords(field);
}

// The times of day, when there are few enough to list: "09:00 and 17:30".
bool ClockTimes(const std::string& hour, const std::string& minute, std::string* text) {
  // Ranges are not expanded here, so they are left to the "past hours" wording. The caller has
  // already dealt with "*" in either field.
  if (HasRange(hour) || HasRange(minute)) return false;
  std::vector<std::string> hours = Split(hour, ','), minutes = Split(minute, ',');
  // Two hours with three minutes make six times and are still listed; two with four make eight and
  // are not.
  if (hours.size() * minutes.size() > 6) return false;
  std::vector<std::string> times;
  for (const std::string& h : hours)
    for (const std::string& m : minutes) times.push_back(h + ":" + m);
  *text = Enumeration(times);
  return true;
}

// Sets clock only when the text is a list of clock times, which is what lets TimeInWords add
// "every day". The "*" cases must come first, because ClockTimes would take "*" for an ordinary
// item.
std::string TimeOfDay(const std::string& hour, const std::string& minute, bool* clock) {
  *clock = false;
  std::string text;
  if (minute == "*") return hour == "*" ? "every minute" : "every minute of " + Hours(hour);
  std::string marks = Enumeration(Items(minute, ":"));
  if (hour == "*") return "every hour at " + marks;
  if (ClockTimes(hour, minute, &text)) {
    *clock = true;
    return text;
  }
  // Hour "9-17" with minute "30" reads "at :30 past hours 9 to 17".
  return "at " + marks + " past " + Hours(hour);
}

std::vector<std::string> Days(const std::string& dayOfWeek, const std::string& month,
                              const std::string& dayOfMonth) {
  std::vector<std::string> parts;
  if (dayOfWeek != "*") parts.push_back(ListWords(dayOfWeek));
  // One day in one month reads as a date, "on 14 July", instead of two separate parts.
  if (IsSingle(dayOfMonth) && IsSingle(month)) {
    parts.push_back("on " + dayOfMonth + " " + month);
    return parts;
  }
  if (dayOfMonth != "*")
    parts.push_back((IsSingle(dayOfMonth) ? "on day " : "on days ") + ListWords(dayOfMonth) +
                    " of the month");
  if (month != "*") parts.push_back("in " + ListWords(month));
  return parts;
}

}  // namespace

std::string TimeInWords(const std::string& printed) {
  std::vector<std::string> fields = Words(printed);
  if (fields.size() != 5) return printed;
  for (const std::string& field : fields)
    if (field == "?") return "a field allows no value: never runs";
  bool clock = false;
  std::string text = TimeOfDay(fields[3], fields[4], &clock);
  std::vector<std::string> days = Days(fields[0], fields[1], fields[2]);
  // No parts means that all three date fields are "*". "23:30" then needs "every day" to be
  // complete, while "every minute" does not.
  if (days.empty()) return clock ? text + ", every day" : text;
  for (const std::string& part : days) text += ", " + part;
  return text;
}

std::string TriggerInWords(const std::string& kind, const std::string& text, bool exists) {
  if (kind == "cron") return TimeInWords(text);
  if (kind == "launch") return "at launch";
  if (kind == "manual") return "only when asked";
  std::string after = "after " + text + " succeeds";
  return exists ? after : after + "; names no Command: never runs";
}

std::string ReversedFields(const std::string& text) {
  std::vector<std::string> fields = Words(text);
  if (fields.size() != 5) return "";
  return fields[4] + " " + fields[3] + " " + fields[2] + " " + fields[1] + " " + fields[0];
}

bool LooksLikeCrontabOrder(const std::string& text, bool textIsTime, bool reversedIsTime) {
  std::vector<std::string> fields = Words(text);
  if (fields.size() != 5 || !reversedIsTime) return false;
  // From here on both orders are valid times, so only the shape of the text can decide. "* * * *
  // *" is not reported, since its first field is no plain number.
  if (!textIsTime) return true;
  bool plainNumber = fields[0].find_first_not_of("0123456789,-") == std::string::npos;
  return plainNumber && fields[4] == "*";
}
