// kalvane-web: serves the browser front end of kalvane on 127.0.0.1 until
// it gets SIGTERM or SIGINT. "kalvane-web --open" opens the running one's
// address in the browser.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AccessToken.h"
#include "Api.h"
#include "EventStreams.h"
#include "HttpServer.h"
#include "KalvaneLink.h"
#include "support/Errors.h"

extern char** environ;

namespace {

const char* const kUsage =
    "usage: kalvane-web [--edit-timeout SECONDS] | --open\n"
    "  Serves kalvane's browser front end on 127.0.0.1, on a free port. The\n"
    "  address, with the token that lets a browser in, is written to a file\n"
    "  only you can read.\n"
    "  --edit-timeout SECONDS  cancels an edit whose page sent no heartbeat\n"
    "          for that long (default 45)\n"
    "  --open  opens the address of the running kalvane-web in the browser\n"
    "          ($BROWSER, else xdg-open).\n";

// Opens the running server's page, given as a file so that the token is in
// no process's arguments.
int OpenInBrowser() {
  std::string folder, problem;
  if (address_folder(&folder, &problem) != B_OK) {
    std::fprintf(stderr, "kalvane-web: %s\n", problem.c_str());
    return 1;
  }
  // The presence of this file is taken as the sign that a server is running.
  const std::string page = opener_file_in(folder);
  struct stat info;
  if (stat(page.c_str(), &info) != 0) {
    std::fprintf(stderr, "kalvane-web: not running (no %s)\n", page.c_str());
    return 1;
  }
  const char* browser = std::getenv("BROWSER");
  // An empty BROWSER counts as unset.
  if (!browser || !*browser) browser = "xdg-open";
  char* argv[] = {const_cast<char*>(browser), const_cast<char*>(page.c_str()), nullptr};
  pid_t pid;
  // posix_spawnp returns the error number itself, so the message is made from that and not from
  // errno.
  if (int error = posix_spawnp(&pid, browser, nullptr, nullptr, argv, environ)) {
    std::fprintf(stderr, "kalvane-web: cannot start %s: %s\n", browser, std::strerror(error));
    return 1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The browser's exit code is passed on; one ended by a signal gives 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Turns SIGTERM and SIGINT into a descriptor that select can wait on. They must be blocked first,
// or their default action would end the process before Run withdraws the address. With SIGPIPE
// ignored, writing to a closed connection fails with an error instead of killing the server.
int StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// A null result makes select wait without limit. A time already past becomes 0, as select refuses
// negative times; 2,500,000 becomes 2 s and 500,000 µs.
timeval* WaitTime(bigtime_t wait, timeval* time) {
  if (wait == B_INFINITE_TIMEOUT) return nullptr;
  wait = std::max<bigtime_t>(wait, 0);
  time->tv_sec = wait / 1'000'000;
  time->tv_usec = wait % 1'000'000;
  return time;
}

// The one loop: HTTP connections, the edits' heartbeats and the watch on
// kalvane's Changes for the event streams.
int Serve(MHD_Daemon* daemon, int stopFd, EditSessions* sessions, EventStreams* streams) {
  for (;;) {
    const bigtime_t now = system_time();
    sessions->ExpireIdle(now);
    streams->Tick(now);
    MHD_run(daemon);  // takes up the streams the tick resumed, and new requests
    // Asked only now: the requests just taken may have opened edits or streams.
    const bigtime_t due = std::min(sessions->Due(), streams->Due());
    // select overwrites the sets, so they are filled afresh in each round.
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    MHD_socket highest = stopFd;
    FD_SET(stopFd, &readable);
    // Kept for the whole round, so that the test after select asks about the same descriptor that
    // went into the set. A negative one is left out and cannot raise highest.
    const int watchFd = streams->WatchFd();
    if (watchFd >= 0) FD_SET(watchFd, &readable);
    highest = std::max(highest, watchFd);
    MHD_get_fdset(daemon, &readable, &writable, &failed, &highest);
    // due is a point in time and wait a length, so the clock is read again after the work above.
    // The infinite value is passed on as it is, since subtracting from it would make it finite.
    bigtime_t wait = due == B_INFINITE_TIMEOUT ? due : due - system_time();
    MHD_UNSIGNED_LONG_LONG milliseconds;
    // The HTTP library counts in milliseconds, and the sooner limit wins: with an edit due in 3 s
    // and 250 ms from the library, wait is 250,000.
    if (MHD_get_timeout(daemon, &milliseconds) == MHD_YES)
      wait = std::min<bigtime_t>(wait, bigtime_t(milliseconds) * 1000);
    timeval time;
    const int ready = select(highest + 1, &readable, &writable, &failed, WaitTime(wait, &time));
    // An interrupted select is no failure, but its sets mean nothing then, so the tests below are
    // skipped and the loop starts over.
    if (ready < 0 && errno != EINTR) {
      std::perror("kalvane-web: select");
      return 1;
    }
    if (ready > 0 && FD_ISSET(stopFd, &readable)) return 0;
    if (ready > 0 && watchFd >= 0 && FD_ISSET(watchFd, &readable))
      streams->WatchReadable(system_time());
    // Runs after a plain timeout too, so that the library can deal with connections whose time is
    // up.
    if (ready >= 0) MHD_run_from_select(daemon, &readable, &writable, &failed);
  }
}

constexpr bigtime_t kDefaultEditTimeout = 45'000'000;

int Run(bigtime_t editTimeout) {
  const int stopFd = StopSignals();
  std::string folder, problem;
  AccessToken token;
  int listenFd;
  uint16 port;
  if (stopFd < 0 || token.Generate() != B_OK) {
    std::fprintf(stderr, "kalvane-web: cannot set up: %s\n", std::strerror(errno));
    return 1;
  }
  if (address_folder(&folder, &problem) != B_OK ||
      listen_on_loopback(&listenFd, &port, &problem) != B_OK) {
    std::fprintf(stderr, "kalvane-web: %s\n", problem.c_str());
    return 1;
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  const std::string addressFile = address_file_in(folder);
  // Each of these objects is given pointers to earlier ones. Destruction runs in reverse, so the
  // server goes first, while api, streams and link still exist.
  KalvaneLink link;
  Api api(&link, editTimeout, address, addressFile);
  EventStreams streams(&link);
  HttpServer server(&token, &api, &streams, port,
                    "Open the address written in " + addressFile +
                        " (it holds the token), or run: kalvane-web --open");
  // The address is published only once the server has started, so whoever reads it finds something
  // listening.
  if (server.Start(listenFd, &problem) != B_OK ||
      publish_address(folder, address + "login?token=" + token.Text(), &problem) != B_OK) {
    std::fprintf(stderr, "kalvane-web: %s\n", problem.c_str());
    return 1;
  }
  std::printf("kalvane-web: serving %s; the address with its token is in %s\n", address.c_str(),
              addressFile.c_str());
  // Output to a pipe or file is buffered, and without the flush this line could stay unseen for as
  // long as Serve runs.
  std::fflush(stdout);
  const int result = Serve(server.Daemon(), stopFd, &api.Sessions(), &streams);
  // Reached after a stop signal and after a failed select alike, so neither leaves the address
  // published.
  withdraw_address(folder);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--open") == 0) return OpenInBrowser();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  long seconds = kDefaultEditTimeout / 1'000'000;
  char* end = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--edit-timeout") == 0)
    seconds = std::strtol(argv[2], &end, 10);
  // end stays null unless --edit-timeout came with a value. The number must fill the whole
  // argument: "30" gives 30,000,000 µs, while "45s", "0" and an empty argument lead to the usage
  // text.
  const bool timeoutGiven = end && *end == '\0' && seconds > 0;
  if (argc != 1 && !timeoutGiven) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return Run(bigtime_t(seconds) * 1'000'000);
}
