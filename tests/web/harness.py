"""The real kuralo-server and a real headless Chromium, for the page's
browser tests, its screenshots and its benchmark.

Run with Debian's /usr/bin/python3 (python3-selenium), Chromium and its
driver from Debian (chromium, chromium-driver): scripts/bootstrap installs
them. The server listens on free loopback ports, read from its log; the
browser runs in a profile of its own and is always ended, with every
process it started.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Headless, and quiet on the network: without the background traffic
# switched off, a machine with no way out refuses many of its connections.
CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    "--lang=ja",
]


class Server:
    """kuralo-server on 127.0.0.1, its schedule seeded from a file of lines
    (code page 932), the page and the feed on a free port."""

    def __init__(self, program, schedule_text, extra=(), timeout=20, accounts=()):
        """accounts: (name, password, extra admin options) made before the
        start with the real admin command."""
        self.program = program
        self.extra = list(extra)
        self.folder = tempfile.mkdtemp(prefix="kuralo-web-")
        self.data = os.path.join(self.folder, "schedule.dat")
        for name, password, options in accounts:
            subprocess.run([program, "--data", self.data, "--add-user", name, *options],
                           input=(password + "\n").encode(), check=True, capture_output=True, timeout=30)
        seed = os.path.join(self.folder, "seed.dat")
        with open(seed, "wb") as f:
            f.write(schedule_text)
        self.log_path = os.path.join(self.folder, "server.log")
        self._log = None
        self._start(["--listen", "127.0.0.1:0", "--http-listen", "127.0.0.1:0", "--import", seed], timeout)

    def _start(self, listen, timeout):
        self._log = open(self.log_path, "ab")
        self._mark = len(self.log())
        self.process = subprocess.Popen(
            [self.program, *listen, "--data", self.data, *self.extra],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        self.url = self._wait_for_page(timeout)

    def restart(self, timeout=20):
        """Stops the server and starts it again on the same ports, with
        the schedule it kept (a new run: its changes are numbered anew)."""
        self.halt()
        self._start(["--listen", f"127.0.0.1:{self.port}", "--http-listen", self.url[len("http://"):-1]], timeout)

    def _wait_for_page(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            log = self.log()[self._mark:]
            found = re.search(r"web page on (http://127\.0\.0\.1:\d+/)", log)
            listening = re.search(r"listening on 127\.0\.0\.1:(\d+)", log)
            if found and listening:
                self.port = int(listening.group(1))
                return found.group(1)
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("kuralo-server did not start its page:\n" + self.log())

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def get(self, path, timeout=10):
        with urllib.request.urlopen(self.url.rstrip("/") + path, timeout=timeout) as answer:
            return answer.read()

    def halt(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        if self._log:
            self._log.close()
            self._log = None

    def stop(self):
        self.halt()
        shutil.rmtree(self.folder, ignore_errors=True)


class Browser:
    """Headless Chromium through its driver, in a fresh profile."""

    def __init__(self, width=1280, height=1000):
        self.profile = tempfile.mkdtemp(prefix="kuralo-chromium-")
        options = Options()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + self.profile)
        options.add_argument(f"--window-size={width},{height}")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # Its own process group: the driver and every Chromium process it
        # starts end together, whatever state they are left in.
        self.service = Service(CHROMEDRIVER, popen_kw={"start_new_session": True})
        self.driver = None
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
        except Exception:
            self.quit()
            raise
        self.driver.set_page_load_timeout(30)
        self.driver.set_script_timeout(30)

    def wait(self, condition, timeout=10, message=""):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(condition, message)

    def open_month(self, url, month=None, timeout=10):
        """Opens the page (at a month "2026-12", or today's) and waits until
        it has drawn one."""
        self.driver.get(url + (f"#{month}" if month else ""))
        return self.wait_drawn(month, timeout)

    def wait_drawn(self, month=None, timeout=10):
        def drawn(driver):
            shown = driver.execute_script("return document.documentElement.dataset.drawn || null;")
            return shown if shown and (month is None or shown == month) else None
        return self.wait(drawn, timeout, f"the page did not draw {month or 'a month'}")

    def quit(self):
        if self.driver is not None:
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver = None
        process = getattr(self.service, "process", None)
        if process is not None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                process.wait(5)
            except Exception:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


def schedule_bytes(lines):
    """Schedule lines (str) as the file holds them: code page 932, CR LF."""
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def run_tests(rest, seconds):
    """Runs the test module's tests (unittest's arguments in rest) under an
    alarm of seconds; a signal or the alarm ends the run through the exit
    handlers, which end the servers and the browsers. Exits with its result."""
    def stop(signum, frame):
        print(f"browser tests: stopped ({'out of time' if signum == signal.SIGALRM else 'signal'})",
              file=sys.stderr)
        sys.exit(1)
    signal.signal(signal.SIGALRM, stop)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.alarm(seconds)
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    signal.alarm(0)
    sys.exit(0 if program.result.wasSuccessful() else 1)
