"""The office's page as a client of the schedule, in a real browser: log-in
with the office's accounts, changes from the page, and live updates between
two open pages, a real kuralo program and a program of the older kind.

    /usr/bin/python3 tests/web/test_live.py --server build/Kuralo/kuralo-server \
        --program build/Kuralo/kuralo

Bounded: every wait has a timeout, the whole run an alarm; the servers, the
program and Chromium are always ended.
"""

import argparse
import atexit
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

RUN_SECONDS = 180
# Every open page shows a change within this long.
LIVE_SECONDS = 1.0
ARGS = None

SEED = ["2026,2026,12,24,,,[山田年休]", "2026,2026,12,10,,,[全体会議]"]


def severe(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


class Program:
    """The real kuralo program in network mode against the test's server,
    headless, from a copy of its folder with a Kuralo.ini of its own."""

    def __init__(self, program, port):
        self.folder = tempfile.mkdtemp(prefix="kuralo-program-")
        shutil.copytree(os.path.dirname(program), self.folder, dirs_exist_ok=True)
        with open(os.path.join(self.folder, "Kuralo.ini"), "wb") as f:
            f.write(f"[NetWork]\r\nServer=127.0.0.1\r\nPort={port}\r\n".encode("cp932"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen([os.path.join(self.folder, os.path.basename(program))], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def schedule(self):
        try:
            with open(os.path.join(self.folder, "yotei.dat"), "rb") as f:
                return f.read().decode("cp932", "replace").splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, test, timeout=10, what=""):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test(self.schedule()):
                return
            time.sleep(0.05)
        raise AssertionError(f"the program's yotei.dat: {what}\n" + "\n".join(self.schedule()))

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(5)
        shutil.rmtree(self.folder, ignore_errors=True)


def older_add(port, line):
    """An add from a program of the older kind: one message, no terminator."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(("1,," + line).encode("cp932"))
        s.settimeout(5)
        s.recv(4096)  # its echo: the change is made


class Pages(unittest.TestCase):
    """Helpers for a page in a browser."""

    # What a class starts besides its server (browsers, the program), ended
    # in this order and before the server.
    HELD = ()

    @classmethod
    def end(cls):
        for name in cls.HELD:
            thing = getattr(cls, name, None)
            if thing:
                thing.stop() if isinstance(thing, Program) else thing.quit()
                setattr(cls, name, None)
        if getattr(cls, "server", None):
            cls.server.stop()
            cls.server = None

    @classmethod
    def tearDownClass(cls):
        cls.end()

    def wait(self, driver, script, timeout=5, message=""):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = driver.execute_script(script)
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError(message or script)

    def open(self, browser, url, month="2026-12"):
        browser.open_month(url, month)

    def live(self, driver):
        self.wait(driver, "return document.documentElement.dataset.live === 'live';", 10,
                  "the page's live updates did not start")

    def texts(self, driver, selector="#list .line-text"):
        return driver.execute_script(
            f"return [...document.querySelectorAll('{selector}')].map(e => e.textContent);")

    def wait_text(self, driver, text, present=True, timeout=LIVE_SECONDS, selector="#list .line-text"):
        start = time.monotonic()
        while time.monotonic() - start < timeout:
            if (text in self.texts(driver, selector)) == present:
                return time.monotonic() - start
            time.sleep(0.02)
        self.fail(f"{text!r} {'did not show' if present else 'stayed'} within {timeout} s: "
                  f"{self.texts(driver, selector)}")

    def line_button(self, driver, text):
        for item in driver.find_elements(By.CSS_SELECTOR, "#list .line"):
            if item.find_element(By.CSS_SELECTOR, ".line-text").text == text:
                return item.find_element(By.CSS_SELECTOR, ".line-edit")
        self.fail(f"no line {text!r}")

    def fill(self, driver, person=None, text=None, date_from=None, date_to=None):
        for field, value in (("edit-person", person), ("edit-text", text)):
            if value is not None:
                element = driver.find_element(By.ID, field)
                element.clear()
                element.send_keys(value)
        for field, value in (("edit-from", date_from), ("edit-to", date_to)):
            if value is not None:
                driver.execute_script("document.getElementById(arguments[0]).value = arguments[1];", field, value)

    def error_shown(self, driver):
        return self.wait(driver, "const e = document.getElementById('edit-error');"
                                 "return !e.hidden && e.textContent;", 5, "no message in the dialog")


class OpenOffice(Pages):
    """An office without accounts: two pages, the program and an older one."""

    HELD = ("a", "b", "program")

    @classmethod
    def setUpClass(cls):
        atexit.register(cls.end)
        cls.server = harness.Server(ARGS.server, harness.schedule_bytes(SEED), ["--gap-ms", "0"])
        cls.program = Program(ARGS.program, cls.server.port)
        cls.a = harness.Browser()
        cls.b = harness.Browser()

    def setUp(self):
        for browser in (self.a, self.b):
            self.open(browser, self.server.url)
            self.live(browser.driver)

    def tearDown(self):
        for browser in (self.a, self.b):
            self.assertEqual(severe(browser.driver), [], "errors in the browser's console")

    def test_an_add_reaches_the_other_page_and_the_program(self):
        a, b = self.a.driver, self.b.driver
        self.assertIn("だれでも", a.find_element(By.ID, "open-note").text)
        self.program.wait_for(lambda lines: "2026,2026,12,24,,,[山田年休]" in lines, 20, "the schedule never came")
        # A day's ＋ opens the entry dialog on that day; a shortcut word fills the content.
        a.find_element(By.CSS_SELECTOR, '#month .cell[data-day="3"] .cell-add').click()
        self.assertEqual(a.find_element(By.ID, "edit-from").get_attribute("value"), "2026-12-03")
        self.fill(a, person="鈴木")
        next(e for e in a.find_elements(By.CSS_SELECTOR, "#shortcuts .shortcut") if e.text == "出張").click()
        self.fill(a, date_to="2026-12-04")
        a.find_element(By.ID, "edit-apply").click()
        took = self.wait_text(b, "鈴木出張")
        self.assertEqual(self.texts(b).count("鈴木出張"), 2)
        self.wait_text(a, "鈴木出張")
        self.program.wait_for(lambda lines: "2026,2026,12,03,,,[鈴木出張]" in lines
                              and "2026,2026,12,04,,,[鈴木出張]" in lines, 5, "the page's add")
        print(f"an add from one page showed in the other after {took * 1000:.0f} ms", file=sys.stderr)

    def test_an_add_of_a_program_shows_in_the_page(self):
        older_add(self.server.port, "2026,2026,12,15,,,[高橋年休]")
        self.wait_text(self.a.driver, "高橋年休")
        self.wait_text(self.b.driver, "高橋年休")

    def test_modify_and_delete_from_the_page(self):
        a, b = self.a.driver, self.b.driver
        older_add(self.server.port, "2026,2026,12,17,,,[伊藤午前半休]")
        self.wait_text(a, "伊藤午前半休")
        self.line_button(a, "伊藤午前半休").click()
        self.assertEqual(a.find_element(By.ID, "edit-text").get_attribute("value"), "伊藤午前半休")
        self.fill(a, text="伊藤午後半休", date_from="2026-12-18")
        a.find_element(By.ID, "edit-apply").click()
        self.wait_text(b, "伊藤午後半休")
        self.wait_text(b, "伊藤午前半休", present=False)
        self.program.wait_for(lambda lines: "2026,2026,12,18,,,[伊藤午後半休]" in lines
                              and "2026,2026,12,17,,,[伊藤午前半休]" not in lines, 5, "the page's modify")
        self.wait_text(a, "伊藤午後半休")
        self.line_button(a, "伊藤午後半休").click()
        a.find_element(By.ID, "edit-delete").click()
        a.find_element(By.ID, "delete-yes").click()
        self.wait_text(b, "伊藤午後半休", present=False)
        self.program.wait_for(lambda lines: not any("伊藤" in line for line in lines), 5, "the page's delete")

    def test_half_width_blanks_and_commas_are_saved_full_width(self):
        a, b = self.a.driver, self.b.driver
        a.find_element(By.CSS_SELECTOR, '#month .cell[data-day="9"] .cell-add').click()
        self.fill(a, person="山 田", text="来客 午後,会議")
        a.find_element(By.ID, "edit-apply").click()
        self.wait_text(b, "山　田来客　午後，会議")
        self.program.wait_for(lambda lines: "2026,2026,12,09,,,[山　田来客　午後，会議]" in lines, 5,
                              "the page's add with half-width blanks")

    def test_refusals_show_the_entry_dialogs_messages(self):
        a = self.a.driver
        a.find_element(By.ID, "add").click()
        self.fill(a, person="山田", text="")
        a.find_element(By.ID, "edit-apply").click()
        self.assertEqual(self.error_shown(a), "内容が記述されてませんよ？")
        self.fill(a, text="x" * 252)
        a.find_element(By.ID, "edit-apply").click()
        self.wait(a, "return document.getElementById('edit-error').textContent.startsWith('内容が長すぎます。');")
        a.find_element(By.ID, "edit-cancel").click()
        self.assertNotIn("山田" + "x" * 252, self.texts(a))
        # The browser logs each refusal (a 400) as a failed load, and nothing else.
        errors = severe(a)
        self.assertEqual(len(errors), 2, errors)
        self.assertTrue(all("/api/entries" in e["message"] and "400" in e["message"] for e in errors), errors)

    def test_a_hostile_entry_from_the_page_is_text_in_every_page(self):
        a, b = self.a.driver, self.b.driver
        a.find_element(By.CSS_SELECTOR, '#month .cell[data-day="21"] .cell-add').click()
        self.fill(a, text="<img/src=x/onerror=alert(1)>")
        a.find_element(By.ID, "edit-apply").click()
        self.wait_text(b, "<img/src=x/onerror=alert(1)>")
        for driver in (a, b):
            self.assertEqual(driver.find_elements(By.CSS_SELECTOR, "main img, main script"), [])
            with self.assertRaises(NoAlertPresentException):
                driver.switch_to.alert.text

    def test_zz_a_restarted_server_is_waited_for_and_caught_up(self):
        # Last: the server's run changes.
        a = self.a.driver
        self.server.halt()
        self.wait(a, "return document.documentElement.dataset.live === 'away' && "
                     "!document.getElementById('away').hidden;", 10, "the page did not say it is away")
        self.server.restart()
        older_add(self.server.port, "2026,2026,12,29,,,[木村年休]")
        self.live(a)
        self.wait_text(a, "木村年休", timeout=5)
        self.assertTrue(a.find_element(By.ID, "away").get_attribute("hidden") is not None)
        # Only the refused connections while the server was down.
        for browser in (self.a, self.b):
            errors = severe(browser.driver)
            self.assertTrue(all("/api/events" in e["message"] for e in errors), errors)


class OfficeWithAccounts(Pages):
    """An office with a member and a read-only account."""

    HELD = ("browser",)

    @classmethod
    def setUpClass(cls):
        atexit.register(cls.end)
        cls.server = harness.Server(ARGS.server, harness.schedule_bytes(SEED), ["--gap-ms", "0"],
                                    accounts=[("yamada", "yamada-pass-1", []), ("sato", "sato-pass-22", ["--read-only"])])
        cls.browser = harness.Browser()

    def log_in(self, name, password):
        d = self.browser.driver
        self.wait(d, "return document.documentElement.dataset.session === 'login';", 10, "no log-in form")
        self.assertFalse(d.find_element(By.ID, "calendar").is_displayed())
        for field, value in (("login-name", name), ("login-password", password)):
            d.find_element(By.ID, field).clear()
            d.find_element(By.ID, field).send_keys(value)
        d.find_element(By.ID, "login-submit").click()

    def edit_controls(self):
        return self.browser.driver.execute_script(
            "return [...document.querySelectorAll('#add, .cell-add, .line-edit')]"
            ".filter(e => e.offsetParent !== null).length;")

    def test_log_in_read_only_then_member(self):
        d = self.browser.driver
        d.get(self.server.url + "#2026-12")
        self.log_in("sato", "wrong-password")
        self.assertEqual(self.wait(d, "const e = document.getElementById('login-error');"
                                      "return !e.hidden && e.textContent;"), "利用者名かパスワードが違います。")
        # A failed log-in is an answer, not an error of the page.
        for e in severe(d):
            self.assertIn("/api/", e["message"])
        self.log_in("sato", "sato-pass-22")
        self.browser.wait_drawn("2026-12")
        self.wait(d, "return document.documentElement.dataset.session === 'reader';")
        self.assertIn("山田年休", self.texts(d))
        self.assertEqual(self.edit_controls(), 0)
        self.assertIn("sato", d.find_element(By.ID, "who-name").text)
        # The session is in a cookie no script reads.
        self.assertEqual(d.execute_script("return document.cookie;"), "")
        d.find_element(By.ID, "logout").click()
        self.log_in("yamada", "yamada-pass-1")
        self.browser.wait_drawn("2026-12")
        self.wait(d, "return document.documentElement.dataset.session === 'member';")
        self.live(d)
        self.assertGreater(self.edit_controls(), 31)
        d.find_element(By.ID, "add").click()
        self.fill(d, person="山田", text="来客", date_from="2026-12-08")
        d.find_element(By.ID, "edit-apply").click()
        self.wait_text(d, "山田来客")
        self.assertEqual([e for e in severe(d) if "/api/login" not in e["message"]
                          and "/api/session" not in e["message"] and "/api/month" not in e["message"]], [])

    def test_zz_a_session_ended_by_a_new_password_says_why(self):
        # Last: the member's password changes.
        d = self.browser.driver
        d.get(self.server.url + "#2026-12")
        if d.execute_script("return document.documentElement.dataset.session === 'login';"):
            self.log_in("yamada", "yamada-pass-1")
        self.wait(d, "return document.documentElement.dataset.session === 'member';", 10)
        self.live(d)
        self.assertTrue(d.find_element(By.ID, "login-reason").get_attribute("hidden") is not None)
        subprocess.run([ARGS.server, "--data", self.server.data, "--password", "yamada"],
                       input=b"yamada-pass-2\n", check=True, capture_output=True, timeout=30)
        # The server ends the page's stream; the page asks who it is and hears why.
        self.wait(d, "return document.documentElement.dataset.session === 'login';", 15,
                  "the page stayed logged in after a new password")
        reason = self.wait(d, "const e = document.getElementById('login-reason');"
                              "return !e.hidden && e.textContent;", 5, "no reason above the log-in form")
        self.assertIn("パスワードが変わった", reason)
        self.assertFalse(d.find_element(By.ID, "calendar").is_displayed())
        self.log_in("yamada", "yamada-pass-2")
        self.wait(d, "return document.documentElement.dataset.session === 'member';", 10)
        self.assertTrue(d.find_element(By.ID, "login-reason").get_attribute("hidden") is not None)


class OfficeGettingAccounts(Pages):
    """An office whose first account is made while its page is open."""

    HELD = ("browser",)

    @classmethod
    def setUpClass(cls):
        atexit.register(cls.end)
        cls.server = harness.Server(ARGS.server, harness.schedule_bytes(SEED), ["--gap-ms", "0"])
        cls.browser = harness.Browser()

    def test_the_open_page_asks_for_a_log_in_and_says_why(self):
        d = self.browser.driver
        self.open(self.browser, self.server.url)
        self.live(d)
        subprocess.run([ARGS.server, "--data", self.server.data, "--add-user", "yamada"],
                       input=b"yamada-pass-1\n", check=True, capture_output=True, timeout=30)
        self.wait(d, "return document.documentElement.dataset.session === 'login';", 15,
                  "the open page kept showing the schedule after the first account was made")
        reason = self.wait(d, "const e = document.getElementById('login-reason');"
                              "return !e.hidden && e.textContent;", 5, "no reason above the log-in form")
        self.assertIn("アカウントができました", reason)
        self.assertEqual(self.texts(d), [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    harness.run_tests(rest, RUN_SECONDS)


if __name__ == "__main__":
    main()
