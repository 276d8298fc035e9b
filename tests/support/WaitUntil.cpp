/*
 * Checks the condition at least once, even with zero seconds, then every 10 ms against a clock
 * that system time changes don't move.
 */
#include "support/WaitUntil.h"

#include <chrono>
#include <thread>

bool WaitUntil(const std::function<bool()>& Condition, double Seconds) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
