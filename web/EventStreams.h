// The pages' event streams (Server-Sent Events): an event with the
// application serial each time something in kalvane changed, so that a page
// knows when to read again. A stream waits suspended until there is
// something to send; the id of each event is the serial, so a reconnecting
// page (which sends the last id it saw) is told at once when it missed one.
#pragma once

#include <microhttpd.h>

#include <list>
#include <string>

#include "KalvaneLink.h"

class EventStreams {
 public:
  explicit EventStreams(KalvaneLink* link) : m_Link(link) {}
  ~EventStreams();

  // How often kalvane's serial is read while a page is listening.
  static constexpr bigtime_t kWatchInterval = 1'000'000;
  // A comment line goes out this often, so that a closed page is noticed.
  static constexpr bigtime_t kKeepAliveInterval = 20'000'000;

  // The response of a new stream on the connection.
  MHD_Response* Open(MHD_Connection* connection, const std::string& lastEventId);
  // Reads the serial when it is time.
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
  void Broadcast(const std::string& text);
  status_t ReadSerial(int32* serial);

  KalvaneLink* m_Link;
  std::list<Stream> m_Streams;
  bool m_Ending = false;
  int32 m_Serial = -1;
  bigtime_t m_NextWatch = 0;
  bigtime_t m_NextKeepAlive = 0;
};
