#include "OutputLog.h"

#include <algorithm>

#include "app/MessageJson.h"

using nlohmann::json;

status_t OutputLog::Read(const std::string& name, int64 from, json* out, std::string* error) {
  if (m_HasOutput) {
    status_t status = ReadOutput(name, from, out, error);
    if (m_HasOutput) return status;
  }
  return ReadLog(name, from, out, error);
}

status_t OutputLog::ReadOutput(const std::string& name, int64 from, json* out,
                               std::string* error) {
  BMessage request(B_GET_PROPERTY), reply;
  request.AddSpecifier("Output");
  if (from >= 0) request.AddInt64("from", from);
  status_t status = m_Link->Ask(request, name, &reply, error);
  if (status != B_OK) {
    if (reply_is_unknown_property(reply)) m_HasOutput = false;
    return status;
  }
  int64 first = 0, next = 0;
  reply.FindInt64("from", &first);
  reply.FindInt64("next", &next);
  *out = {{"text", valid_utf8(reply.GetString("result", ""))},
          {"from", first},
          {"next", next},
          {"running", reply.GetBool("running")}};
  return B_OK;
}

status_t OutputLog::ReadLog(const std::string& name, int64 from, json* out, std::string* error) {
  BMessage log(B_GET_PROPERTY), run(B_GET_PROPERTY), reply;
  log.AddSpecifier("Log");
  status_t status = m_Link->Ask(log, name, &reply, error);
  if (status != B_OK) return status;
  Gathered& gathered = m_Gathered[name];
  gathered.text += reply.GetString("result", "");
  if (gathered.text.size() > kKeptBytes) {
    const size_t dropped = gathered.text.size() - kKeptBytes;
    gathered.text.erase(0, dropped);
    gathered.start += int64(dropped);
  }
  run.AddSpecifier("Run");
  if ((status = m_Link->Ask(run, name, &reply, error)) != B_OK) return status;
  const int64 next = gathered.start + int64(gathered.text.size());
  const int64 first = std::clamp<int64>(from, gathered.start, next);
  *out = {{"text", valid_utf8(gathered.text.substr(size_t(first - gathered.start)))},
          {"from", first},
          {"next", next},
          {"running", reply.GetBool("result")}};
  return B_OK;
}
