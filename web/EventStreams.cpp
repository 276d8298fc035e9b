/*
 * Feeds each open page stream from a buffer of pending text that the HTTP library drains through
 * Read. The watch calls Changed, which formats an event, and Broadcast appends it to every stream
 * and wakes the suspended ones. Open starts the watch with the first stream, and Free stops it
 * with the last. All of this shares m_Streams without a lock, so it has to run on one thread.
 */
#include "EventStreams.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/MessageJson.h"

using nlohmann::json;

namespace {

std::string ChangeEvent(int32 serial, const std::vector<std::string>* changed) {
  json names = nullptr;
  if (changed) {
    names = json::array();
    for (const std::string& name : *changed) names.push_back(valid_utf8(name));
  }
  const json data = {{"serial", serial}, {"changed", names}};
  // dump() without indentation gives a single line, as a data field needs; the empty line ends the
  // event. Serial 7 with "Backup" changed has id 7 and the data {"changed":["Backup"],"serial":7}.
  return "id: " + std::to_string(serial) + "\ndata: " + data.dump() + "\n\n";
}

}  // namespace

EventStreams::EventStreams(KalvaneLink* link)
    : m_Link(link),
      m_Watch([this](int32 serial, const std::vector<std::string>* changed) {
        Changed(serial, changed);
      }) {}

EventStreams::~EventStreams() { EndAll(); }

std::string EventStreams::Since(const std::string& lastEventId) {
  const int32 serial = m_Watch.Serial();
  if (lastEventId == std::to_string(serial)) return "";
  char* end = nullptr;
  const long long seen = std::strtoll(lastEventId.c_str(), &end, 10);
  // A new page sends no id, and an id that is not a number cannot be compared; both get null, on
  // which the page has to reload everything.
  if (lastEventId.empty() || *end != '\0') return ChangeEvent(serial, nullptr);
  BMessage request(B_GET_PROPERTY), reply;
  request.AddSpecifier("Changes");
  request.AddInt32("serial", int32(seen));
  // No holding here: this goes over the link that the pages' requests use, and the caller waits
  // for the answer.
  request.AddInt64("timeout", 0);
  std::string error;
  if (m_Link->Ask(request, "", &reply, &error) != B_OK) return ChangeEvent(serial, nullptr);
  std::vector<std::string> changed;
  const char* name;
  for (int32 i = 0; reply.FindString("result", i, &name) == B_OK; i++) changed.push_back(name);
  return ChangeEvent(reply.GetInt32("serial", serial), &changed);
}

MHD_Response* EventStreams::Open(MHD_Connection* connection, const std::string& lastEventId) {
  const bigtime_t now = system_time();
  if (m_Streams.empty()) m_NextKeepAlive = now + kKeepAliveInterval;
  m_Watch.Watch(true, now);
  // The library keeps a pointer to this element until Free, which a list allows because its
  // elements never move.
  Stream& stream = m_Streams.emplace_back(Stream{this, connection, "retry: 2000\n\n"});
  // If kalvane could not be reached, nothing is sent yet; the retry that succeeds reports
  // "everything changed" to all streams.
  if (m_Watch.Knows()) stream.pending += Since(lastEventId);
  MHD_Response* response =
      MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &Read, &stream, &Free);
  MHD_add_response_header(response, "Content-Type", "text/event-stream");
  return response;
}

ssize_t EventStreams::Read(void* cls, uint64_t, char* buffer, size_t size) {
  auto* stream = static_cast<Stream*>(cls);
  if (stream->owner->m_Ending) return MHD_CONTENT_READER_END_OF_STREAM;
  if (stream->pending.empty()) {
    // Returning 0 alone would have the library ask again at once; suspended, the connection rests
    // until Broadcast resumes it.
    MHD_suspend_connection(stream->connection);
    stream->suspended = true;
    return 0;
  }
  const size_t count = std::min(size, stream->pending.size());
  memcpy(buffer, stream->pending.data(), count);
  stream->pending.erase(0, count);
  return ssize_t(count);
}

void EventStreams::Free(void* cls) {
  auto* stream = static_cast<Stream*>(cls);
  EventStreams* owner = stream->owner;
  owner->m_Streams.remove_if([stream](const Stream& s) { return &s == stream; });
  // With no page left to tell, kalvane need not be watched.
  if (owner->m_Streams.empty()) owner->m_Watch.Watch(false, system_time());
}

void EventStreams::Changed(int32 serial, const std::vector<std::string>* changed) {
  Broadcast(ChangeEvent(serial, changed));
}

void EventStreams::Broadcast(const std::string& text) {
  for (Stream& stream : m_Streams) {
    stream.pending += text;
    if (stream.suspended) {
      stream.suspended = false;
      MHD_resume_connection(stream.connection);
    }
  }
}

void EventStreams::EndAll() {
  m_Ending = true;
  // The empty text adds nothing but resumes the suspended streams, so that their next Read sees
  // m_Ending and ends them.
  Broadcast("");
}

void EventStreams::Tick(bigtime_t now) {
  m_Watch.Tick(now);
  if (!m_Streams.empty() && now >= m_NextKeepAlive) {
    // A line starting with a colon is a comment in an event stream, which the browser skips.
    Broadcast(": still here\n\n");
    m_NextKeepAlive = now + kKeepAliveInterval;
  }
}

bigtime_t EventStreams::Due() const {
  return m_Streams.empty() ? B_INFINITE_TIMEOUT : std::min(m_Watch.Due(), m_NextKeepAlive);
}
