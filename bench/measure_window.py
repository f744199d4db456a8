#!/usr/bin/env python3
"""The real game in a real window beside the floor program, measured alike.

Each round runs the game (title screen, a 320 x 240 window) and the floor
program (bench/floor.cpp: the same kind of window and renderer, one picture
uploaded and presented per frame, paced the same way) side by side, one
right after the other (the first to go alternating from round to round), so
that both meet the same machine; --together starts them at the same moment,
where they compete for the cores while starting. Each runs on a private Xvfb
server with a window manager, with the present probe preloaded: it notes the
time and the CPU time at every presented frame and ends the program after
the frames asked for; the kernel gives the peak resident memory. Reported,
each beside its limit:

  - mean frame period, and the share of periods outside 15 to 18 ms;
  - CPU time per frame;
  - time from exec to the first presented frame;
  - peak resident memory.

A period runs from one frame handed to the renderer's present to the next:
the program's own pacing, without the time the driver and the X server take
to put the frame out (reported apart). Periods and CPU time are taken over
FRAMES frames after the first one, whose present carries the graphics
driver's one-time set-up (the frame after it comes early for both programs,
as a late frame is not made up). Start-up runs to the end of the first
present.

    python3 bench/measure_window.py [BUILD] [--rounds N] [--frames N] [--together]

BUILD is a build folder configured with -DZO_BUILD_BENCH=ON (bench/run.sh
makes build-bench). Figures are reported, not enforced: the exit status is
non-zero only when a program could not be measured.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PERIOD_MS = 1000.0 / 60.0
WINDOWED_SETTINGS = "0\r\n1.00000000\r\n1\r\n1\r\n1\r\n4\r\n"  # depth 0: a window


def start_desktop(work, name):
    """A private Xvfb server with a window manager on it, as on a desktop.

    Without one, the game would wait for window borders that never come
    before it places its drawing area."""
    number_file = os.path.join(work, name + "-display")
    with open(number_file, "w") as numbers:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(numbers.fileno()), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(numbers.fileno(),), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    display = None
    deadline = time.monotonic() + 15
    while display is None and time.monotonic() < deadline:
        with open(number_file) as numbers:
            text = numbers.read().strip()
        if text:
            display = ":" + text.splitlines()[0]
        time.sleep(0.05)
    if display is None:
        server.kill()
        sys.exit("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display)
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    while time.monotonic() < deadline:
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True)
        if "window id" in check.stdout:
            return [manager, server], display
        time.sleep(0.05)
    manager.kill()
    server.kill()
    sys.exit("the window manager did not start")


def spawn(program, folder, display, probe, out, frames):
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "LD_PRELOAD": probe,
        "ZO_PROBE_OUT": out,
        "ZO_PROBE_FRAMES": str(frames),
        "XDG_RUNTIME_DIR": folder,
    })
    started = time.monotonic_ns()
    pid = os.posix_spawn(program, [program], env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.path.join(folder, "stdout.txt"), os.O_WRONLY | os.O_CREAT, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, os.path.join(folder, "stderr.txt"), os.O_WRONLY | os.O_CREAT, 0o644),
    ])
    return pid, started


def wait_all(children, limit_s):
    """Waits for every pid; returns {pid: (status, rusage)}; kills what hangs."""
    done = {}
    deadline = time.monotonic() + limit_s
    while len(done) < len(children):
        for pid in children:
            if pid in done:
                continue
            got, status, usage = os.wait4(pid, os.WNOHANG)
            if got == pid:
                done[pid] = (status, usage)
        if time.monotonic() > deadline:
            for pid in children:
                if pid not in done:
                    os.kill(pid, 9)
                    _, status, usage = os.wait4(pid, 0)
                    done[pid] = (status, usage)
        time.sleep(0.02)
    return done


def figures(samples_file, started_ns, usage, frames):
    rows = []
    with open(samples_file) as lines:
        for line in lines:
            _, handed, shown, cpu = line.split()
            rows.append((int(handed), int(shown), int(cpu)))
    if len(rows) < frames + 2:
        return None
    steady = rows[1:frames + 2]  # FRAMES periods after the first frame
    periods = [(b[0] - a[0]) / 1e6 for a, b in zip(steady, steady[1:])]
    return {
        "period": statistics.fmean(periods),
        "outside": sum(1 for p in periods if not 15.0 <= p <= 18.0) / len(periods),
        "worst": max(abs(p - PERIOD_MS) for p in periods),
        "present": statistics.median((r[1] - r[0]) / 1e6 for r in steady),
        "cpu": (steady[-1][2] - steady[0][2]) / 1e6 / frames,
        "start": (rows[0][1] - started_ns) / 1e6,
        "rss": usage.ru_maxrss / 1024.0,
    }


def prepare(build, work, index, name):
    """A folder with a copy of the program (the game keeps its files beside
    itself, and is given settings that ask for a window) and a desktop."""
    program = os.path.join(build, "zenthopulas") if name == "game" else os.path.join(build, "bench", "zo_floor")
    folder = os.path.join(work, "%s-%d" % (name, index))
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    if name == "game":
        with open(os.path.join(folder, "zo.cfg"), "w", newline="") as settings:
            settings.write(WINDOWED_SETTINGS)
    processes, display = start_desktop(work, "%s-%d" % (name, index))
    return copy, folder, display, processes


def run_together(build, work, index, frames, names):
    """Starts the programs named at the same moment, each on a desktop of its
    own made ready beforehand; returns their figures by name."""
    probe = os.path.join(build, "bench", "libzo_present_probe.so")
    servers, ready, children, results = [], {}, {}, {}
    try:
        for name in names:
            copy, folder, display, processes = prepare(build, work, index, name)
            servers.extend(processes)
            ready[name] = (copy, folder, display)
        for name, (copy, folder, display) in ready.items():
            out = os.path.join(folder, "frames.txt")
            pid, started = spawn(copy, folder, display, probe, out, frames + 2)
            children[pid] = (name, out, started)
        for pid, (_, usage) in wait_all(list(children), 30 + frames / 30).items():
            name, out, started = children[pid]
            results[name] = figures(out, started, usage, frames) if os.path.exists(out) else None
    finally:
        for server in servers:
            server.terminate()
            server.wait()
    return results


def one_round(build, work, index, frames, together):
    if together:
        return run_together(build, work, index, frames, ["game", "floor"])
    # One after the other, the first to go changing from round to round.
    order = ["game", "floor"] if index % 2 == 0 else ["floor", "game"]
    results = {}
    for name in order:
        results.update(run_together(build, work, index, frames, [name]))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--together", action="store_true",
                        help="start the two at the same moment instead of one after the other")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for needed in ("zenthopulas", "bench/zo_floor", "bench/libzo_present_probe.so"):
        if not os.path.exists(os.path.join(build, needed)):
            sys.exit("%s/%s is missing: build with -DZO_BUILD_BENCH=ON (bench/run.sh)" % (build, needed))
    for tool in ("Xvfb", "openbox", "xprop"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing (tools/install-deps.sh installs it)" % tool)

    rounds = {"game": [], "floor": []}
    with tempfile.TemporaryDirectory(prefix="zo-window-") as work:
        for index in range(args.rounds):
            for name, result in one_round(build, work, index, args.frames, args.together).items():
                if result is None:
                    sys.exit("round %d: the %s was not measured (see %s)" % (index + 1, name, work))
                rounds[name].append(result)

    def median(name, key):
        return statistics.median(r[key] for r in rounds[name])

    game = {key: median("game", key) for key in rounds["game"][0]}
    floor = {key: median("floor", key) for key in rounds["floor"][0]}
    print("Real window under Xvfb, %d frames after the first, median of %d rounds, the two run %s"
          % (args.frames, args.rounds, "at the same moment" if args.together else "one right after the other"))
    print("%-34s %12s %12s   %s" % ("figure", "game", "floor", "limit for the game"))
    rows = [
        ("mean frame period (ms)", "%.3f", "period",
         "within 0.05 of %.3f: %s" % (PERIOD_MS, "ok" if abs(game["period"] - PERIOD_MS) <= 0.05 else "OFF")),
        ("periods outside 15 to 18 ms (%)", "%.1f", "outside",
         "none on an idle machine: %s" % ("ok" if game["outside"] == 0 else "SOME")),
        ("largest distance from 16.667 (ms)", "%.2f", "worst", ""),
        ("present call, median (ms)", "%.2f", "present", "(the driver and X server's share)"),
        ("CPU time per frame (ms)", "%.3f", "cpu",
         "<= 1.25 x floor = %.3f: %s" % (1.25 * floor["cpu"], "ok" if game["cpu"] <= 1.25 * floor["cpu"] else "OVER")),
        ("exec to first frame (ms)", "%.1f", "start",
         "<= floor + 30 = %.1f: %s" % (floor["start"] + 30, "ok" if game["start"] <= floor["start"] + 30 else "OVER")),
        ("peak resident memory (MB)", "%.1f", "rss",
         "<= floor + 16 = %.1f: %s" % (floor["rss"] + 16, "ok" if game["rss"] <= floor["rss"] + 16 else "OVER")),
    ]
    for label, form, key, verdict in rows:
        scale = 100.0 if key == "outside" else 1.0
        print("%-34s %12s %12s   %s" % (label, form % (game[key] * scale), form % (floor[key] * scale), verdict))


if __name__ == "__main__":
    main()
