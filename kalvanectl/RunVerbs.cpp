// The verbs that act on a run or follow it: run, stop and log.
#include <algorithm>
#include <cstdio>

#include "VerbContext.h"
#include "app/MessageJson.h"

namespace {

constexpr bigtime_t kSecond = 1000000;
// How long stop waits for a run to end beyond the grace it gave.
constexpr bigtime_t kStopWait = 10 * kSecond;
// How long log -f waits for a change before it asks again.
constexpr bigtime_t kFollowWait = 30 * kSecond;

// A waiting run counts as running too, so stop accepts it and goes on waiting for it. A status
// without "state" counts as not running.
bool IsRunning(const BMessage& status) {
  std::string state = status.GetString("state", "");
  return state == "running" || state == "waiting";
}

// The last lines of text (all of it when lines is below 0).
std::string LastLines(const std::string& text, int32 lines) {
  if (lines < 0) return text;
  size_t at = text.size();
  // The newline that ends the text closes the last line and must not count as a line break. With
  // "a\nb\nc\n" and 2 lines, the search starts before the final newline, meets the break after b,
  // then the one after a, and returns "b\nc\n".
  if (at > 0 && text[at - 1] == '\n') --at;
  for (int32 found = 0; at > 0; --at) {
    if (text[at - 1] == '\n' && ++found == lines) break;
  }
  return text.substr(at);
}

// A negative from leaves the field out of the request; log does so for its first request, when it
// has no position yet.
bool AskOutput(const VerbContext& context, int64 from, BMessage* reply, std::string* error) {
  BMessage request(B_GET_PROPERTY);
  if (from >= 0) request.AddInt64("from", from);
  return context.AskCommand(request, {{"Output"}}, reply, error);
}

// With --json the reply is printed as it came, and lines has no effect.
void PrintOutput(const VerbContext& context, const BMessage& reply, int32 lines) {
  if (context.line.json) {
    context.Print(message_to_json(reply) + "\n");
  } else {
    context.Print(LastLines(reply.GetString("result", ""), lines));
  }
  // Standard output into a pipe is buffered in blocks; without the flush, log -f would hold back
  // short pieces of output.
  std::fflush(stdout);
}

// Waits until the run has ended, at most maxWait; the last status seen.
bool WaitUntilStopped(const VerbContext& context, bigtime_t maxWait, BMessage* status) {
  BMessage changes;
  std::string error;
  if (!context.AskApplication(BMessage(B_GET_PROPERTY), "Changes", &changes, &error)) return false;
  // The serial is taken before the first Status, so a change that happens between the two is still
  // newer than the serial and ends the wait.
  int32 serial = changes.GetInt32("serial", 0);
  bigtime_t deadline = system_time() + maxWait;
  while (context.Status(status, &error) && IsRunning(*status)) {
    // Each wait lasts a second at most, so the state is asked for again even if no change is
    // reported, and the last wait is shortened to end at the deadline.
    bigtime_t left = deadline - system_time();
    if (left <= 0 || !context.WaitForChange(&serial, std::min(left, kSecond))) return false;
  }
  return !IsRunning(*status);
}

}  // namespace

int RunVerb(const VerbContext& context) {
  BMessage status, reply;
  std::string error;
  if (!context.Status(&status, &error) ||
      !context.AskCommand(BMessage(B_EXECUTE_PROPERTY), {{"Run"}}, &reply, &error))
    return context.Fail(error);
  if (context.line.json) {
    context.Print(message_to_json(reply) + "\n");
    return 0;
  }
  const std::string& name = context.arguments.name;
  std::string text = "Started " + name;
  int32 pid = 0;
  // The pid needs a second Status, since the first one was taken before the start. A short run may
  // be over by now; the line then goes without the process number.
  if (context.Status(&status, &error) && status.FindInt32("pid", &pid) == B_OK)
    text += " (process " + std::to_string(pid) + ")";
  context.Print(text + "; kalvanectl log " + name + " -f follows its output.\n");
  return 0;
}

int StopVerb(const VerbContext& context) {
  BMessage status, reply;
  std::string error;
  const std::string& name = context.arguments.name;
  if (!context.Status(&status, &error)) return context.Fail(error);
  if (!IsRunning(status)) return context.Fail(name + " is not running");
  BMessage request(B_DELETE_PROPERTY);
  int32 grace = context.arguments.killAfter;
  if (grace >= 0) request.AddInt32("grace", grace);
  if (!context.AskCommand(request, {{"Run"}}, &reply, &error)) return context.Fail(error);
  if (context.line.json) context.Print(message_to_json(reply) + "\n");
  // The grace is added to the fixed wait: --kill-after 5 gives 15 seconds, no grace gives 10.
  // Multiplying by kSecond makes the sum 64 bits wide.
  bigtime_t wait = kStopWait + (grace > 0 ? grace * kSecond : 0);
  if (!WaitUntilStopped(context, wait, &status))
    return context.Fail("asked " + name + " to stop, but it still runs" +
                        (grace < 0 ? "; --kill-after SECONDS ends it with SIGKILL" : ""));
  // With --json the reply to the stop request was printed before the wait, so success adds nothing
  // more.
  if (context.line.json) return 0;
  Cell exit = ExitCell(status.GetInt32("exit code", 0), status.GetBool("stopped", false));
  context.Print("Stopped " + name + ": it ended: " + context.out(exit.text, exit.tone) + ".\n");
  return 0;
}

int LogVerb(const VerbContext& context) {
  BMessage status, output, changes;
  std::string error;
  if (!context.Status(&status, &error) || !AskOutput(context, -1, &output, &error))
    return context.Fail(error);
  PrintOutput(context, output, context.arguments.lines);
  if (!context.arguments.follow) return 0;
  if (!context.AskApplication(BMessage(B_GET_PROPERTY), "Changes", &changes, &error))
    return context.Fail(error);
  int32 serial = changes.GetInt32("serial", 0);
  // "next" of one reply is sent as "from" of the following request, so each request continues
  // where the last output ended.
  int64 next = Int64Field(output, "next");
  for (;;) {
    if (!context.WaitForChange(&serial, kFollowWait) || !AskOutput(context, next, &output, &error)) {
      context.Warn("kalvane has stopped; nothing more to follow");
      return 0;
    }
    // A wait can end without new output, which leaves "next" unchanged. When it has moved, -1
    // prints the whole piece, because the line limit applies only to the first output.
    if (Int64Field(output, "next") != next) PrintOutput(context, output, -1);
    next = Int64Field(output, "next");
  }
}
