// Commands as the dashboard shows them, from kalvane's "Status".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "EditSessions.h"
#include "KalvaneLink.h"

class CommandList {
 public:
  CommandList(KalvaneLink* link, const EditSessions* sessions)
      : m_Link(link), m_Sessions(sessions) {}

  // {"serial", "commands": [{"name", "state", "trigger", "triggerKind",
  // "triggerText", "parent", "disabled", "subsidiary", "nextStart",
  // "started", "finished", "exitCode", "stopped", "editingSince"...}]}:
  // every Command in kalvane's order.
  status_t List(nlohmann::json* out, std::string* error);
  // The same for the named Commands; those that no longer exist are in
  // "gone".
  status_t Some(const std::vector<std::string>& names, nlohmann::json* out, std::string* error);

 private:
  nlohmann::json FromStatus(const BMessage& status) const;

  KalvaneLink* m_Link;
  const EditSessions* m_Sessions;
};
