"""The office's page in a real browser: the real kuralo-server with a
schedule, headless Chromium through Selenium.

    /usr/bin/python3 tests/web/test_page.py --server build/Kuralo/kuralo-server \
        --schedule tests/data/web/schedule.dat

Bounded: every wait has a timeout, the whole run an alarm; the server and
Chromium are always ended.
"""

import argparse
import atexit
import datetime
import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

# The whole run, far beyond what it takes; ctest's own timeout is longer.
RUN_SECONDS = 180
RED = "rgb(200, 50, 45)"
BLUE = "rgb(36, 86, 184)"

ARGS = None


def weekday_sunday_first(date):
    return (date.weekday() + 1) % 7


class PageInABrowser(unittest.TestCase):
    server = None
    browser = None

    @classmethod
    def setUpClass(cls):
        with open(ARGS.schedule, "rb") as f:
            schedule = f.read()
        # Something today, for the band at the top (the server's today: the
        # same clock and time zone as this test's).
        cls.today = datetime.date.today()
        schedule += harness.schedule_bytes([f"{cls.today.year},{cls.today.year},{cls.today.month:02},"
                                            f"{cls.today.day:02},,,[今日の来客]"])
        # Ended however the run ends: at the class's end, or at exit when an
        # alarm or a signal cut it short.
        atexit.register(cls.end)
        cls.server = harness.Server(ARGS.server, schedule, ["--rokuyo"])
        cls.browser = harness.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def end(cls):
        if cls.browser:
            cls.browser.quit()
            cls.browser = None
        if cls.server:
            cls.server.stop()
            cls.server = None

    @classmethod
    def tearDownClass(cls):
        cls.end()

    def tearDown(self):
        # No error in the console: a script error, a refused style or script
        # (the page's own policy), a request that failed.
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], "errors in the browser's console")

    # ---- helpers ----

    def open(self, month=None):
        return self.browser.open_month(self.server.url, month)

    def click(self, element_id, month):
        self.driver.find_element(By.ID, element_id).click()
        self.browser.wait_drawn(month)

    def cells(self):
        """The days drawn, by day: classes, the day's colour, holiday names, entries."""
        return {c["day"]: c for c in self.driver.execute_script("""
            return [...document.querySelectorAll('#month .cell:not(.blank)')].map(cell => ({
              day: Number(cell.dataset.day),
              classes: [...cell.classList],
              color: getComputedStyle(cell.querySelector('.num')).color,
              holidays: [...cell.querySelectorAll('.hol-name')].map(e => e.textContent),
              rokuyo: (cell.querySelector('.rokuyo') || {}).textContent || '',
              entries: [...cell.querySelectorAll('.entry')].map(e => e.textContent),
              today: cell.getAttribute('aria-current') === 'date',
            }));""")}

    def month_of_today(self):
        answer = json.loads(self.server.get("/api/month"))
        return answer["today"]["date"][:7]

    # ---- the tests ----

    def test_december_2026_marks_weekends_and_no_holiday_and_shows_entries(self):
        self.open("2026-12")
        self.assertEqual(self.driver.find_element(By.ID, "title").text, "2026年12月")
        cells = self.cells()
        self.assertEqual(sorted(cells), list(range(1, 32)))
        for day, cell in cells.items():
            weekday = weekday_sunday_first(datetime.date(2026, 12, day))
            if weekday == 0:
                self.assertIn("sun", cell["classes"], day)
                self.assertEqual(cell["color"], RED, day)
            elif weekday == 6:
                self.assertIn("sat", cell["classes"], day)
                self.assertEqual(cell["color"], BLUE, day)
            else:
                self.assertNotIn(cell["color"], (RED, BLUE), day)
            # The law has no holiday in December 2026 (the 23rd is a weekday).
            self.assertNotIn("hol", cell["classes"], day)
            self.assertEqual(cell["holidays"], [], day)
            self.assertTrue(cell["rokuyo"], day)  # the office turned rokuyo on
        # The grid starts on Sunday: 1 December 2026 is a Tuesday, two blanks before it.
        blanks = self.driver.execute_script(
            "return [...document.querySelectorAll('#month .cell')].findIndex(c => !c.classList.contains('blank'));")
        self.assertEqual(blanks, 2)
        self.assertEqual(cells[24]["entries"], ["山田年休", "鈴木出張　大阪支店"])
        self.assertEqual(cells[25]["entries"], ["忘年会"])
        # A line as it reads: its date and its words (its button aside).
        lines = self.driver.execute_script("""
            return [...document.querySelectorAll('#list .line')].map(line =>
              [...line.querySelectorAll('.line-date, .line-text')].map(e => e.innerText).join('\\n'));""")
        self.assertIn("12月24日（木）\n山田年休", lines)

    BUSY_DAY = ["伊藤年休", "加藤出張", "木村午前半休", "小林年休", "清水出張", "吉田午後半休"]

    def test_a_busy_day_shows_four_entries_and_opens_the_rest(self):
        self.open("2026-12")
        self.assertEqual(self.cells()[17]["entries"], self.BUSY_DAY[:4])
        more = self.driver.find_element(By.CSS_SELECTOR, '[data-day="17"] .more')
        self.assertEqual(more.text, "他2件")
        more.click()
        self.assertEqual(self.cells()[17]["entries"], self.BUSY_DAY)
        self.assertEqual(more.text, "閉じる")
        visible = self.driver.execute_script(
            "return [...document.querySelectorAll('[data-day=\"17\"] .entry')].filter(e => e.offsetParent).length;")
        self.assertEqual(visible, 6)
        more.click()
        self.assertEqual(more.text, "他2件")

    def test_january_2027_names_its_holidays_in_red(self):
        self.open("2026-12")
        self.click("next", "2027-01")
        cells = self.cells()
        for day, name in ((1, "元日"), (11, "成人の日")):
            self.assertIn("hol", cells[day]["classes"], day)
            self.assertEqual(cells[day]["holidays"], [name])
            self.assertEqual(cells[day]["color"], RED, day)
            name_color = self.driver.execute_script(
                f"return getComputedStyle(document.querySelector('[data-day=\"{day}\"] .hol-name')).color;")
            self.assertEqual(name_color, RED)
        self.assertEqual(cells[11]["entries"], ["田中年休"])
        self.assertEqual([d for d, c in cells.items() if "hol" in c["classes"]], [1, 11])

    def test_month_steps_and_today(self):
        self.open("2026-12")
        self.click("prev", "2026-11")
        self.click("prev", "2026-10")
        self.assertEqual(self.driver.find_element(By.ID, "title").text, "2026年10月")
        self.click("next", "2026-11")
        today_month = self.month_of_today()
        if today_month == "2026-11":
            self.click("next", "2026-12")
        self.click("today", today_month)
        cells = self.cells()
        marked = [day for day, cell in cells.items() if cell["today"]]
        self.assertEqual(marked, [self.today.day])
        self.assertIn("今日の来客", cells[self.today.day]["entries"])
        self.assertFalse(self.driver.find_element(By.ID, "today").is_enabled())
        # The band at the top holds today's entries, whatever month is shown.
        year, month = map(int, today_month.split("-"))
        self.click("next", f"{year + month // 12}-{month % 12 + 1:02}")
        band = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#absent-list li")]
        self.assertEqual(band, ["今日の来客"])
        # The browser's back button comes back to the month before.
        self.driver.back()
        self.browser.wait_drawn(today_month)

    def test_the_steps_end_at_the_months_the_server_shows(self):
        self.open("9999-12")
        self.assertFalse(self.driver.find_element(By.ID, "next").is_enabled())
        self.click("prev", "9999-11")
        self.assertTrue(self.driver.find_element(By.ID, "next").is_enabled())
        self.open("1873-01")
        self.assertFalse(self.driver.find_element(By.ID, "prev").is_enabled())
        # A month the server does not show: its message, and the page stays usable.
        self.driver.get(self.server.url + "#1872-12")
        self.browser.wait(lambda d: d.find_element(By.ID, "status-text").text, 10, "no message shown")
        self.assertIn("1873から9999まで", self.driver.find_element(By.ID, "status-text").text)
        # The browser logs the refused request itself; nothing else.
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertTrue(all("/api/month?y=1872&m=12" in e["message"] and "400" in e["message"] for e in errors),
                        errors)
        self.click("today", self.month_of_today())
        self.assertFalse(self.driver.find_element(By.ID, "status").is_displayed())

    def test_a_hostile_entry_shows_its_characters_and_runs_nothing(self):
        self.open("2026-12")
        cells = self.cells()
        self.assertEqual(cells[10]["entries"],
                         ["<img src=x onerror=alert(1)>", "</script><script>alert(2)</script>"])
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "main img, main script"), [])
        lines = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#list .line-text")]
        self.assertIn("<img src=x onerror=alert(1)>", lines)
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text

    def test_every_module_loads_under_the_pages_policy(self):
        # A module refused by the policy, served with another type or
        # failing to load leaves no month drawn and an error in the console
        # (tearDown).
        self.open("2026-12")
        scripts = self.driver.execute_script("""
            return performance.getEntriesByType('resource').map(r => new URL(r.name))
              .filter(u => u.pathname.endsWith('.js')).map(u => u.origin + u.pathname);""")
        origin = self.server.url.rstrip("/")
        self.assertEqual(sorted(set(scripts)), [origin + m for m in ("/api.js", "/live.js", "/main.js", "/render.js")])
        # The buttons' words are the page's text, not drawn by the style sheet.
        change = self.driver.find_element(By.CSS_SELECTOR, "#list .line-edit")
        self.assertEqual(change.text, "修正・削除")
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(arguments[0], '::before').content;", change), "none")

    def test_a_phone_gets_one_column_and_thumb_sized_controls(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open("2026-12")
            layout = self.driver.execute_script("""
                const box = e => e.getBoundingClientRect();
                const cells = [...document.querySelectorAll('#month .cell')]
                  .filter(c => getComputedStyle(c).display !== 'none').map(box);
                const buttons = [...document.querySelectorAll('button')]
                  .filter(b => b.offsetParent !== null)
                  .map(b => ({id: b.id || b.className, width: box(b).width, height: box(b).height}));
                return {
                  lefts: [...new Set(cells.map(c => Math.round(c.left)))],
                  widths: [...new Set(cells.map(c => Math.round(c.width)))],
                  count: cells.length,
                  weekdays: getComputedStyle(document.querySelector('.weekdays')).display,
                  scrollWidth: document.documentElement.scrollWidth,
                  buttons,
                };""")
            self.assertEqual(layout["count"], 31)
            # Every entry of a busy day, nothing to open.
            self.assertEqual(self.cells()[17]["entries"], self.BUSY_DAY)
            self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, ".more"), [])
            self.assertEqual(len(layout["lefts"]), 1, layout["lefts"])
            self.assertEqual(len(layout["widths"]), 1, layout["widths"])
            self.assertGreater(layout["widths"][0], 300)
            self.assertEqual(layout["weekdays"], "none")
            self.assertLessEqual(layout["scrollWidth"], 360)
            self.assertTrue(layout["buttons"])
            for button in layout["buttons"]:
                self.assertGreaterEqual(button["height"], 44, button)
                self.assertGreaterEqual(button["width"], 44, button)
            self.click("next", "2027-01")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_window_narrowed_to_a_phone_keeps_every_entry(self):
        self.open("2026-12")
        self.assertEqual(len(self.cells()[17]["entries"]), 4)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.browser.wait(lambda d: self.cells()[17]["entries"] == self.BUSY_DAY, 5,
                              "the busy day did not show every entry at phone width")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--schedule", required=True)
    ARGS, rest = parser.parse_known_args()
    harness.run_tests(rest, RUN_SECONDS)


if __name__ == "__main__":
    main()
