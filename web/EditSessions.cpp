/*
 * Tracks which edits are open and forwards their steps to kalvane, with m_Sessions holding one
 * entry per edit. Start and Create add an entry, Finish, Cancel and Delete remove it, and Beat
 * moves its deadline. Apply and Delete go through Start first, so they work with or without an
 * edit already held. The owner has to call ExpireIdle when Due has come, or abandoned edits stay
 * open.
 */
#include "EditSessions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

BMessage EditRequest(uint32 what) {
  BMessage request(what);
  request.AddSpecifier("Edit");
  return request;
}

}  // namespace

std::string EditSessions::Key(const std::string& name) {
  std::string key = name;
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 127 can be as plain char. "Backup" and "BACKUP" share one entry.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

status_t EditSessions::Ask(const BMessage& request, const std::string& name,
                           std::string* error) {
  BMessage reply;
  return m_Link->Ask(request, name, &reply, error);
}

status_t EditSessions::Start(const std::string& name, std::string* error) {
  const bigtime_t now = system_time();
  auto held = m_Sessions.find(Key(name));
  if (held != m_Sessions.end()) {
    // Taking over sends nothing to kalvane and keeps started and created, so cancelling an edit
    // that made its Command still deletes the Command.
    held->second.lastBeat = now;
    return B_OK;
  }
  status_t status = Ask(EditRequest(B_CREATE_PROPERTY), name, error);
  if (status == B_OK) m_Sessions[Key(name)] = {now, now, false};
  return status;
}

status_t EditSessions::Create(const BMessage& request, const std::string& name,
                              std::string* error) {
  status_t status = Ask(request, "", error);
  const bigtime_t now = system_time();
  if (status == B_OK) m_Sessions[Key(name)] = {now, now, true};
  return status;
}

status_t EditSessions::Beat(const std::string& name, std::string* error) {
  auto held = m_Sessions.find(Key(name));
  if (held == m_Sessions.end()) {
    *error = "The edit of \"" + name + "\" is no longer open: it was finished, cancelled, or "
             "given up after its page stopped answering.";
    return B_ENTRY_NOT_FOUND;
  }
  held->second.lastBeat = system_time();
  return B_OK;
}

status_t EditSessions::Apply(const std::string& name, const std::vector<BMessage>& requests,
                             bool finish, std::string* error) {
  status_t status = Start(name, error);
  if (status != B_OK) return status;
  for (const BMessage& request : requests) {
    if ((status = Ask(request, name, error)) != B_OK) {
      std::string ignored;
      // This ends the whole edit, including what earlier calls changed in it. Its own message goes
      // to ignored, so that error keeps the reason for the first failure.
      Cancel(name, &ignored);
      return status;
    }
  }
  return finish ? Finish(name, error) : B_OK;
}

status_t EditSessions::Finish(const std::string& name, std::string* error) {
  status_t status = Ask(EditRequest(B_EXECUTE_PROPERTY), name, error);
  // When kalvane refuses, the entry stays: the page can try again, and the heartbeat deadline
  // still applies.
  if (status == B_OK) m_Sessions.erase(Key(name));
  return status;
}

status_t EditSessions::Cancel(const std::string& name, std::string* error) {
  auto held = m_Sessions.find(Key(name));
  const bool created = held != m_Sessions.end() && held->second.created;
  // "delete Command NAME" for a Command the edit made, else "delete Edit of".
  const BMessage request = created ? BMessage(B_DELETE_PROPERTY) : EditRequest(B_DELETE_PROPERTY);
  status_t status = Ask(request, name, error);
  // Dropped even when kalvane refused; otherwise ExpireIdle would find the same overdue entry on
  // each call and Due would stay in the past.
  if (held != m_Sessions.end()) m_Sessions.erase(held);
  return status;
}

status_t EditSessions::Delete(const std::string& name, std::string* error) {
  status_t status = Start(name, error);
  if (status != B_OK) return status;
  if ((status = Ask(BMessage(B_DELETE_PROPERTY), name, error)) != B_OK) {
    std::string ignored;
    Cancel(name, &ignored);
    return status;
  }
  // No Finish follows, since the edited Command itself is gone.
  m_Sessions.erase(Key(name));
  return B_OK;
}

bigtime_t EditSessions::Since(const std::string& name) const {
  auto held = m_Sessions.find(Key(name));
  return held == m_Sessions.end() ? 0 : held->second.started;
}

bigtime_t EditSessions::Due() const {
  bigtime_t due = B_INFINITE_TIMEOUT;
  // The earliest deadline counts: last beats at 100 and 110 seconds with a timeout of 30 give 130.
  for (const auto& [name, session] : m_Sessions) due = std::min(due, session.lastBeat + m_Timeout);
  return due;
}

void EditSessions::ExpireIdle(bigtime_t now) {
  for (auto it = m_Sessions.begin(); it != m_Sessions.end();) {
    if (it->second.lastBeat + m_Timeout > now) {
      ++it;
      continue;
    }
    // Cancel erases the entry, so the name is copied and the iterator moved on beforehand; erasing
    // from a map leaves the other iterators valid.
    const std::string name = it->first;
    ++it;
    std::string error;
    std::fprintf(stderr, "kalvane-web: the edit of \"%s\" lost its page; cancelling it\n",
                 name.c_str());
    if (Cancel(name, &error) != B_OK)
      std::fprintf(stderr, "kalvane-web: cancelling failed: %s\n", error.c_str());
  }
}
