"""A real kalvane and kalvane-web in a home of their own, for the web tests."""
import http.client
import json
import os
import shutil
import subprocess
import tempfile
import time


def wait_for(condition, what, seconds=15.0):
    """Returns condition()'s first true value; fails after the watchdog time."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def start_browser(profile):
    """Debian's chromium, headless, through chromium-driver."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service as ChromeService
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", "--window-size=1280,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = ChromeService(executable_path=shutil.which("chromedriver"))
    return webdriver.Chrome(options=options, service=service)


class WebSession:
    def __init__(self, bin_dir, web_args=()):
        self.bin_dir = bin_dir
        self.web_args = list(web_args)
        self.home = tempfile.mkdtemp(prefix="kalvane-web-test-")
        self.env = dict(os.environ)
        for name, sub in [("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                          ("XDG_STATE_HOME", ".local/state"), ("XDG_CACHE_HOME", ".cache"),
                          ("XDG_RUNTIME_DIR", "run"), ("TMPDIR", "tmp")]:
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.runtime = self.env["XDG_RUNTIME_DIR"]
        self.kalvane = None
        self.web = None

    def __enter__(self):
        self.start_kalvane()
        with open(os.path.join(self.home, "web.out"), "w") as out:
            self.web = subprocess.Popen([os.path.join(self.bin_dir, "kalvane-web"), *self.web_args],
                                        env=self.env, stdout=out, stderr=subprocess.STDOUT)
        self.url = wait_for(self.read_url, "the address file")
        self.port = int(self.url.split(":")[2].split("/")[0])
        self.token = self.url.split("token=")[1]
        return self

    def __exit__(self, *exc):
        for process in (self.web, self.kalvane):
            if process and process.poll() is None:
                process.terminate()
                process.wait(timeout=20)
        shutil.rmtree(self.home, ignore_errors=True)

    def read_url(self):
        try:
            with open(os.path.join(self.runtime, "kalvane-web", "url")) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def start_kalvane(self):
        with open(os.path.join(self.home, "kalvane.err"), "a") as err:
            self.kalvane = subprocess.Popen([os.path.join(self.bin_dir, "kalvane")], env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=err)
        wait_for(lambda: self.ctl("get", "Serial").returncode == 0, "kalvane to answer")

    def stop_kalvane(self):
        self.kalvane.terminate()
        self.kalvane.wait(timeout=20)

    def ctl(self, *words):
        return subprocess.run([os.path.join(self.bin_dir, "kalvanectl"), *words], env=self.env,
                              capture_output=True)

    def http(self, method, path, body=None, headers=None, cookie=True, host=None):
        """(status, headers, body text) of one request."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=15)
        sent = {"Host": host or f"127.0.0.1:{self.port}"}
        if cookie:
            sent["Cookie"] = f"kalvane_web={self.token}"
        sent.update(headers or {})
        data = json.dumps(body) if isinstance(body, (dict, list)) else body
        connection.request(method, path, body=data, headers=sent)
        response = connection.getresponse()
        result = (response.status, {k.lower(): v for k, v in response.getheaders()}, response.read().decode())
        connection.close()
        return result

    def post(self, path, body, **kwargs):
        headers = {"Origin": f"http://127.0.0.1:{self.port}", "X-Kalvane-Request": "1",
                   "Content-Type": "application/json"}
        return self.http("POST", path, body, headers=headers, **kwargs)

    def ask(self, *requests):
        status, _, text = self.post("/api/requests", {"requests": list(requests)})
        assert status == 200, text
        return json.loads(text)["replies"]


def get(prop, *specifiers):
    return {"what": "get", "specifiers": [{"property": prop}, *specifiers]}


def command(name):
    return {"property": "Command", "name": name}


def result(reply, field="result"):
    return reply["fields"][field]["values"][0]
