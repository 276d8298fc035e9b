"""A person in a real browser: a Command from a Model, its Field filled in,
saved, run to its end; a Trigger edited; a refusal shown."""
import os
import shutil
import sys
import tempfile
import unittest

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test
BIN_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else "."
SHOTS_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else "."

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service as ChromeService
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as seen
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)
if not shutil.which("chromium") or not shutil.which("chromedriver"):
    print("skipped: chromium or chromium-driver is not installed")
    sys.exit(SKIP)

from web_session import WebSession


def start_browser(profile):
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


class APerson(unittest.TestCase):
    def setUp(self):
        self.session = WebSession(BIN_DIR).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.folder = os.path.join(self.session.home, "photos")
        os.makedirs(self.folder)
        open(os.path.join(self.folder, "holiday-1.jpg"), "w").close()
        self.profile = tempfile.mkdtemp(prefix="kalvane-web-chromium-")
        self.addCleanup(shutil.rmtree, self.profile, True)
        self.browser = start_browser(self.profile)
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, 20)

    def find(self, css):
        return self.wait.until(seen.visibility_of_element_located((By.CSS_SELECTOR, css)))

    def text_in(self, css, text):
        self.wait.until(seen.text_to_be_present_in_element((By.CSS_SELECTOR, css), text))
        return self.browser.find_element(By.CSS_SELECTOR, css).text

    def test_makes_runs_and_reschedules_a_command(self):
        b = self.browser
        b.get(self.session.url)
        self.text_in("h1", "Commands")
        self.assertNotIn("token", b.current_url)

        # A Command from a Model; its form comes up.
        self.find("a[href='#/new']").click()
        self.find("#new-name").send_keys("Photos")
        self.find("button[data-model='List Subdirectories']").click()
        self.text_in("h1", "Photos")
        directory = self.find("#field-0")
        directory.clear()
        directory.send_keys(self.folder)
        self.text_in("#command-line", self.folder)  # the line the form makes, before anything runs
        self.find("#save").click()
        self.text_in("#save-message", "Saved.")

        # Run it and watch the output reach its finish line.
        self.wait.until(seen.element_to_be_clickable((By.ID, "run"))).click()
        self.text_in("pre.output", "holiday-1.jpg")
        self.assertEqual(self.text_in("#exit-code", "Exit code"), "Exit code 0")
        self.assertIn("ok", self.find("#exit-code").get_attribute("class"))
        b.save_screenshot(os.path.join(SHOTS_DIR, "web-command.png"))

        # A crontab line, reordered, and its reading.
        b.get(self.session.url.split("login")[0] + "#/trigger/Photos")
        self.find("#crontab-line").send_keys("30 2 * * Mon-Fri")
        self.assertEqual(self.find("#trigger-text").get_attribute("value"), "Mon-Fri * * 2 30")
        self.assertEqual(self.find("#cron-3").get_attribute("value"), "2")
        # The preview shows kalvane's own reading of the text, which spells
        # the days out.
        self.text_in("#trigger-preview", "02:30, on Monday-Friday")
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "#next-starts li")), 5)
        self.find("#save-trigger").click()
        self.text_in("#trigger-words", "02:30, on Mon-Fri")

        # A text that is no time is read as a Command's name, with a warning.
        b.get(self.session.url.split("login")[0] + "#/trigger/Photos")
        text = self.find("#trigger-text")
        text.clear()
        text.send_keys("Nightly Backup")
        self.text_in("#trigger-warning", "name of a Command")
        self.text_in("#trigger-preview", "names no Command: never runs")

        # Refused: the name is taken; the application's own words are shown.
        b.get(self.session.url.split("login")[0] + "#/new")
        self.find("#new-name").send_keys("photos")
        self.find("button[data-model='Alert']").click()
        self.assertIn("photos", self.text_in("#new-message", "photos").lower())

        # The dashboard lists it, and the filter hides what does not match.
        b.get(self.session.url.split("login")[0] + "#/")
        row = self.find("tr[data-name='photos']")
        self.assertIn("02:30", row.text)
        b.save_screenshot(os.path.join(SHOTS_DIR, "web-dashboard.png"))
        self.find("input[type=search]").send_keys("zzz")
        self.wait.until(seen.invisibility_of_element_located((By.CSS_SELECTOR, "tr[data-name='photos']")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
