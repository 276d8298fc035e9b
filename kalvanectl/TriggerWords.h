// A Trigger in words, and the signs that a time was written in crontab's
// field order.
#pragma once

#include <string>

// The Trigger as its kind reads it ("cron", "launch", "command", "manual",
// as the status suite names them): "23:30, Monday to Friday", "at launch",
// "after Listing succeeds", "only when asked". text is a time's printed
// form ("Monday-Friday * * 23 30") or the Trigger itself; exists says
// whether the Command a Trigger names is there.
std::string TriggerInWords(const std::string& kind, const std::string& text, bool exists);

// A time in the form the application prints it back (day of week, month,
// day of month, hour, minute) in words.
std::string TimeInWords(const std::string& printed);

// The five fields in the other order, or empty when text is not five
// fields.
std::string ReversedFields(const std::string& text);

// Whether a text looks like a crontab line written in crontab's order
// (minute, hour, day of month, month, day of week): its reversed fields
// are a time, and either the text itself is not one, or it starts with a
// plain number and ends with "*" (as "0 3 * * *" does, which read in this
// order is every minute of the Sundays in March).
bool LooksLikeCrontabOrder(const std::string& text, bool textIsTime, bool reversedIsTime);
