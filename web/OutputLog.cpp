/*
 * Asks a Command for its output from an offset, cuts it to the wanted window and returns it with
 * the offset to go on from.
 */
#include "OutputLog.h"

#include <algorithm>

#include "app/MessageJson.h"

using nlohmann::json;

status_t read_output(KalvaneLink* link, const std::string& name, int64 from, int64 to, json* out,
                     std::string* error) {
  BMessage request(B_GET_PROPERTY), reply;
  request.AddSpecifier("Output");
  if (from >= 0) request.AddInt64("from", from);
  status_t status = link->Ask(request, name, &reply, error);
  if (status != B_OK) return status;
  // The cut counts from first, the offset in the reply, not from the one asked for. With first
  // 100, next 150 and to 120, 20 bytes stay and next becomes 120.
  int64 first = 0, next = 0;
  reply.FindInt64("from", &first);
  reply.FindInt64("next", &next);
  std::string text = reply.GetString("result", "");
  // A run's part of the window: what came after it is cut off.
  if (to >= 0) text.resize(size_t(std::clamp<int64>(to - first, 0, int64(text.size()))));
  *out = {{"text", valid_utf8(text)},
          {"from", first},
          {"next", to >= 0 ? std::min(to, next) : next},
          {"running", reply.GetBool("running")}};
  return B_OK;
}
