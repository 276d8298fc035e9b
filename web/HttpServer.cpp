/*
 * Accepts connections on the loopback address and routes their requests to the login, the event
 * streams, the Api or the page files. A connection first passes AcceptPolicy, which checks the
 * user behind it; Access then gathers the body in an Exchange, and Answer lets Refusal decide
 * before anything is routed. Every response leaves through Send, directly for event streams and by
 * way of Queue for the rest. The daemon is started without a thread of its own, so the owner's
 * loop has to run it. The Api, the token and the streams are only pointed to and must outlive the
 * server.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "LoopbackPeer.h"
#include "PageFiles.h"
#include "support/Errors.h"

namespace {

constexpr size_t kMaxBody = 1024 * 1024;
const char* const kCookie = "kalvane_web";
const char* const kChangeHeader = "X-Kalvane-Request";

// The policy allows scripts and styles only as files of this server, so inline ones in a page do
// not run. connect-src covers both the requests and the event stream.
const char* const kSecurityHeaders[][2] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

std::string Header(MHD_Connection* connection, const char* name,
                   MHD_ValueKind kind = MHD_HEADER_KIND) {
  const char* value = MHD_lookup_connection_value(connection, kind, name);
  return value ? value : "";
}

MHD_Result CollectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
  (*static_cast<std::map<std::string, std::string>*>(cls))[key] = value ? value : "";
  return MHD_YES;
}

HttpAnswer Text(unsigned status, const std::string& text) {
  return {status, "text/plain; charset=utf-8", text + "\n"};
}

// Every response goes out through here, with the security headers.
MHD_Result Send(MHD_Connection* connection, unsigned status, MHD_Response* response) {
  if (!response) return MHD_NO;
  for (const auto& header : kSecurityHeaders) MHD_add_response_header(response, header[0], header[1]);
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  // Gives up only this reference; a queued response is kept by the library until it is sent. If
  // queueing failed, this frees the response, and for an event stream that runs its Free callback.
  MHD_destroy_response(response);
  return queued;
}

MHD_Result Queue(MHD_Connection* connection, const HttpAnswer& answer,
                 const char* cookie = nullptr) {
  // The body belongs to the caller and is gone before the library sends it, hence the copy.
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response) {
    MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
    if (cookie) MHD_add_response_header(response, "Set-Cookie", cookie);
  }
  return Send(connection, answer.status, response);
}

}  // namespace

// What is known of a request while its body comes in.
struct HttpServer::Exchange {
  std::string body;
  bool tooLarge = false;
};

status_t listen_on_loopback(int* fd, uint16* port, std::string* problem) {
  const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // The port stays 0, which lets the system choose a free one; getsockname below then reads which
  // it was.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socketFd < 0 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socketFd, 64) != 0 ||
      getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // errno is taken before close, which may change it.
    const status_t status = StatusFromErrno(errno);
    *problem = "cannot listen on 127.0.0.1: " + StatusText(status);
    if (socketFd >= 0) close(socketFd);
    return status;
  }
  *fd = socketFd;
  *port = ntohs(address.sin_port);
  return B_OK;
}

HttpServer::HttpServer(const AccessToken* token, Api* api, EventStreams* streams, uint16 port,
                       std::string loginHelp)
    : m_Token(token), m_Api(api), m_Streams(streams), m_Port(port),
      m_LoginHelp(std::move(loginHelp)) {}

HttpServer::~HttpServer() {
  // Without a daemon, Start failed or was never called, and there is nothing to stop.
  if (!m_Daemon) return;
  // The library must not stop with a connection suspended.
  m_Streams->EndAll();
  // EndAll only marks the suspended connections for resuming; this run lets the library take them
  // up again before it is stopped.
  MHD_run(m_Daemon);
  MHD_stop_daemon(m_Daemon);
}

// Takes over listenFd: it is closed here when the daemon does not start, and otherwise belongs to
// the daemon.
status_t HttpServer::Start(int listenFd, std::string* problem) {
  m_Daemon = MHD_start_daemon(
      MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME, 0, &AcceptPolicy, this, &Access, this,
      MHD_OPTION_LISTEN_SOCKET, listenFd, MHD_OPTION_NOTIFY_COMPLETED, &Completed, this,
      MHD_OPTION_CONNECTION_TIMEOUT, 120u, MHD_OPTION_CONNECTION_LIMIT, 256u, MHD_OPTION_END);
  if (!m_Daemon) {
    *problem = "the HTTP server did not start";
    close(listenFd);
    return B_ERROR;
  }
  return B_OK;
}

// Runs once per connection, before any of its requests is read. The loopback address can be
// reached by every user of the machine, so the owner of the other end is looked up by the pair of
// addresses. If the lookup fails, the connection is refused.
bool HttpServer::FromOurUser(const sockaddr* address, socklen_t length) const {
  if (address->sa_family != AF_INET || length < socklen_t(sizeof(sockaddr_in))) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(m_Port);
  uid_t uid;
  const status_t status =
      loopback_peer_uid(*reinterpret_cast<const sockaddr_in*>(address), local, &uid);
  if (status != B_OK) {
    std::fprintf(stderr, "kalvane-web: cannot tell who connected (%s); refused\n",
                 StatusText(status).c_str());
    return false;
  }
  if (uid != getuid()) {
    std::fprintf(stderr, "kalvane-web: refused a connection of user %u\n", unsigned(uid));
    return false;
  }
  return true;
}

MHD_Result HttpServer::AcceptPolicy(void* cls, const sockaddr* address, socklen_t length) {
  return static_cast<HttpServer*>(cls)->FromOurUser(address, length) ? MHD_YES : MHD_NO;
}

MHD_Result HttpServer::Access(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* upload,
                              size_t* uploadSize, void** context) {
  auto* exchange = static_cast<Exchange*>(*context);
  // The library calls this several times per request: first with the headers only, then for each
  // part of the body, and last with no data left. The first call just sets up the Exchange, which
  // Completed deletes however the request ends.
  if (!exchange) {
    *context = new Exchange;
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    // A body of exactly 1'048'576 bytes still passes. Beyond that the part is dropped but still
    // marked as consumed, so that the upload runs to its end and the 413 can be sent as the
    // answer.
    if (exchange->body.size() + *uploadSize > kMaxBody)
      exchange->tooLarge = true;
    else
      exchange->body.append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (exchange->tooLarge) return Queue(connection, Text(413, "The request is too large."));
  HttpRequest request{method, url, {}, std::move(exchange->body)};
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectQuery, &request.query);
  return static_cast<HttpServer*>(cls)->Answer(connection, request);
}

// The context is still null when the request ended before Access was called; deleting null does
// nothing.
void HttpServer::Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  delete static_cast<Exchange*>(*context);
  *context = nullptr;
}

// The port is part of the comparison: on port 8123, "localhost:8123" passes and plain "localhost"
// does not.
bool HttpServer::HostIsOurs(const std::string& host) const {
  const std::string port = ":" + std::to_string(m_Port);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

// The answer to a request that may not go on, or status 0 when it may.
HttpAnswer HttpServer::Refusal(MHD_Connection* connection, const HttpRequest& request) const {
  const std::string host = Header(connection, "Host");
  if (!HostIsOurs(host))
    return Text(421, "This server answers only to its own address, 127.0.0.1:" +
                         std::to_string(m_Port) + ".");
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
    return Text(405, "Only GET and POST are used here.");
  // The browser has no cookie yet at this point; Login checks the token in the address instead.
  if (request.path == "/login") return {0, "", ""};
  if (!m_Token->Matches(Header(connection, kCookie, MHD_COOKIE_KIND)))
    return Text(401, m_LoginHelp);
  if (request.method == "POST" && (Header(connection, "Origin") != "http://" + host ||
                                   Header(connection, kChangeHeader) != "1"))
    return Text(403, "A change must come from a page of this server.");
  return {0, "", ""};
}

MHD_Result HttpServer::Login(MHD_Connection* connection, const HttpRequest& request) {
  // The token is compared before the cookie is built, so the cookie is only handed to someone who
  // already has it.
  if (request.method != "GET" || !m_Token->Matches(request.Query("token")))
    return Queue(connection, Text(403, "This address is out of date. " + m_LoginHelp));
  const std::string cookie =
      std::string(kCookie) + "=" + m_Token->Text() + "; Path=/; HttpOnly; SameSite=Strict";
  // A refresh rather than a redirect: the page itself moves on, so the
  // Strict cookie goes along even when the browser came from elsewhere.
  const HttpAnswer page{200, "text/html; charset=utf-8",
                        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                        "<meta http-equiv=\"refresh\" content=\"0;url=/\">"
                        "<title>kalvane-web</title></head><body>Opening...</body></html>\n"};
  return Queue(connection, page, cookie.c_str());
}

HttpAnswer HttpServer::Page(const std::string& path) const {
  // Answer calls this only for "/" or a path that starts with "/pages/", so substr stays in range.
  // sizeof counts the terminating zero, hence the 1: seven characters are cut, and "/pages/app.js"
  // becomes "app.js".
  const std::string name = path == "/" ? "index.html" : path.substr(sizeof "/pages/" - 1);
  const PageFile* file = find_page_file(name);
  if (!file) return Text(404, "No such page.");
  return {200, file->contentType, std::string(reinterpret_cast<const char*>(file->data), file->size)};
}

MHD_Result HttpServer::Answer(MHD_Connection* connection, const HttpRequest& request) {
  const HttpAnswer refusal = Refusal(connection, request);
  if (refusal.status != 0) return Queue(connection, refusal);
  if (request.path == "/login") return Login(connection, request);
  // Has to come before the general /api/ case, because Api returns a finished body while a stream
  // stays open. A POST to this path does go to the Api.
  if (request.path == "/api/events" && request.method == "GET") {
    return Send(connection, MHD_HTTP_OK,
                m_Streams->Open(connection, Header(connection, "Last-Event-ID")));
  }
  if (request.path.rfind("/api/", 0) == 0) return Queue(connection, m_Api->Handle(request));
  if (request.method == "POST") return Queue(connection, Text(405, "Pages are only read."));
  if (request.path == "/" || request.path.rfind("/pages/", 0) == 0)
    return Queue(connection, Page(request.path));
  return Queue(connection, Text(404, "No such page."));
}
