"""The page's first view of a month with 100,000 entries in the schedule:
from the request of the page to the month drawn, in headless Chromium, on
the real kuralo-server over loopback. Run by hand (not part of the tests):

    /usr/bin/python3 bench/page_first_view.py [--server build/Kuralo/kuralo-server]
        [--entries 100000] [--runs 20] [--month 2026-12]

Each run is a fresh load of the page (its HTML, CSS, JavaScript and the
month's JSON) in a new tab; the time is the page's own mark once the month
is on the screen, counted from the start of the navigation. Reports the
median, the 90th percentile and the slowest, with the API's part and the
answer's size.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import harness  # noqa: E402

PEOPLE = ["山田", "鈴木", "佐藤", "田中", "伊藤", "渡辺", "中村", "小林", "加藤", "吉田"]
KINDS = ["年休", "出張（大阪）", "午前半休", "午後半休"]


def office_schedule(count):
    """As bench/SampleSchedule.h fills one: forty people, ten years of days."""
    lines = []
    for i in range(count):
        day, who = i // 40, i % 40
        year, month, mday = 2020 + day // 336 % 10, 1 + day // 28 % 12, 1 + day % 28
        lines.append(f"{year},{year},{month:02},{mday:02},,,{PEOPLE[who % 10]}{who // 10}{KINDS[(i // 7) % 4]}")
    return harness.schedule_bytes(lines)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default=os.path.join(here, "..", "build", "Kuralo", "kuralo-server"))
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--month", default="2026-12")
    args = parser.parse_args()

    server = harness.Server(args.server, office_schedule(args.entries), ["--rokuyo"], timeout=60)
    browser = None
    try:
        year, month = args.month.split("-")
        answer = server.get(f"/api/month?y={int(year)}&m={int(month)}")
        entries = sum(len(d["entries"]) for d in json.loads(answer)["days"])
        browser = harness.Browser()
        driver = browser.driver
        browser.open_month(server.url, args.month)  # Chromium itself started and warm
        drawn, api = [], []
        for _ in range(args.runs):
            driver.switch_to.new_window("tab")
            browser.open_month(server.url, args.month, timeout=30)
            drawn.append(driver.execute_script(
                "return performance.getEntriesByName('kuralo-drawn')[0].startTime;"))
            api.append(driver.execute_script("""
                const r = performance.getEntriesByType('resource').find(e => e.name.includes('/api/month'));
                return r ? r.responseEnd - r.startTime : null;"""))
            old = driver.current_window_handle
            driver.close()
            driver.switch_to.window(driver.window_handles[0] if driver.window_handles[0] != old else
                                    driver.window_handles[-1])
        print(f"schedule: {args.entries} entries; {args.month}: {entries} entries, "
              f"API answer {len(answer)} bytes")
        print(f"request to drawn (ms): median {statistics.median(drawn):.1f}, "
              f"p90 {percentile(drawn, 90):.1f}, slowest {max(drawn):.1f} ({args.runs} loads)")
        print(f"of which /api/month (ms): median {statistics.median(api):.1f}, slowest {max(api):.1f}")
    finally:
        if browser:
            browser.quit()
        server.stop()


if __name__ == "__main__":
    started = time.monotonic()
    main()
    print(f"({time.monotonic() - started:.1f} s)")
