// The HTTP side of kalvane-web: who may come in, and what they get.
//  - It listens on 127.0.0.1 only, and closes each connection that does not
//    come from a socket of the user who runs it.
//  - A request whose Host is not this address gets 421 (DNS rebinding).
//  - /login?token=... with the right token sets the HttpOnly, SameSite=Strict
//    cookie and moves on to "/"; everything else wants that cookie (401).
//  - A POST must carry this server's Origin and the X-Kalvane-Request
//    header (cross-site requests can do neither), else 403. No CORS.
//  - Every answer forbids inline script and style, framing, sniffing and
//    referrers.
#pragma once

#include <microhttpd.h>

#include <string>

#include "AccessToken.h"
#include "Api.h"
#include "EventStreams.h"
#include "HttpExchange.h"

// Makes a close-on-exec socket listening on 127.0.0.1 on a free port.
status_t listen_on_loopback(int* fd, uint16* port, std::string* problem);

class HttpServer {
 public:
  HttpServer(const AccessToken* token, Api* api, EventStreams* streams, uint16 port,
             std::string loginHelp);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes over the listening socket.
  status_t Start(int listenFd, std::string* problem);
  MHD_Daemon* Daemon() const { return m_Daemon; }

 private:
  struct Exchange;

  static MHD_Result AcceptPolicy(void* cls, const sockaddr* address, socklen_t length);
  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char* version, const char* upload,
                           size_t* uploadSize, void** context);
  static void Completed(void* cls, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode code);

  bool FromOurUser(const sockaddr* address, socklen_t length) const;
  MHD_Result Answer(MHD_Connection* connection, const HttpRequest& request);
  HttpAnswer Refusal(MHD_Connection* connection, const HttpRequest& request) const;
  MHD_Result Login(MHD_Connection* connection, const HttpRequest& request);
  HttpAnswer Page(const std::string& path) const;
  bool HostIsOurs(const std::string& host) const;

  const AccessToken* m_Token;
  Api* m_Api;
  EventStreams* m_Streams;
  uint16 m_Port;
  std::string m_LoginHelp;
  MHD_Daemon* m_Daemon = nullptr;
};
