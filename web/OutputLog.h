// The output of Commands, read by offset so that any number of pages can
// follow it. kalvane's "Output" keeps it; an older kalvane only has "Log",
// which empties as it is read, so its text is gathered here instead.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "KalvaneLink.h"

class OutputLog {
 public:
  explicit OutputLog(KalvaneLink* link) : m_Link(link) {}

  // Text gathered from "Log" is kept up to this many of the latest bytes.
  static constexpr size_t kKeptBytes = 256 * 1024;

  // The Command's output from the offset on (-1: the oldest kept):
  // {"text", "from" (its first byte's offset), "next", "running"}.
  status_t Read(const std::string& name, int64 from, nlohmann::json* out, std::string* error);

 private:
  status_t ReadOutput(const std::string& name, int64 from, nlohmann::json* out,
                      std::string* error);
  status_t ReadLog(const std::string& name, int64 from, nlohmann::json* out, std::string* error);

  struct Gathered {
    std::string text;
    int64 start = 0;  // the offset of text's first byte
  };

  KalvaneLink* m_Link;
  bool m_HasOutput = true;  // until kalvane says it has no "Output"
  std::map<std::string, Gathered> m_Gathered;
};
