// The verbs that read: list, show, calendar and history.
#include <cstdio>

#include "TimeText.h"
#include "TriggerWords.h"
#include "VerbContext.h"
#include "app/MessageJson.h"

namespace {

// How many runs show and history ask for, sent as "count" with the History request.
constexpr int32 kShownRuns = 5;
constexpr int32 kHistoryRuns = 20;

std::string TriggerText(const BMessage& status) {
  return TriggerInWords(status.GetString("trigger kind", ""), status.GetString("trigger text", ""),
                        status.GetBool("trigger exists", false));
}

// True for a trigger that names a Command which does not exist, so nothing can set it off. A
// status without "trigger exists" counts as not existing. The list, show and calendar verbs mark
// such a trigger as bad.
bool NeverRuns(const BMessage& status) {
  return std::string(status.GetString("trigger kind", "")) == "command" &&
         !status.GetBool("trigger exists", false);
}

Cell StateCell(const BMessage& status) {
  std::string state = status.GetString("state", "?");
  // Disabled is tested first, so a Command that is disabled while it runs shows "running,
  // disabled" as a warning, not as good.
  if (status.GetBool("disabled", false)) return {state + ", disabled", Tone::Warning};
  if (state == "running" || state == "waiting") return {state, Tone::Good};
  return {state, state == "editing" ? Tone::Warning : Tone::Plain};
}

// A missing field is what tells "no such time" apart from a time; none is the quiet text shown for
// it, such as "never" for the last start.
Cell TimeCell(const VerbContext& context, const BMessage& message, const char* field,
              const char* none) {
  int64 when = 0;
  if (message.FindInt64(field, &when) != B_OK) return {none, Tone::Quiet};
  return {WhenText(context, when)};
}

Cell LastExitCell(const BMessage& status) {
  int32 code = 0;
  // Without an "exit code" there is no finished run to report, and a dash keeps that apart from
  // exit code 0.
  if (status.FindInt32("exit code", &code) != B_OK) return {"-", Tone::Quiet};
  return ExitCell(code, status.GetBool("stopped", false));
}

// "key   value" lines of show and calendar.
std::string Line(const VerbContext& context, const std::string& key, const std::string& value,
                 Tone tone = Tone::Plain) {
  // Pads the key to 12 columns: "State" gets 7 blanks, and a key of 12 or more characters gets
  // one, so that it never touches the value. The padding is added before the styling, so that only
  // the key's own characters are counted.
  std::string padded = key + std::string(key.size() < 12 ? 12 - key.size() : 1, ' ');
  return context.out(padded, Tone::Heading) + context.out(value, tone) + "\n";
}

// The runs of a History reply as a table, newest first.
Table RunTable(const VerbContext& context, const BMessage& history) {
  Table table({"START", "DURATION", "EXIT", "OUTPUT"});
  BMessage run;
  for (int32 i = 0; history.FindMessage("result", i, &run) == B_OK; ++i) {
    int64 started = Int64Field(run, "started"), finished = 0;
    // A run without "finished" has no duration or exit to show. Only the newest run, at index 0,
    // can still be going, and only if the reply says "running"; an older one, or the newest
    // without that mark, is shown as "did not end". The state takes the place of the duration.
    if (run.FindInt64("finished", &finished) != B_OK) {
      Cell state = i == 0 && history.GetBool("running", false) ? Cell{"running", Tone::Good}
                                                               : Cell{"did not end", Tone::Warning};
      table.AddRow({{WhenText(context, started)}, state, {"-", Tone::Quiet}, {""}});
      continue;
    }
    table.AddRow({{WhenText(context, started)},
                  {Duration(finished - started)},
                  ExitCell(run.GetInt32("exit code", 0), run.GetBool("stopped", false)),
                  {std::to_string(Int64Field(run, "bytes")) + " bytes"}});
  }
  return table;
}

// The answer has one "result" message for each run, which RunTable reads in the order given.
bool AskHistory(const VerbContext& context, int32 count, BMessage* history, std::string* error) {
  BMessage request(B_GET_PROPERTY);
  request.AddInt32("count", count);
  return context.AskCommand(request, {{"History"}}, history, error);
}

// Asks the application itself rather than a Command, with the trigger's text as "data", so that
// calendar can try out a trigger that no Command uses. The reply also carries "trigger kind",
// which tells whether the text was read as a time.
bool AskNextStarts(const VerbContext& context, const std::string& trigger, int32 count,
                   BMessage* reply, std::string* error) {
  BMessage request(B_GET_PROPERTY);
  request.AddString("data", trigger.c_str());
  request.AddInt32("count", count);
  return context.AskApplication(request, "NextStarts", reply, error);
}

std::string StartsText(const VerbContext& context, const BMessage& starts) {
  Table table({"START", "FROM NOW"});
  int64 when = 0;
  // The relative times are all measured from the one context.now, so the rows agree with each
  // other.
  for (int32 i = 0; starts.FindInt64("result", i, &when) == B_OK; ++i)
    table.AddRow({{LocalTime(when)}, {RelativeTime(when, context.now)}});
  if (table.Empty()) return "  " + context.out("no start within five years", Tone::Warning) + "\n";
  return table.Render(context.out, "  ");
}

// A Field of a show: its name, Value and description.
struct FieldText {
  std::string name, value, help;
};

// Reads the fields one by one by index, with three requests each after the one for the count: 4
// fields take 13 requests. A failed Name or Value ends the reading with false and leaves the
// fields read so far in the vector, so the result may be used only on success.
bool AskFields(const VerbContext& context, std::vector<FieldText>* fields, std::string* error) {
  BMessage count;
  if (!context.AskCommand(BMessage(B_COUNT_PROPERTIES), {{"Field"}}, &count, error)) return false;
  for (int32 i = 0; i < count.GetInt32("result", 0); ++i) {
    BMessage name, value, help;
    // Takes the error text of the description request, so that a missing description does not
    // overwrite the caller's error.
    std::string ignored;
    if (!context.AskCommand(BMessage(B_GET_PROPERTY), {{"Name"}, {"Field", "", i}}, &name, error) ||
        !context.AskCommand(BMessage(B_GET_PROPERTY), {{"Value"}, {"Field", "", i}}, &value, error))
      return false;
    // A Field without a description is answered with an error.
    context.AskCommand(BMessage(B_GET_PROPERTY), {{"UserData", "HelpText"}, {"Field", "", i}}, &help,
                       &ignored);
    fields->push_back({name.GetString("result", ""), value.GetString("result", ""),
                       help.GetString("result", "")});
  }
  return true;
}

std::string FieldsJson(const std::vector<FieldText>& fields) {
  std::string text = "[";
  for (const FieldText& field : fields) {
    // Anything longer than the opening bracket means that a field has been written before, so a
    // comma is due. No fields give "[]".
    if (text.size() > 1) text += ",";
    text += "{\"name\":" + json_string_literal(field.name) + ",\"value\":" +
            json_string_literal(field.value) + ",\"help\":" + json_string_literal(field.help) + "}";
  }
  return text + "]";
}

std::string StatusLines(const VerbContext& context, const BMessage& status) {
  Cell state = StateCell(status);
  std::string trigger = status.GetString("trigger", "");
  std::string text = Line(context, "Command", status.GetString("name", ""), Tone::Heading);
  text += Line(context, "State", state.text, state.tone);
  // Shows the trigger in words with its original text in brackets behind; an empty trigger gets no
  // brackets.
  text += Line(context, "Trigger", TriggerText(status) + (trigger.empty() ? "" : "  (" + trigger + ")"),
               NeverRuns(status) ? Tone::Bad : Tone::Plain);
  int32 pid = 0;
  // Only a status with a "pid" has a process to show; the "?" stands in if the start time is
  // absent.
  if (status.FindInt32("pid", &pid) == B_OK)
    text += Line(context, "Process", std::to_string(pid) + ", started " +
                                         TimeCell(context, status, "started", "?").text);
  text += Line(context, "Log file", status.GetBool("log file", false) ? "on" : "off");
  if (status.GetBool("subsidiary", false)) text += Line(context, "Subsidiary", "yes");
  text += Line(context, "Runs", std::to_string(status.GetInt32("runs", 0)) + " recorded");
  return text;
}

}  // namespace

// One Status request to the application brings the status of each Command as a "result" message,
// so the table needs no further requests.
int ListVerb(const VerbContext& context) {
  BMessage reply;
  std::string error;
  if (!context.AskApplication(BMessage(B_GET_PROPERTY), "Status", &reply, &error))
    return context.Fail(error);
  if (context.line.json) {
    context.Print(message_to_json(reply) + "\n");
    return 0;
  }
  Table table({"NAME", "STATE", "TRIGGER", "NEXT START", "LAST START", "LAST EXIT"});
  BMessage status;
  for (int32 i = 0; reply.FindMessage("result", i, &status) == B_OK; ++i) {
    table.AddRow({{status.GetString("name", "")},
                  StateCell(status),
                  {TriggerText(status), NeverRuns(status) ? Tone::Bad : Tone::Plain},
                  TimeCell(context, status, "next start", "-"),
                  TimeCell(context, status, "started", "never"),
                  LastExitCell(status)});
  }
  // The hint is for the text form only; with --json an empty list is printed as the reply itself.
  if (table.Empty()) {
    context.Print("No Commands yet: kalvanectl create Command with name=NAME makes one.\n");
    return 0;
  }
  context.Print(table.Render(context.out));
  return 0;
}

int ShowVerb(const VerbContext& context) {
  BMessage status, history, starts;
  std::vector<FieldText> fields;
  std::string error;
  // Everything is fetched before the first Print, so a request that fails leaves an error and no
  // half-printed page. The chain stops at the first failure, which keeps that request's text in
  // error.
  if (!context.Status(&status, &error) || !AskFields(context, &fields, &error) ||
      !AskHistory(context, kShownRuns, &history, &error))
    return context.Fail(error);
  // Only a trigger of the kind "cron" has start times to ask for. For the others starts stays
  // empty, and the JSON form writes null under "NextStarts", so the key is present in both cases.
  bool timed = std::string(status.GetString("trigger kind", "")) == "cron";
  if (timed && !AskNextStarts(context, status.GetString("trigger", ""), 5, &starts, &error))
    return context.Fail(error);
  if (context.line.json) {
    context.Print("{\"Status\":" + message_to_json(status) + ",\"Fields\":" + FieldsJson(fields) +
                  ",\"NextStarts\":" + (timed ? message_to_json(starts) : "null") +
                  ",\"History\":" + message_to_json(history) + "}\n");
    return 0;
  }
  std::string text = StatusLines(context, status);
  if (!fields.empty()) {
    Table table({"FIELD", "VALUE", "DESCRIPTION"});
    for (const FieldText& field : fields) table.AddRow({{field.name}, {field.value}, {field.help, Tone::Quiet}});
    text += "\n" + table.Render(context.out);
  }
  if (timed) text += "\n" + context.out("Next starts", Tone::Heading) + "\n" + StartsText(context, starts);
  Table runs = RunTable(context, history);
  text += "\n" + (runs.Empty() ? context.out("No runs yet.", Tone::Quiet) + "\n"
                               : context.out("Last runs", Tone::Heading) + "\n" + runs.Render(context.out, "  "));
  context.Print(text);
  return 0;
}

int HistoryVerb(const VerbContext& context) {
  BMessage status, history;
  std::string error;
  // History is asked for only once Status has succeeded, so a failure there is the one reported.
  if (!context.Status(&status, &error) || !AskHistory(context, kHistoryRuns, &history, &error))
    return context.Fail(error);
  if (context.line.json) {
    context.Print(message_to_json(history) + "\n");
    return 0;
  }
  Table runs = RunTable(context, history);
  // The name in the empty case comes from the command line, not from a reply.
  context.Print(runs.Empty() ? context.arguments.name + " has not run yet.\n" : runs.Render(context.out));
  return 0;
}

// Explains a trigger text without needing a Command: it asks how the application reads it, warns
// about likely mistakes, then prints the meaning and the next starts. The warnings come before the
// JSON branch, so they are given in both forms.
int CalendarVerb(const VerbContext& context) {
  const std::string& trigger = context.arguments.name;
  BMessage starts, reversedStarts;
  std::string error;
  if (!AskNextStarts(context, trigger, context.arguments.count, &starts, &error))
    return context.Fail(error);
  std::string kind = starts.GetString("trigger kind", "");
  std::string reversed = ReversedFields(trigger);
  // Tries the fields in reverse order, to see whether that reading is a time as well: "0 12 * * 1"
  // would be tried as "1 * * 12 0". One start is enough, since only the kind and the text of the
  // reply matter. A failure here just means no, so it does not end the verb, though it may write
  // to error.
  bool reversedIsTime = !reversed.empty() &&
                        AskNextStarts(context, reversed, 1, &reversedStarts, &error) &&
                        std::string(reversedStarts.GetString("trigger kind", "")) == "cron";
  bool warned = true;
  // The hints run from the most specific to the most general, and at most one is given. The
  // crontab hint can quote the reversed text because that reading was asked for above.
  if (LooksLikeCrontabOrder(trigger, kind == "cron", reversedIsTime)) {
    context.Warn("this looks like a crontab line, whose fields run the other way; in kalvane's order"
                 " (day of week, month, day of month, hour, minute) it is \"" + reversed + "\": " +
                 TriggerInWords("cron", reversedStarts.GetString("trigger text", ""), false));
  } else if (kind != "cron" && trigger.find('/') != std::string::npos) {
    context.Warn("steps such as */5 are not understood; list the values instead (0,5,10,...)");
  } else {
    warned = false;
  }
  // Text that is not a time is taken as the name of a Command, so a mistyped time ends up here. It
  // is left out after an earlier hint, which already explains the text better.
  if (!warned && kind == "command" && !starts.GetBool("trigger exists", false))
    context.Warn("\"" + trigger + "\" is not a time, so it names a Command, and no Command has that name");
  if (context.line.json) {
    context.Print(message_to_json(starts) + "\n");
    return 0;
  }
  std::string text = Line(context, "Trigger", trigger.empty() ? "(empty)" : trigger);
  // The normalized text and the next starts make sense only for a time; a trigger that names a
  // Command gets just its meaning.
  if (kind == "cron")
    text += Line(context, "Read as", std::string(starts.GetString("trigger text", "")) +
                                         "  (day of week, month, day of month, hour, minute)");
  text += Line(context, "Meaning", TriggerText(starts), NeverRuns(starts) ? Tone::Bad : Tone::Plain);
  if (kind == "cron") text += "\n" + context.out("Next starts", Tone::Heading) + "\n" + StartsText(context, starts);
  context.Print(text);
  return 0;
}
