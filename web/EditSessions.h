// The edits the browser has open. The server holds them, so that an edit a
// page abandoned (closed, crashed, lost its network) is cancelled once its
// heartbeats stop, and the Command is not left unable to run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KalvaneLink.h"
#include "support/SupportDefs.h"

class EditSessions {
 public:
  // Without a heartbeat for timeout an edit is cancelled.
  EditSessions(KalvaneLink* link, bigtime_t timeout) : m_Link(link), m_Timeout(timeout) {}

  // Starts editing the Command, or takes over the edit held for it.
  status_t Start(const std::string& name, std::string* error);
  // The request created the Command in edit mode (from a Model, or as a
  // duplicate); cancelling that edit deletes it again.
  status_t Create(const BMessage& request, const std::string& name, std::string* error);
  status_t Beat(const std::string& name, std::string* error);
  // Sends each request to the Command (its specifiers are completed with
  // "of Command NAME") within its edit, started here when none is held.
  // On the first failure the edit is cancelled, which puts everything
  // back, and error gets the reply's message; with finish the edit ends
  // when all went through.
  status_t Apply(const std::string& name, const std::vector<BMessage>& requests, bool finish,
                 std::string* error);
  status_t Finish(const std::string& name, std::string* error);
  status_t Cancel(const std::string& name, std::string* error);
  // Deletes the Command, which has to be edited for that.
  status_t Delete(const std::string& name, std::string* error);

  // When the edit of the Command was started here, or 0.
  bigtime_t Since(const std::string& name) const;
  // Cancels the edits whose heartbeat stopped.
  void ExpireIdle(bigtime_t now);
  // When the next edit is due to expire, or B_INFINITE_TIMEOUT.
  bigtime_t Due() const;

 private:
  struct Session {
    bigtime_t started;
    bigtime_t lastBeat;
    bool created;  // the edit made the Command
  };

  status_t Ask(const BMessage& request, const std::string& name, std::string* error);
  static std::string Key(const std::string& name);

  KalvaneLink* m_Link;
  bigtime_t m_Timeout;
  std::map<std::string, Session> m_Sessions;  // by name in lower case
};
