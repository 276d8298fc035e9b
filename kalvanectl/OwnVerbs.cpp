/*
 * Dispatches kalvanectl's own verbs and gives them what they share. RunOwnVerb parses the verb's
 * words into a VerbContext, stamps it with the current time and calls the function found in a
 * table. The verbs then send their requests through the context, which adds the Command's name and
 * a limited waiting time. Words that cannot be parsed give 2, while Fail gives 1.
 */
#include "OwnVerbs.h"

#include <cstdio>
#include <ctime>

#include "Printer.h"
#include "TimeText.h"
#include "VerbContext.h"

namespace {

constexpr bigtime_t kDefaultTimeout = 10000000;

struct Entry {
  const char* verb;
  int (*run)(const VerbContext&);
};

// IsOwnVerb in Parser.cpp decides which words get here, so a verb needs an entry in both tables;
// without one here it ends as unknown.
const Entry kEntries[] = {
    {"list", ListVerb}, {"show", ShowVerb}, {"calendar", CalendarVerb}, {"history", HistoryVerb},
    {"run", RunVerb},   {"stop", StopVerb}, {"log", LogVerb},
};

}  // namespace

// An infinite timeout becomes ten seconds, so these verbs do not wait forever for a reply.
bigtime_t VerbContext::Timeout() const {
  return line.timeout == B_INFINITE_TIMEOUT ? kDefaultTimeout : line.timeout;
}

bool VerbContext::AskApplication(BMessage request, const char* property, BMessage* reply,
                                 std::string* error) const {
  return Ask(request, {{property}}, Timeout(), reply, error);
}

bool VerbContext::AskCommand(BMessage request, std::vector<Specifier> specifiers, BMessage* reply,
                             std::string* error) const {
  // The Command is the outermost specifier and therefore comes last.
  specifiers.push_back({"Command", arguments.name});
  return Ask(request, specifiers, Timeout(), reply, error);
}

bool VerbContext::Status(BMessage* status, std::string* error) const {
  BMessage reply;
  if (!AskCommand(BMessage(B_GET_PROPERTY), {{"Status"}}, &reply, error)) {
    // A reply without an error code reads as B_OK here and keeps the message Ask gave.
    status_t code = reply.GetInt32("error", B_OK);
    if (code == B_NAME_NOT_FOUND || code == B_BAD_INDEX)
      *error = "no Command is named \"" + arguments.name + "\" (kalvanectl list shows them)";
    return false;
  }
  return reply.FindMessage("result", status) == B_OK;
}

bool VerbContext::WaitForChange(int32* serial, bigtime_t maxWait) const {
  BMessage request(B_GET_PROPERTY), reply;
  request.AddInt32("serial", *serial);
  request.AddInt64("timeout", maxWait);
  std::string error;
  // The reply is held until the change: the wait for it is longer.
  if (!Ask(request, {{"Changes"}}, maxWait + Timeout(), &reply, &error)) return false;
  *serial = reply.GetInt32("serial", *serial);
  return true;
}

int VerbContext::Fail(const std::string& text) const {
  std::fprintf(stderr, "kalvanectl: %s\n", err(text, Tone::Bad).c_str());
  return 1;
}

void VerbContext::Warn(const std::string& text) const {
  std::fprintf(stderr, "kalvanectl: %s\n", err("warning: " + text, Tone::Warning).c_str());
}

void VerbContext::Print(const std::string& text) const { std::fputs(text.c_str(), stdout); }

int64 Int64Field(const BMessage& message, const char* name, int64 fallback) {
  int64 value = fallback;
  message.FindInt64(name, &value);
  return value;
}

Cell ExitCell(int32 exitCode, bool stopped) {
  if (stopped) return {"stopped", Tone::Warning};
  if (exitCode == 0) return {"0 ok", Tone::Good};
  // Shells report death by a signal as 128 plus its number, so 137 shows signal 9. The range
  // covers signals 1 to 64; 128 itself is a plain failure.
  if (exitCode > 128 && exitCode < 128 + 65)
    return {std::to_string(exitCode) + " failed: signal " + std::to_string(exitCode - 128), Tone::Bad};
  return {std::to_string(exitCode) + " failed", Tone::Bad};
}

std::string WhenText(const VerbContext& context, int64 when) {
  return LocalTime(when) + " (" + RelativeTime(when, context.now) + ")";
}

int RunOwnVerb(const CommandLine& line) {
  VerbContext context{line, {}};
  std::string error;
  if (ParseVerbArguments(line.verb, line.verbWords, &context.arguments, &error) != B_OK) {
    std::fprintf(stderr, "kalvanectl: %s\n", error.c_str());
    return 2;
  }
  context.now = static_cast<int64>(std::time(nullptr));
  for (const Entry& entry : kEntries)
    if (line.verb == entry.verb) return entry.run(context);
  return context.Fail("unknown verb \"" + line.verb + "\"");
}
