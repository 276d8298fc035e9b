"""kalvane-web's figures, against baselines of the same run:
 - the dashboard's first screen of a 10,000-Command library, against the
   time Chromium takes to show a static page of the same rows;
 - kalvane's wake-ups while three dashboard tabs sit idle, against kalvane
   with no kalvane-web at all.
Run by run.sh while kalvane holds the library, in the bench's private home:
    python3 bench/web/web_bench.py BIN_DIR KALVANE_PID IDLE_SECONDS
Prints one FIGURE line per figure, as the other bench programs do."""
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
from web_session import start_browser, wait_for  # noqa: E402

ROUNDS = 5
LIBRARY_SIZE = 10000
FIRST_SCREEN = "Dashboard first screen, 10,000 Commands, vs a static page of its rows"
IDLE_TABS = "Wake-ups of kalvane per second, three idle tabs vs kalvane alone"
STATIC_PAINT = "Dashboard first screen vs the static page's first paint (for comparison)"
WEB_IDLE = "Wake-ups of kalvane-web per second, three idle tabs"

# The static page: the dashboard's own table and style, and the same mark
# once its rows are drawn.
STATIC_PAGE = """<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<link rel="stylesheet" href="style.css"></head><body>
<header><a class="brand" href="#">Kalvane</a></header><main id="main"><h1>Commands</h1>{table}</main>
<script>requestAnimationFrame(() => setTimeout(() => performance.mark('static shown')));</script>
</body></html>"""


def figure(name, measured, baseline, ratio, target, verdict):
    print("\t".join(["FIGURE", name, measured, baseline, ratio, target, verdict]), flush=True)


def switches(pid):
    """Voluntary context switches of all the process's threads: each is a
    sleep, so each is followed by a wake-up."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def wake_ups_per_second(pids, seconds):
    before = [switches(pid) for pid in pids]
    time.sleep(seconds)
    return [(switches(pid) - was) / seconds for pid, was in zip(pids, before)]


def mark_time(browser, url, mark):
    """Milliseconds from the start of the navigation to the page's mark."""
    browser.get(url)
    script = f"const m = performance.getEntriesByName('{mark}'); return m.length ? m[0].startTime : null"
    return wait_for(lambda: browser.execute_script(script), mark, 60)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_folder(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def measure(bin_dir, kalvane_pid, idle_seconds):
    work = tempfile.mkdtemp(prefix="kalvane-web-bench-")
    alone = wake_ups_per_second([kalvane_pid], idle_seconds)[0]
    web = subprocess.Popen([os.path.join(bin_dir, "kalvane-web")], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    url_file = os.path.join(os.environ["XDG_RUNTIME_DIR"], "kalvane-web", "url")
    browser = None
    try:
        login = wait_for(lambda: os.path.exists(url_file) and open(url_file).read().strip(), "kalvane-web")
        base = login.split("login")[0]
        browser = start_browser(os.path.join(work, "profile"))
        browser.get(login)
        mark_time(browser, base, "dashboard first screen")
        rows = "return document.querySelectorAll('table.commands tbody tr').length"
        wait_for(lambda: browser.execute_script(rows) == LIBRARY_SIZE, "every row", 120)
        with open(os.path.join(work, "static.html"), "w") as page:
            page.write(STATIC_PAGE.format(table=browser.execute_script(
                "return document.querySelector('table.commands').outerHTML")))
        shutil.copy(os.path.join(HERE, "..", "..", "web", "pages", "style.css"), work)
        server = serve_folder(work)
        static_url = f"http://127.0.0.1:{server.server_address[1]}/static.html"
        dashboard, static, painted = [], [], []
        for _ in range(ROUNDS):  # in turn, so that both meet the same load
            static.append(mark_time(browser, static_url, "static shown"))
            painted.append(browser.execute_script(
                "return performance.getEntriesByName('first-contentful-paint')[0].startTime"))
            dashboard.append(mark_time(browser, base, "dashboard first screen"))
        server.shutdown()
        shown, baseline = statistics.median(dashboard), statistics.median(static)
        figure(FIRST_SCREEN, f"{shown:.0f} ms", f"{baseline:.0f} ms", f"{shown / baseline:.2f}x", "<= 2x",
               "holds" if shown <= 2 * baseline else "MISSED")
        first_paint = statistics.median(painted)
        figure(STATIC_PAINT, f"{shown:.0f} ms", f"{first_paint:.0f} ms", f"{shown / first_paint:.2f}x", "-", "-")

        for _ in range(2):
            browser.switch_to.new_window("tab")
            browser.get(base)
        time.sleep(3)  # the tabs settle: their streams are open, the rows made
        with_tabs, web_rate = wake_ups_per_second([kalvane_pid, web.pid], idle_seconds)
        # The held Changes request adds one answer per 300 s; one wake-up
        # more or less at the window's edges is not one of its own.
        allowed = idle_seconds / 300 + 2
        extra = (with_tabs - alone) * idle_seconds
        figure(IDLE_TABS, f"{with_tabs:.2f}/s", f"{alone:.2f}/s", f"{with_tabs / alone:.2f}x",
               "+0/s", "holds" if extra <= allowed else "MISSED")
        figure(WEB_IDLE, f"{web_rate:.2f}/s", "-", "-", "-", "-")
    finally:
        if browser:
            browser.quit()
        web.terminate()
        web.wait(timeout=20)
        shutil.rmtree(work, ignore_errors=True)


def main():
    bin_dir, kalvane_pid, idle_seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    missing = None
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing = "python3-selenium is not installed"
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        missing = "chromium or chromium-driver is not installed"
    if not os.path.exists(os.path.join(bin_dir, "kalvane-web")):
        missing = "kalvane-web is not built"
    if missing:
        for name in (FIRST_SCREEN, STATIC_PAINT, IDLE_TABS, WEB_IDLE):
            figure(name, "-", "-", "-", "-", f"n/a: {missing}")
        return
    measure(bin_dir, kalvane_pid, idle_seconds)


if __name__ == "__main__":
    main()
