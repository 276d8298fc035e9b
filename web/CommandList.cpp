/*
 * Turns kalvane's Status replies into the JSON objects of the dashboard. List gets all Commands
 * with one request, while Some sends one request per name and sorts the names into found and gone.
 * Both pass each status message through FromStatus, which adds the start of an edit from
 * EditSessions. The output is written only on success, so a caller that gets an error finds it
 * untouched.
 */
#include "CommandList.h"

#include <ctime>

#include "app/MessageJson.h"

using nlohmann::json;

namespace {

BMessage StatusRequest() {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Status");
  return request;
}

}  // namespace

// The status message's fields, under the names the page uses.
json CommandList::FromStatus(const BMessage& status) const {
  // The raw name is kept for the lookup in m_Sessions; the JSON gets valid_utf8 copies, because
  // dump() throws on a string that is not UTF-8.
  const std::string name = status.GetString("name", "");
  json command = {{"name", valid_utf8(name)},
                  {"state", status.GetString("state", "")},
                  {"trigger", valid_utf8(status.GetString("trigger", ""))},
                  {"triggerKind", status.GetString("trigger kind", "")},
                  {"triggerText", valid_utf8(status.GetString("trigger text", ""))},
                  {"disabled", status.GetBool("disabled")},
                  {"subsidiary", status.GetBool("subsidiary")},
                  {"logFile", status.GetBool("log file")},
                  {"stopped", status.GetBool("stopped")},
                  {"runs", status.GetInt32("runs", 0)}};
  if (command["triggerKind"] == "command") {
    command["parent"] = command["trigger"];
    command["triggerExists"] = status.GetBool("trigger exists");
  }
  const struct {
    const char* field;
    const char* key;
  } times[] = {{"next start", "nextStart"}, {"started", "started"}, {"finished", "finished"}};
  for (const auto& time : times) {
    int64 value;
    // A time missing from the status leaves its key out, so the page can tell "not known" from a
    // time of 0. The exit code below is treated the same way, as 0 is a real exit code.
    if (status.FindInt64(time.field, &value) == B_OK) command[time.key] = value;
  }
  int32 exitCode;
  if (status.FindInt32("exit code", &exitCode) == B_OK) command["exitCode"] = exitCode;
  // Only edits held here have a known start; kalvane does not keep one.
  const bigtime_t since = m_Sessions->Since(name);
  // system_time() counts microseconds but not from the epoch, so the edit's age is taken off the
  // wall clock: started at 90'000'000 and now at 150'000'000 gives the current time less 60
  // seconds.
  if (since > 0) command["editingSince"] = int64(time(nullptr)) - (system_time() - since) / 1'000'000;
  return command;
}

status_t CommandList::List(json* out, std::string* error) {
  BMessage reply;
  status_t status = m_Link->Ask(StatusRequest(), "", &reply, error);
  if (status != B_OK) return status;
  json commands = json::array();
  BMessage one;
  for (int32 i = 0; reply.FindMessage("result", i, &one) == B_OK; i++)
    commands.push_back(FromStatus(one));
  *out = {{"serial", reply.GetInt32("serial", 0)}, {"commands", commands}};
  return B_OK;
}

status_t CommandList::Some(const std::vector<std::string>& names, json* out, std::string* error) {
  json commands = json::array(), gone = json::array();
  for (const std::string& name : names) {
    BMessage request = StatusRequest(), reply, one;
    request.AddSpecifier("Command", name.c_str());
    status_t status = m_Link->Send(request, &reply, error);
    // A failure of the link ends the whole call, unlike a refusal in the reply, which concerns
    // this one name.
    if (status != B_OK) return status;
    // No such Command (any more): the specifier is refused.
    if (!reply_error_text(reply).empty()) {
      gone.push_back(valid_utf8(name));
      continue;
    }
    if (reply.FindMessage("result", &one) == B_OK) commands.push_back(FromStatus(one));
  }
  *out = {{"commands", commands}, {"gone", gone}};
  return B_OK;
}
