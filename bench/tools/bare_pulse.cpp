// The baseline of the idle figure: a process that does nothing but wake
// five times a second from a poll() with a timeout, as an idle loop with a
// 200 ms pulse must. It runs until it is killed.
//   bench-bare-pulse
#include <poll.h>

int main() {
  for (;;) poll(nullptr, 0, 200);
}
