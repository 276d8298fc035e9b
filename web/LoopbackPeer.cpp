/*
 * Asks the kernel over a netlink socket which user owns the far end of a TCP connection.
 * loopback_peer_uid sends the request that LookUp fills in, then ReadAnswer takes the uid from one
 * reply. The uid is written only on success.
 */
#include "LoopbackPeer.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "support/Errors.h"

namespace {

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// One exact look-up (not a dump) of the TCP socket with that address pair.
DiagRequest LookUp(const sockaddr_in& peer, const sockaddr_in& local) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  // The look-up is made from the peer's side. For a browser on port 50000 connected to our port
  // 8080, the source port is 50000 and the destination 8080; swapped, it would find our own end
  // and report our own user. Ports and addresses stay in network byte order throughout.
  request.body.id.idiag_sport = peer.sin_port;
  request.body.id.idiag_dport = local.sin_port;
  request.body.id.idiag_src[0] = peer.sin_addr.s_addr;
  request.body.id.idiag_dst[0] = local.sin_addr.s_addr;
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

status_t ReadAnswer(int fd, uid_t* uid) {
  alignas(nlmsghdr) char buffer[8192];
  const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
  if (size < 0) return StatusFromErrno(errno);
  const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
  if (!NLMSG_OK(header, size)) return B_BAD_DATA;
  if (header->nlmsg_type == NLMSG_ERROR) {
    const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
    // The kernel reports failures as negative errno values, hence the minus sign. An error of 0 is
    // a mere acknowledgement that carries no uid, so it fails too.
    return failure->error == 0 ? B_BAD_DATA : StatusFromErrno(-failure->error);
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return B_BAD_DATA;
  *uid = static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
  return B_OK;
}

}  // namespace

status_t loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local, uid_t* uid) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return StatusFromErrno(errno);
  const DiagRequest request = LookUp(peer, local);
  status_t status = B_OK;
  if (send(fd, &request, sizeof request, 0) != ssize_t(sizeof request))
    status = StatusFromErrno(errno);
  else
    status = ReadAnswer(fd, uid);
  close(fd);
  return status;
}
