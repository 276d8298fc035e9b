/*
 * Wraps epoll_ctl so that each watched descriptor carries a pointer to its LoopSource.
 */
#include "app/LoopSource.h"

#include <sys/epoll.h>

namespace {

bool Control(int epollFd, int operation, int fd, uint32_t events, LoopSource* source) {
  epoll_event event{};
  event.events = events;
  // The set stores this bare pointer, so the source must outlive its registration.
  event.data.ptr = source;
  return epoll_ctl(epollFd, operation, fd, &event) == 0;
}

}  // namespace

bool loop_add(int epollFd, int fd, uint32_t events, LoopSource* source) {
  return Control(epollFd, EPOLL_CTL_ADD, fd, events, source);
}

bool loop_change(int epollFd, int fd, uint32_t events, LoopSource* source) {
  return Control(epollFd, EPOLL_CTL_MOD, fd, events, source);
}

void loop_remove(int epollFd, int fd) { Control(epollFd, EPOLL_CTL_DEL, fd, 0, nullptr); }
