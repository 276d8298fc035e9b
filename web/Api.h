// The JSON interface of kalvane-web, under /api/:
//   GET  commands?names=           every Command, for the dashboard; with
//                                  names (a JSON list) only those
//   POST requests                  {"requests": [request...]} -> {"replies": [reply...]}
//   GET  output?name=&from=&to=    a Command's output from an offset on (up to
//                                  another)
//   GET  nextstarts?trigger=&count= how a Trigger is read and when it starts
//   POST edit/start, edit/heartbeat, edit/finish, edit/cancel, edit/delete  {"name"}
//   POST edit/create               {"name", "request"}: a request that makes the
//                                  Command in edit mode
//   POST edit/apply                {"name", "requests", "finish"}: requests to the
//                                  Command, within its edit, all or none
//   GET  settings                  the address and where its file is
// Requests and replies are in the forms of RequestJson.h. A failure is
// {"error": "what went wrong"}, with status 400 for a malformed request
// and 409 when kalvane refused or could not be reached.
#pragma once

#include <string>

#include "CommandList.h"
#include "EditSessions.h"
#include "HttpExchange.h"
#include "KalvaneLink.h"
#include "OutputLog.h"

class Api {
 public:
  Api(KalvaneLink* link, bigtime_t editTimeout, std::string address, std::string addressFile);

  HttpAnswer Handle(const HttpRequest& request);
  EditSessions& Sessions() { return m_Sessions; }

 private:
  HttpAnswer Get(const HttpRequest& request);
  HttpAnswer Post(const std::string& path, const nlohmann::json& body);
  HttpAnswer Edit(const std::string& action, const nlohmann::json& body);
  HttpAnswer Requests(const nlohmann::json& body);
  HttpAnswer Commands(const HttpRequest& request);
  HttpAnswer NextStarts(const HttpRequest& request);

  KalvaneLink* m_Link;
  EditSessions m_Sessions;
  CommandList m_Commands;
  std::string m_Address;
  std::string m_AddressFile;
};
