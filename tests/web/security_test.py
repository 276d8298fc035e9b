"""Every door rule of kalvane-web, against a real kalvane and kalvane-web."""
import json
import os
import socket
import stat
import sys
import time
import unittest

from web_session import WebSession, command, get, result, wait_for

BIN_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else "."


class Security(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = WebSession(BIN_DIR, ["--edit-timeout", "1"]).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def test_address_files_are_private(self):
        folder = os.path.join(self.session.runtime, "kalvane-web")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        for name in ("url", "open.html"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode), 0o600)
        self.assertEqual(len(self.session.token), 64)  # 256 bits

    def test_login_gives_a_strict_http_only_cookie(self):
        s = self.session
        status, headers, _ = s.http("GET", f"/login?token={s.token}", cookie=False)
        self.assertEqual(status, 200)
        cookie = headers["set-cookie"]
        for part in (f"kalvane_web={s.token}", "HttpOnly", "SameSite=Strict"):
            self.assertIn(part, cookie)
        self.assertEqual(s.http("GET", "/login?token=" + "0" * 64, cookie=False)[0], 403)

    def test_without_the_cookie_nothing_is_served(self):
        for path in ("/", "/pages/app.js", "/api/commands", "/api/events"):
            self.assertEqual(self.session.http("GET", path, cookie=False)[0], 401, path)
        status, _, _ = self.session.post("/api/requests", {"requests": []}, cookie=False)
        self.assertEqual(status, 401)

    def test_a_foreign_host_is_misdirected(self):
        s = self.session
        for host in ("evil.example", f"evil.example:{s.port}", "127.0.0.1", f"127.0.0.1:{s.port + 1}"):
            self.assertEqual(s.http("GET", "/api/commands", host=host)[0], 421, host)
        self.assertEqual(s.http("GET", "/api/commands", host=f"localhost:{s.port}")[0], 200)

    def test_a_change_needs_our_origin_and_the_custom_header(self):
        s = self.session
        origin = f"http://127.0.0.1:{s.port}"
        body = json.dumps({"requests": []})
        cases = [
            ({}, 403),
            ({"Origin": origin}, 403),
            ({"X-Kalvane-Request": "1"}, 403),
            ({"Origin": "http://evil.example", "X-Kalvane-Request": "1"}, 403),
            ({"Origin": "null", "X-Kalvane-Request": "1"}, 403),
            ({"Origin": origin, "X-Kalvane-Request": "1"}, 200),
        ]
        for headers, expected in cases:
            self.assertEqual(s.http("POST", "/api/requests", body, headers=headers)[0], expected, headers)

    def test_no_cors_and_strict_headers_everywhere(self):
        s = self.session
        for method, path in (("GET", "/"), ("GET", "/pages/app.js"), ("GET", "/api/commands"),
                             ("OPTIONS", "/api/requests"), ("GET", "/nothing")):
            status, headers, _ = s.http(method, path, headers={"Origin": "http://evil.example"})
            self.assertFalse([h for h in headers if h.startswith("access-control-")], path)
            csp = headers["content-security-policy"]
            self.assertIn("frame-ancestors 'none'", csp)
            self.assertIn("script-src 'self'", csp)
            self.assertNotIn("unsafe-inline", csp)
            self.assertEqual(headers["x-content-type-options"], "nosniff")
            self.assertEqual(headers["referrer-policy"], "no-referrer")
        self.assertEqual(s.http("OPTIONS", "/api/requests")[0], 405)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to connect as another user")
    def test_another_users_connection_is_closed(self):
        pid = os.fork()
        if pid == 0:
            code = 1
            try:
                os.setuid(65534)
                with socket.create_connection(("127.0.0.1", self.session.port), timeout=10) as c:
                    c.sendall(f"GET /api/commands HTTP/1.1\r\nHost: 127.0.0.1:{self.session.port}\r\n"
                              f"Cookie: kalvane_web={self.session.token}\r\n\r\n".encode())
                    code = 0 if c.recv(100) == b"" else 2
            except (ConnectionResetError, BrokenPipeError):
                code = 0
            finally:
                os._exit(code)
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, "the other user got an answer")
        self.assertEqual(self.session.http("GET", "/api/commands")[0], 200)

    def test_bad_input_gets_a_clear_error(self):
        s = self.session
        cases = [
            ("/api/requests", "not json", "JSON object"),
            ("/api/requests", {"requests": [{"what": "frobnicate"}]}, "\"what\""),
            ("/api/requests", {"requests": [{"what": "get", "specifiers": [{"property": 5}]}]}, "property"),
            ("/api/requests", {"requests": [{"what": "set", "fields": {"data": 1.5}}]}, "32-bit"),
            ("/api/edit/start", {}, "name"),
            ("/api/edit/apply", {"name": "X", "requests": "no"}, "list"),
        ]
        for path, body, words in cases:
            status, _, text = s.post(path, body)
            self.assertEqual(status, 400, text)
            self.assertIn(words, json.loads(text)["error"])

    def test_invalid_utf8_is_replaced_before_json(self):
        s = self.session
        self.assertEqual(s.ctl(b"create", b"Command", b"with", b"name=Bytes").returncode, 0)
        s.ctl("PCRT", "Field", "of", "Command", "Bytes", "with", "name=F")
        s.ctl(b"set", b"Value", b"of", b"Field", b"F", b"of", b"Command", b"Bytes", b"to", b"a\xffb")
        reply, = s.ask({"what": "get", "specifiers": [{"property": "Value"}, {"property": "Field", "name": "F"},
                                                      command("Bytes")]})
        self.assertEqual(result(reply), "a\ufffdb")

    def test_an_abandoned_edit_is_cancelled(self):
        s = self.session
        s.ctl("create", "Command", "with", "name=Abandoned")
        s.ctl("do", "Edit", "of", "Command", "Abandoned")
        self.assertEqual(s.post("/api/edit/start", {"name": "Abandoned"})[0], 200)
        self.assertTrue(result(s.ask(get("Edit", command("Abandoned")))[0]))
        # The dashboard says since when, for "being edited since ...".
        status, _, text = s.http("GET", "/api/commands?names=%5B%22Abandoned%22%5D")
        line = json.loads(text)["commands"][0]
        self.assertEqual(line["state"], "editing")
        self.assertLess(abs(line["editingSince"] - time.time()), 5)
        wait_for(lambda: not result(s.ask(get("Edit", command("Abandoned")))[0]), "the edit to be cancelled")
        status, _, text = s.post("/api/edit/heartbeat", {"name": "Abandoned"})
        self.assertEqual(status, 409)
        self.assertIn("no longer open", json.loads(text)["error"])

    def test_a_failed_save_cancels_the_whole_edit(self):
        s = self.session
        s.ctl("create", "Command", "with", "name=Atomic", "and", "model=List Subdirectories")
        s.ctl("do", "Edit", "of", "Command", "Atomic")
        value = lambda: result(s.ask({"what": "get", "specifiers": [{"property": "Value"},
                                      {"property": "Field", "name": "Directory"}, command("Atomic")]})[0])
        before = value()
        status, _, text = s.post("/api/edit/apply", {"name": "Atomic", "finish": True, "requests": [
            {"what": "set", "specifiers": [{"property": "Value"}, {"property": "Field", "name": "Directory"}],
             "fields": {"data": "/changed"}},
            {"what": "set", "specifiers": [{"property": "Value"}, {"property": "Field", "name": "Missing"}],
             "fields": {"data": "x"}}]})
        self.assertEqual(status, 409)
        self.assertIn("Missing", json.loads(text)["error"])
        self.assertEqual(value(), before)
        self.assertFalse(result(s.ask(get("Edit", command("Atomic")))[0]))

    def test_kalvane_restarting_is_followed(self):
        s = self.session
        s.stop_kalvane()
        status, _, text = s.http("GET", "/api/commands")
        self.assertEqual(status, 409)
        self.assertIn("not running", json.loads(text)["error"])
        s.start_kalvane()
        self.assertEqual(s.http("GET", "/api/commands")[0], 200)



def read_until(stream, done):
    """What the stream sent until done(text) holds; the socket's timeout is the watchdog."""
    received = b""
    while not done(received):
        chunk = stream.recv(4096)
        if not chunk:
            raise AssertionError(f"the stream ended after {received!r}")
        received += chunk
    return received


def open_stream(s, last_event_id=None):
    stream = socket.create_connection(("127.0.0.1", s.port), timeout=10)
    resume = f"Last-Event-ID: {last_event_id}\r\n" if last_event_id is not None else ""
    stream.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{s.port}\r\n"
                   f"Cookie: kalvane_web={s.token}\r\n{resume}\r\n".encode())
    return stream


def next_event(stream, received):
    """(id, data) of the next event after what was received so far, and the rest."""
    text = read_until(stream, lambda t: b"data: " in received + t and b"\n\n" in (received + t).split(b"data: ", 1)[1])
    text = received + text
    head, rest = text.split(b"data: ", 1)
    data, rest = rest.split(b"\n\n", 1)
    return head.rsplit(b"id: ", 1)[1].split(b"\n")[0].decode(), json.loads(data), rest


class Events(unittest.TestCase):
    def test_changes_name_the_commands_and_a_returning_page_hears_what_it_missed(self):
        with WebSession(BIN_DIR) as s:
            with open_stream(s) as stream:
                first, data, rest = next_event(stream, b"")
                self.assertIsNone(data["changed"])  # a new page reads everything once
                s.ctl("create", "Command", "with", "name=Changed")
                seen, data, rest = next_event(stream, rest)
                self.assertIn("Changed", data["changed"])
                self.assertNotEqual(seen, first)
                # A page that was away comes back with the last id it saw.
                s.ctl("create", "Command", "with", "name=Missed")
                with open_stream(s, seen) as returning:
                    _, data, _ = next_event(returning, b"")
                    self.assertEqual(data["changed"], ["Missed"])
                _, data, rest = next_event(stream, rest)
                self.assertEqual(data["changed"], ["Missed"])
                # kalvane restarted: what changed meanwhile is not known.
                s.stop_kalvane()
                s.start_kalvane()
                self.assertIsNone(next_event(stream, rest)[1]["changed"])
                s.web.terminate()
                self.assertEqual(s.web.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
