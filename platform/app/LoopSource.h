// Something the application's loop waits on. Its descriptor is in the
// loop's epoll set with the source itself as the event's data, so a ready
// event leads straight to the object that handles it, with no search.
#pragma once

#include <cstdint>

class LoopSource {
 public:
  // The epoll events that are ready (EPOLLIN, EPOLLOUT, EPOLLERR...).
  virtual void Ready(uint32_t events) = 0;

 protected:
  ~LoopSource() = default;
};

// Adds fd to the epoll set, changes what it waits for, or takes it out;
// false when the kernel refused. A descriptor leaves the set before it is
// closed: a child forked meanwhile may still share it, and the set would
// go on reporting it.
bool loop_add(int epollFd, int fd, uint32_t events, LoopSource* source);
bool loop_change(int epollFd, int fd, uint32_t events, LoopSource* source);
void loop_remove(int epollFd, int fd);
