// The output of Commands, read by offset from kalvane's "Output", so that
// any number of pages can follow it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "KalvaneLink.h"

// The Command's output from the offset on (-1: the oldest kept), up to the
// offset "to" when that is 0 or more: {"text", "from" (its first byte's
// offset), "next", "running"}.
status_t read_output(KalvaneLink* link, const std::string& name, int64 from, int64 to,
                     nlohmann::json* out, std::string* error);
