// Waiting for something to happen, with a watchdog instead of a fixed sleep.
#pragma once

#include <functional>

// Checks Condition every few milliseconds until it holds or Seconds have
// passed; whether it held.
bool WaitUntil(const std::function<bool()>& Condition, double Seconds = 20);
