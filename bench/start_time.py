#!/usr/bin/env python3
"""Start to a visible window, whole process, on a virtual X display.

Side by side in one run: (a) a bare Qt window of the main window's size
(kuralo_bare_window), (b) the program with an empty yotei.dat, (c) the
program with LINES schedule lines. Each run is timed from exec to the line
"painted" that the program writes at its first paint (KURALO_START_BENCH);
the runs alternate a, b, c, a, b, c ... so that the machine's load falls on
all three alike. Reports median and 90th percentile, and each one's peak
memory (max RSS).

    cmake --build build --target kuralo kuralo_bare_window
    python3 bench/start_time.py [--build build] [--runs 40] [--lines 100000] [--before OTHER]

Without a display it runs itself again under `xvfb-run -a`. Each program
runs from its own copy of build/Kuralo/ in a temporary folder, in local mode
(Kuralo.ini with Local=1), so no server is needed and nothing of the user's
is read or written. --before names the build folder of another version
(say, an older commit built elsewhere): its program runs in the same
rotation, with both schedules, for figures before and after a change.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PEOPLE = ["山田年休", "鈴木出張", "佐藤午前半休"]


def schedule(count):
    """Lines as the program's benchmarks write them: ten years around 2001."""
    lines = []
    for i in range(count):
        year, month, day = 1996 + i % 10, 1 + (i // 10) % 12, 1 + (i // 120) % 28
        lines.append(f"{year},{year},{month:02d},{day:02d},,,[{PEOPLE[i % 3]}]\r\n")
    return "".join(lines).encode("cp932")


def program_folder(root, name, build, lines):
    folder = os.path.join(root, name)
    shutil.copytree(os.path.join(build, "Kuralo"), folder)
    with open(os.path.join(folder, "Kuralo.ini"), "wb") as f:
        f.write(b"[NetWork]\r\nLocal=1\r\n")
    with open(os.path.join(folder, "yotei.dat"), "wb") as f:
        f.write(schedule(lines))
    return os.path.join(folder, "kuralo")


def run_once(command, env, timeout):
    """Seconds from exec to "painted", and the process's max RSS in MiB."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    line = process.stdout.readline() if ready else b""
    elapsed = time.perf_counter() - start
    if line != b"painted\n":
        process.kill()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    if line != b"painted\n":
        raise SystemExit(f"{command[0]}: no first paint within {timeout} s")
    return elapsed, usage.ru_maxrss / 1024.0


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(p / 100 * len(ordered) + 0.5) - 1))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--runs", type=int, default=40, help="runs of each (default: 40)")
    parser.add_argument("--lines", type=int, default=100000, help="lines of the large schedule (default: 100000)")
    parser.add_argument("--before", help="another version's build folder, run in the same rotation")
    parser.add_argument("--timeout", type=float, default=60, help="seconds a start may take (default: 60)")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        # A screen larger than the window, at the depth a desktop has.
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)

    build = os.path.abspath(args.build)
    bare = os.path.join(build, "kuralo_bare_window")
    programs = [build] + ([os.path.abspath(args.before)] if args.before else [])
    for needed in [bare] + [os.path.join(folder, "Kuralo", "kuralo") for folder in programs]:
        if not os.access(needed, os.X_OK):
            raise SystemExit(f"{needed} is missing: cmake --build {args.build} --target kuralo kuralo_bare_window")

    with tempfile.TemporaryDirectory(prefix="kuralo-start-") as root:
        env = dict(os.environ, KURALO_START_BENCH="1", XDG_DATA_HOME=os.path.join(root, "data"),
                   XDG_CONFIG_HOME=os.path.join(root, "config"), QT_QPA_PLATFORM="xcb")
        kinds = [
            ("bare Qt window", [bare]),
            ("kuralo, empty yotei.dat", [program_folder(root, "empty", build, 0)]),
            (f"kuralo, {args.lines:,} lines", [program_folder(root, "full", build, args.lines)]),
        ]
        if args.before:
            before = os.path.abspath(args.before)
            kinds += [
                ("before, empty yotei.dat", [program_folder(root, "before-empty", before, 0)]),
                (f"before, {args.lines:,} lines", [program_folder(root, "before-full", before, args.lines)]),
            ]
        # One unmeasured start of each: the files in the page cache, User.dat written.
        for _, command in kinds:
            run_once(command, env, args.timeout)
        times = {name: [] for name, _ in kinds}
        rss = {name: [] for name, _ in kinds}
        for _ in range(args.runs):
            for name, command in kinds:
                elapsed, peak = run_once(command, env, args.timeout)
                times[name].append(elapsed * 1000)
                rss[name].append(peak)

    print(f"start to the first paint, {args.runs} alternating runs of each (ms; max RSS in MiB)")
    print(f"{'':30}{'median':>9}{'p90':>9}{'min':>9}{'max RSS':>10}")
    for name, _ in kinds:
        t = times[name]
        print(f"{name:30}{statistics.median(t):9.1f}{percentile(t, 90):9.1f}{min(t):9.1f}"
              f"{statistics.median(rss[name]):10.1f}")
    names = [name for name, _ in kinds]

    def ratio(a, b, how):
        return how(times[a]) / how(times[b])

    print(f"empty start / bare window:   median {ratio(names[1], names[0], statistics.median):.2f}x, "
          f"p90 {ratio(names[1], names[0], lambda t: percentile(t, 90)):.2f}x")
    print(f"{args.lines:,} lines / empty start: median {ratio(names[2], names[1], statistics.median):.2f}x, "
          f"p90 {ratio(names[2], names[1], lambda t: percentile(t, 90)):.2f}x")
    if args.before:
        print(f"before: empty / bare {ratio(names[3], names[0], statistics.median):.2f}x, "
              f"{args.lines:,} lines / empty {ratio(names[4], names[3], statistics.median):.2f}x (medians)")


if __name__ == "__main__":
    main()
