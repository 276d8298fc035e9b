#include "CommandList.h"

#include "app/MessageJson.h"

using nlohmann::json;

namespace {

BMessage Get(const char* property) {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier(property);
  return request;
}

// The status message's fields, under the names the page uses.
json FromStatusMessage(const BMessage& status) {
  json command = {{"name", valid_utf8(status.GetString("name", ""))},
                  {"state", status.GetString("state", "")},
                  {"trigger", valid_utf8(status.GetString("trigger", ""))},
                  {"triggerKind", status.GetString("trigger kind", "")},
                  {"triggerText", valid_utf8(status.GetString("trigger text", ""))},
                  {"disabled", status.GetBool("disabled")},
                  {"subsidiary", status.GetBool("subsidiary")},
                  {"logFile", status.GetBool("log file")},
                  {"stopped", status.GetBool("stopped")}};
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
    if (status.FindInt64(time.field, &value) == B_OK) command[time.key] = value;
  }
  int32 exitCode;
  if (status.FindInt32("exit code", &exitCode) == B_OK) command["exitCode"] = exitCode;
  return command;
}

}  // namespace

status_t CommandList::List(json* out, std::string* error) {
  json commands = json::array();
  int32 serial = 0;
  status_t status = B_ERROR;
  if (m_HasStatus) status = FromStatus(&commands, &serial, error);
  if (!m_HasStatus) status = FromProperties(&commands, &serial, error);
  if (status != B_OK) return status;
  for (json& command : commands) {
    const bigtime_t since = m_Sessions->Since(command["name"].get<std::string>());
    if (since > 0) command["editingSince"] = (system_time() - since) / 1'000'000;
  }
  *out = {{"serial", serial}, {"status", m_HasStatus}, {"commands", commands}};
  return B_OK;
}

status_t CommandList::FromStatus(json* commands, int32* serial, std::string* error) {
  BMessage reply;
  status_t status = m_Link->Ask(Get("Status"), "", &reply, error);
  if (status != B_OK) {
    if (reply_is_unknown_property(reply)) m_HasStatus = false;
    return status;
  }
  *serial = reply.GetInt32("serial");
  BMessage one;
  for (int32 i = 0; reply.FindMessage("result", i, &one) == B_OK; i++)
    commands->push_back(FromStatusMessage(one));
  return B_OK;
}

status_t CommandList::FromProperties(json* commands, int32* serial, std::string* error) {
  BMessage reply;
  status_t status = m_Link->Ask(Get("Serial"), "", &reply, error);
  if (status != B_OK) return status;
  *serial = reply.GetInt32("result");
  BMessage count(B_COUNT_PROPERTIES);
  count.AddSpecifier("Command");
  if ((status = m_Link->Ask(count, "", &reply, error)) != B_OK) return status;
  const int32 total = reply.GetInt32("result");
  for (int32 i = 0; i < total; i++) {
    BMessage name = Get("Name");
    name.AddSpecifier("Command", i);
    if ((status = m_Link->Ask(name, "", &reply, error)) != B_OK) return status;
    json command;
    if ((status = OneFromProperties(reply.GetString("result", ""), &command, error)) != B_OK)
      return status;
    commands->push_back(command);
  }
  return B_OK;
}

status_t CommandList::OneFromProperties(const std::string& name, json* command,
                                        std::string* error) {
  BMessage edit, run, trigger, disable, subsidiary, children;
  const struct {
    const char* property;
    BMessage* reply;
  } asks[] = {{"Edit", &edit},         {"Run", &run},
              {"Trigger", &trigger},   {"Disable", &disable},
              {"Subsidiary", &subsidiary}, {"Children", &children}};
  for (const auto& ask : asks) {
    status_t status = m_Link->Ask(Get(ask.property), name, ask.reply, error);
    if (status != B_OK) return status;
  }
  const char* state = edit.GetBool("result")        ? "editing"
                      : run.GetBool("waiting")      ? "waiting"
                      : run.GetBool("result")       ? "running"
                                                    : "ready";
  *command = {{"name", valid_utf8(name)},
              {"state", state},
              {"trigger", valid_utf8(trigger.GetString("result", ""))},
              {"disabled", disable.GetBool("result")},
              {"subsidiary", subsidiary.GetBool("result")}};
  if (const char* parent = children.GetString("parent")) (*command)["parent"] = valid_utf8(parent);
  return B_OK;
}
