#include "Api.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RequestJson.h"
#include "app/MessageJson.h"

using nlohmann::json;

namespace {

constexpr int32 kMaxNextStarts = 100;

HttpAnswer Json(const json& value, unsigned status = 200) {
  return {status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

HttpAnswer Failure(unsigned status, const std::string& error) {
  return Json({{"error", valid_utf8(error)}}, status);
}

HttpAnswer Done(status_t status, const std::string& error) {
  return status == B_OK ? Json({{"ok", true}}) : Failure(409, error);
}

bool StringMember(const json& body, const char* key, std::string* value) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return false;
  *value = body[key].get<std::string>();
  return true;
}

// Reads each request of the list; false with error set at the first bad one.
bool RequestList(const json& list, std::vector<BMessage>* requests, std::string* error) {
  if (!list.is_array()) {
    *error = "\"requests\" must be a list";
    return false;
  }
  for (const json& item : list) {
    BMessage request;
    if (request_from_json(item, &request, error) != B_OK) return false;
    requests->push_back(request);
  }
  return true;
}

int64 Number(const std::string& text, int64 fallback) {
  if (text.empty()) return fallback;
  char* end;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' ? value : fallback;
}

}  // namespace

Api::Api(KalvaneLink* link, bigtime_t editTimeout, std::string address, std::string addressFile)
    : m_Link(link),
      m_Sessions(link, editTimeout),
      m_Commands(link, &m_Sessions),
      m_Address(std::move(address)),
      m_AddressFile(std::move(addressFile)) {}

HttpAnswer Api::Handle(const HttpRequest& request) {
  if (request.method == "GET") return Get(request);
  const json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    return Failure(400, "the request body must be a JSON object");
  return Post(request.path, body);
}

HttpAnswer Api::Get(const HttpRequest& request) {
  json out;
  std::string error;
  if (request.path == "/api/commands") return Commands(request);
  if (request.path == "/api/output") {
    const std::string name = request.Query("name");
    if (name.empty()) return Failure(400, "which Command? (name=)");
    const int64 from = Number(request.Query("from"), -1), to = Number(request.Query("to"), -1);
    return read_output(m_Link, name, from, to, &out, &error) == B_OK
               ? Json(out)
               : Failure(409, error);
  }
  if (request.path == "/api/nextstarts") return NextStarts(request);
  if (request.path == "/api/settings")
    return Json({{"address", m_Address}, {"addressFile", m_AddressFile}});
  return Failure(404, "no such thing: " + request.path);
}

HttpAnswer Api::Post(const std::string& path, const json& body) {
  if (path == "/api/requests") return Requests(body);
  const std::string prefix = "/api/edit/";
  if (path.compare(0, prefix.size(), prefix) == 0) return Edit(path.substr(prefix.size()), body);
  return Failure(404, "no such thing: " + path);
}

HttpAnswer Api::Requests(const json& body) {
  std::vector<BMessage> requests;
  std::string error;
  if (!body.contains("requests") || !RequestList(body["requests"], &requests, &error))
    return Failure(400, error.empty() ? "\"requests\" is missing" : error);
  json replies = json::array();
  for (const BMessage& request : requests) {
    BMessage reply;
    if (m_Link->Send(request, &reply, &error) != B_OK) return Failure(409, error);
    replies.push_back(reply_to_json(reply));
  }
  return Json({{"replies", replies}});
}

HttpAnswer Api::Edit(const std::string& action, const json& body) {
  std::string name, error;
  if (!StringMember(body, "name", &name) || name.empty())
    return Failure(400, "which Command? (\"name\")");
  if (action == "start") return Done(m_Sessions.Start(name, &error), error);
  if (action == "heartbeat") return Done(m_Sessions.Beat(name, &error), error);
  if (action == "finish") return Done(m_Sessions.Finish(name, &error), error);
  if (action == "cancel") return Done(m_Sessions.Cancel(name, &error), error);
  if (action == "delete") return Done(m_Sessions.Delete(name, &error), error);
  if (action == "create") {
    BMessage request;
    if (!body.contains("request") || request_from_json(body["request"], &request, &error) != B_OK)
      return Failure(400, error.empty() ? "\"request\" is missing" : error);
    return Done(m_Sessions.Create(request, name, &error), error);
  }
  if (action == "apply") {
    std::vector<BMessage> requests;
    if (!body.contains("requests") || !RequestList(body["requests"], &requests, &error))
      return Failure(400, error.empty() ? "\"requests\" is missing" : error);
    const bool finish = body.contains("finish") && body["finish"].is_boolean() &&
                        body["finish"].get<bool>();
    return Done(m_Sessions.Apply(name, requests, finish, &error), error);
  }
  return Failure(404, "no such edit action: " + action);
}

HttpAnswer Api::Commands(const HttpRequest& request) {
  json out;
  std::string error;
  const std::string given = request.Query("names");
  if (given.empty())
    return m_Commands.List(&out, &error) == B_OK ? Json(out) : Failure(409, error);
  const json names = json::parse(given, nullptr, false);
  const bool isList = names.is_array() && std::all_of(names.begin(), names.end(),
                                                      [](const json& n) { return n.is_string(); });
  if (!isList) return Failure(400, "names= must be a JSON list of names");
  const std::vector<std::string> list = names.get<std::vector<std::string>>();
  return m_Commands.Some(list, &out, &error) == B_OK ? Json(out) : Failure(409, error);
}

HttpAnswer Api::NextStarts(const HttpRequest& request) {
  BMessage ask(B_GET_PROPERTY), reply;
  ask.AddSpecifier("NextStarts");
  ask.AddString("data", request.Query("trigger"));
  const int64 count = Number(request.Query("count"), 5);
  ask.AddInt32("count", int32(count < 1 ? 1 : count > kMaxNextStarts ? kMaxNextStarts : count));
  std::string error;
  if (m_Link->Ask(ask, "", &reply, &error) != B_OK) return Failure(409, error);
  json starts = json::array();
  int64 start;
  for (int32 i = 0; reply.FindInt64("result", i, &start) == B_OK; i++) starts.push_back(start);
  return Json({{"starts", starts},
               {"kind", reply.GetString("trigger kind", "")},
               {"text", valid_utf8(reply.GetString("trigger text", ""))},
               {"exists", reply.GetBool("trigger exists")}});
}
