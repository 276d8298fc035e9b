#include "EventStreams.h"

#include <algorithm>
#include <cstring>

namespace {

std::string SerialEvent(int32 serial) {
  const std::string number = std::to_string(serial);
  return "id: " + number + "\ndata: {\"serial\":" + number + "}\n\n";
}

}  // namespace

EventStreams::~EventStreams() { EndAll(); }

status_t EventStreams::ReadSerial(int32* serial) {
  BMessage request(B_GET_PROPERTY), reply;
  request.AddSpecifier("Serial");
  std::string error;
  status_t status = m_Link->Ask(request, "", &reply, &error);
  if (status == B_OK) *serial = reply.GetInt32("result");
  return status;
}

MHD_Response* EventStreams::Open(MHD_Connection* connection, const std::string& lastEventId) {
  Stream& stream = m_Streams.emplace_back(Stream{this, connection, "retry: 2000\n\n"});
  int32 serial;
  if (ReadSerial(&serial) == B_OK) {
    m_Serial = serial;
    if (lastEventId != std::to_string(serial)) stream.pending += SerialEvent(serial);
  }
  MHD_Response* response =
      MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &Read, &stream, &Free);
  MHD_add_response_header(response, "Content-Type", "text/event-stream");
  return response;
}

ssize_t EventStreams::Read(void* cls, uint64_t, char* buffer, size_t size) {
  auto* stream = static_cast<Stream*>(cls);
  if (stream->owner->m_Ending) return MHD_CONTENT_READER_END_OF_STREAM;
  if (stream->pending.empty()) {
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
  stream->owner->m_Streams.remove_if([stream](const Stream& s) { return &s == stream; });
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
  Broadcast("");
}

void EventStreams::Tick(bigtime_t now) {
  if (m_Streams.empty()) return;
  if (now >= m_NextWatch) {
    int32 serial;
    if (ReadSerial(&serial) == B_OK && serial != m_Serial) {
      m_Serial = serial;
      Broadcast(SerialEvent(serial));
    }
    m_NextWatch = now + kWatchInterval;
  }
  if (now >= m_NextKeepAlive) {
    Broadcast(": still here\n\n");
    m_NextKeepAlive = now + kKeepAliveInterval;
  }
}

bigtime_t EventStreams::Due() const {
  return m_Streams.empty() ? B_INFINITE_TIMEOUT : std::min(m_NextWatch, m_NextKeepAlive);
}
