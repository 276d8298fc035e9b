// The pages' event streams (Server-Sent Events), one per browser tab, fed
// by the watch on kalvane's Changes: each event says the new serial (its
// id) and which Commands changed, or null for "anything may have". A
// stream waits suspended until there is something to send. A page that
// comes back sends the last id it saw and is told at once what changed
// since.
#pragma once

#include <microhttpd.h>

#include <list>
#include <string>
#include <vector>

#include "ChangesWatch.h"
#include "KalvaneLink.h"

class EventStreams {
 public:
  explicit EventStreams(KalvaneLink* link);
  ~EventStreams();

  // A comment line goes out this often, so that a closed page is noticed.
  static constexpr bigtime_t kKeepAliveInterval = 20'000'000;

  // The response of a new stream on the connection.
  MHD_Response* Open(MHD_Connection* connection, const std::string& lastEventId);
  // The connection of the watch on kalvane, to wait on, or -1.
  int WatchFd() const { return m_Watch.Fd(); }
  void WatchReadable(bigtime_t now) { m_Watch.Readable(now); }
  void Tick(bigtime_t now);
  // When Tick has something to do, or B_INFINITE_TIMEOUT.
  bigtime_t Due() const;
  // Ends every stream, waiting ones too, before the server stops.
  void EndAll();

 private:
  struct Stream {
    // The Stream is the response's reader: it reaches its owner through here.
    EventStreams* owner;
    MHD_Connection* connection;
    std::string pending;
    bool suspended = false;
  };

  static ssize_t Read(void* cls, uint64_t position, char* buffer, size_t size);
  static void Free(void* cls);
  void Changed(int32 serial, const std::vector<std::string>* changed);
  void Broadcast(const std::string& text);
  // What changed since the serial the page saw last, as the event to send
  // it; empty when nothing did.
  std::string Since(const std::string& lastEventId);

  KalvaneLink* m_Link;
  ChangesWatch m_Watch;
  std::list<Stream> m_Streams;
  bool m_Ending = false;
  bigtime_t m_NextKeepAlive = 0;
};
