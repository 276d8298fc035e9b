// The one connection kalvane-web keeps to kalvane's scripting socket. It is
// made when first needed and made again when kalvane went away (restarted,
// or dropped the connection after a quiet while).
#pragma once

#include <string>

#include "app/Message.h"

class KalvaneLink {
 public:
  KalvaneLink() = default;
  ~KalvaneLink();
  KalvaneLink(const KalvaneLink&) = delete;
  KalvaneLink& operator=(const KalvaneLink&) = delete;

  // Sends the request and waits for its reply. On failure error gets one
  // line for the user.
  status_t Send(const BMessage& request, BMessage* reply, std::string* error);
  // Sends the request to the named Command: its specifiers are completed
  // with "of Command NAME" (nothing is added for an empty name). A reply
  // carrying an error fails too, with its message in error.
  status_t Ask(BMessage request, const std::string& command, BMessage* reply, std::string* error);

 private:
  bool ConnectionWasClosed() const;
  status_t Connect(std::string* error);
  void Close();

  int m_Fd = -1;
};

// A reply's "message" text, or a sentence made from its "error" code; empty
// when the reply carries no error.
std::string reply_error_text(const BMessage& reply);
