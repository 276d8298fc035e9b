// kalvane-web's watch on kalvane: a connection of its own on which a
// Changes request is always held. kalvane answers it when Commands changed
// (or when its timeout ends, at most every five minutes), so watching costs
// kalvane no wake-up of its own. kalvane answers one request at a time per
// connection, which is why the held request cannot share the connection
// the pages' requests go over.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Frame.h"
#include "app/Message.h"
#include "support/SupportDefs.h"

class ChangesWatch {
 public:
  // Called with the new serial and the names of the Commands that changed;
  // without names (everything) when the watch began anew, as after a
  // restart of kalvane.
  typedef std::function<void(int32 serial, const std::vector<std::string>* changed)> Listener;

  explicit ChangesWatch(Listener listener) : m_Listener(std::move(listener)) {}
  ~ChangesWatch();
  ChangesWatch(const ChangesWatch&) = delete;
  ChangesWatch& operator=(const ChangesWatch&) = delete;

  // How long kalvane holds one request.
  static constexpr bigtime_t kHoldTime = 300'000'000;
  // How soon a lost watch is tried again.
  static constexpr bigtime_t kRetryInterval = 2'000'000;

  // Watches from now on while watching is true; without it the request
  // held last is answered at its time and not asked again.
  void Watch(bool watching, bigtime_t now);
  // Whether the serial is known, and the serial.
  bool Knows() const { return m_Serial.has_value(); }
  int32 Serial() const { return m_Serial.value_or(0); }
  // The connection to wait on for the answer, or -1.
  int Fd() const { return m_Fd; }
  // Takes what arrived on Fd.
  void Readable(bigtime_t now);
  // When a lost watch is to be tried again, or B_INFINITE_TIMEOUT.
  bigtime_t Due() const;
  void Tick(bigtime_t now);

 private:
  status_t Begin();
  status_t Ask();
  void Answered(const BMessage& reply, bigtime_t now);
  void Lost(bigtime_t now);

  Listener m_Listener;
  bool m_Watching = false;
  int m_Fd = -1;
  FrameReader m_Reader;
  std::optional<int32> m_Serial;
  bigtime_t m_RetryAt = B_INFINITE_TIMEOUT;
};
