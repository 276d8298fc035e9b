// Every Command as the dashboard shows it. kalvane's "Status" gives it in
// one request; from an older kalvane it is put together from each
// Command's own properties, without the times and exit codes only
// "Status" knows.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "EditSessions.h"
#include "KalvaneLink.h"

class CommandList {
 public:
  CommandList(KalvaneLink* link, const EditSessions* sessions)
      : m_Link(link), m_Sessions(sessions) {}

  // {"serial", "status": whether kalvane has "Status", "commands": [{"name",
  // "state", "trigger", "parent", "disabled", "subsidiary", ... }]}, in
  // kalvane's order.
  status_t List(nlohmann::json* out, std::string* error);

 private:
  status_t FromStatus(nlohmann::json* commands, int32* serial, std::string* error);
  status_t FromProperties(nlohmann::json* commands, int32* serial, std::string* error);
  status_t OneFromProperties(const std::string& name, nlohmann::json* command,
                             std::string* error);

  KalvaneLink* m_Link;
  const EditSessions* m_Sessions;
  bool m_HasStatus = true;  // until kalvane says it has no "Status"
};
