/*
 * Checks the words after a verb against that verb's row in a table and stores them in
 * VerbArguments. ParseVerbArguments finds the row, walks the words once, and checks for the
 * required name only at the end, since options may stand before or after it. Fields whose option
 * is not given keep the values the caller passed in.
 */
#include "VerbArguments.h"

#include <cerrno>
#include <cstdlib>

namespace {

// One row per verb. count and lines are both written "-n" on the command line; the flag set here
// decides which field it fills and how high it may go.
struct VerbShape {
  const char* verb;
  const char* usage;  // shown when the words do not fit
  const char* nameWord;  // what the one positional word is, or null for none
  bool count, lines, follow, killAfter;  // the options it takes
};

const VerbShape kShapes[] = {
    {"list", "kalvanectl list", nullptr, false, false, false, false},
    {"show", "kalvanectl show NAME", "NAME", false, false, false, false},
    {"calendar", "kalvanectl calendar TRIGGER [-n N]", "TRIGGER", true, false, false, false},
    {"run", "kalvanectl run NAME", "NAME", false, false, false, false},
    {"stop", "kalvanectl stop NAME [--kill-after SECONDS]", "NAME", false, false, false, true},
    {"log", "kalvanectl log NAME [-f] [-n LINES]", "NAME", false, true, true, false},
    {"history", "kalvanectl history NAME", "NAME", false, false, false, false},
};

// A whole number from low to high.
bool ReadNumber(const std::string& text, int32 low, int32 high, int32* value) {
  // strtol sets errno on overflow but does not clear it on success, so an old value would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // The end test refuses trailing text such as "5x"; an empty text would pass it, hence its own
  // check.
  if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  *value = static_cast<int32>(number);
  return true;
}

status_t Fail(std::string* error, const std::string& text, const VerbShape& shape) {
  *error = text + " (usage: " + shape.usage + ")";
  return B_BAD_VALUE;
}

}  // namespace

status_t ParseVerbArguments(const std::string& verb, const std::vector<std::string>& words,
                            VerbArguments* arguments, std::string* error) {
  const VerbShape* shape = nullptr;
  for (const VerbShape& candidate : kShapes)
    if (verb == candidate.verb) shape = &candidate;
  if (shape == nullptr) {
    *error = "unknown verb \"" + verb + "\"";
    return B_BAD_VALUE;
  }
  // named is kept apart from the name itself, because an empty word can be a given name.
  bool named = false, optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    bool hasValue = i + 1 < words.size();
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      // A lone "-" is too short to reach this branch and counts as a positional word.
      if (word == "-f" && shape->follow) {
        arguments->follow = true;
      } else if (word == "-n" && (shape->count || shape->lines)) {
        int32* target = shape->count ? &arguments->count : &arguments->lines;
        int32 high = shape->count ? 100 : 1000000;
        // hasValue is tested before ++i steps onto the value, which keeps the index in range. The
        // value is used up here, so "-n -5" fails on its range, not as an unknown option.
        if (!hasValue || !ReadNumber(words[++i], 1, high, target))
          return Fail(error, "-n needs a number from 1 to " + std::to_string(high), *shape);
      } else if (word == "--kill-after" && shape->killAfter) {
        if (!hasValue || !ReadNumber(words[++i], 0, 86400, &arguments->killAfter))
          return Fail(error, "--kill-after needs a number of seconds from 0 to 86400", *shape);
      } else {
        return Fail(error, verb + " has no option " + word, *shape);
      }
    } else if (shape->nameWord != nullptr && !named) {
      arguments->name = word;
      named = true;
    } else {
      return Fail(error, verb + " takes no further word \"" + word + "\"", *shape);
    }
  }
  // An empty Trigger is one (it starts only when asked); an empty name is not.
  bool emptyAllowed = verb == "calendar";
  if (shape->nameWord != nullptr && (!named || (arguments->name.empty() && !emptyAllowed)))
    return Fail(error, verb + " needs " + shape->nameWord, *shape);
  return B_OK;
}
