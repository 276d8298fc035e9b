// Frames on the scripting socket: a 4-byte little-endian length, then one
// flattened message of that many bytes.
#pragma once

#include <string>

#include "app/Message.h"

constexpr uint32 kFrameHeaderSize = 4;
constexpr uint32 kMaxFrameSize = 16 * 1024 * 1024;  // of the message, header not counted

// The frame carrying the message.
status_t make_frame(const BMessage& message, std::string* frame);

// Collects bytes as they arrive and cuts them into frame bodies.
class FrameReader {
 public:
  enum Result { kNeedMore, kFrame, kTooLarge };

  void Append(const char* bytes, size_t size) { m_Buffer.append(bytes, size); }
  // kFrame: the next body is in body. kTooLarge: the length word announces
  // more than kMaxFrameSize (it goes to declaredSize); the stream is lost.
  Result Next(std::string* body, uint32* declaredSize = nullptr);
  size_t Buffered() const { return m_Buffer.size(); }

 private:
  std::string m_Buffer;
};

// Blocking helpers for clients; a timeout of B_INFINITE_TIMEOUT waits for
// as long as it takes. B_TIMED_OUT when the time runs out.
status_t send_frame(int fd, const std::string& frame, bigtime_t timeout);
// B_BUSTED_PIPE when the peer closed before a whole frame came,
// B_BAD_DATA for a frame over the limit.
status_t receive_frame(int fd, std::string* body, bigtime_t timeout);
