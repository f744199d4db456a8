#!/usr/bin/env python3
"""Load run of the score server, on loopback only, bounded in count and time.

Starts `zenthopulas-scores serve` on 127.0.0.1 with a fresh database, sends it
distinct recordings of real games from many submitting clients while as many
readers read the table, waits until every accepted run is verified or
rejected, and reports:

  - recordings verified per second, per worker core;
  - p50 and p99 latency of submissions and of table reads (the readers read
    while the submissions go on);
  - that every accepted run ended verified or rejected exactly once;
  - the cost of a verification against a bare `zenthopulas-sim --replay`
    of the same recordings (CPU time, from the server's log);
  - the server's peak resident memory.

  python3 tools/scores_load.py BUILD_DIR [--recordings 2000] [--submitters 64]
                               [--readers 64] [--workers 4] [--db sqlite|postgresql URL]
                               [--work-processes N [--kill-one]] [--db-connections N]

Every recording is a different game: the runner's scripted whole game with
each turn of the base moved by a few presents, chosen by the recording's
own seed, so that each replay takes its own course. With --work-processes N the server
verifies nothing itself (--workers 0) and N `zenthopulas-scores work`
processes of --workers each do; --kill-one kills one of them with SIGKILL
when a third of the runs are verified, and the run still needs every
accepted run verified or rejected exactly once.
"""
import argparse
import http.client
import json
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def distinct_game(seed):
    """The whole game with each turn of the base moved by up to four presents,
    chosen by `seed`: the base stands elsewhere when it fires, a game of its own."""
    lines = ["zenthopulas-recording 1", "version 1.0.0", "fixedScaleDisplay %d" % FIXED,
             "zo.cfg missing", "zo.dat missing"]
    rng = random.Random(seed)
    events = []
    with open(os.path.join(ROOT, "tests/web/scripts/whole-game.txt")) as script:
        for line in script:
            line = line.strip()
            if line and not line.startswith("#") and "escape" not in line:
                present, rest = line.split(" ", 1)
                present = int(present)
                if rest.startswith(("down", "up")) and present > 40:
                    present += rng.randint(-4, 4)
                events.append((present, len(events), rest))
    # Then on, sweeping and firing the same way until the game is over.
    last = max(present for present, _, _ in events) + 10
    for at in range(last, 8800, 100):
        turn = at + rng.randint(0, 4)
        events += [(turn, len(events), "down left"), (turn + 50, len(events) + 1, "up left"),
                   (turn + 50, len(events) + 2, "down right"), (turn + 98, len(events) + 3, "up right")]
        events += [(at + k, len(events) + 4 + k, "tap space") for k in range(0, 100, 6)]
    lines += ["%d %s" % (present, rest) for present, _, rest in sorted(events)]
    lines.append("9000 end")
    return ("\n".join(lines) + "\n").encode()


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


class Client:
    def __init__(self, port):
        self.port = port
        self.conn = None

    def request(self, method, path, body=None):
        for attempt in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
                self.conn.request(method, path, body=body, headers={"Content-Type": "text/plain"} if body else {})
                response = self.conn.getresponse()
                data = response.read()
                return response.status, data
            except (OSError, http.client.HTTPException):
                self.conn = None
                if attempt:
                    return 0, b""
        return 0, b""


def main():
    global FIXED
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--recordings", type=int, default=2000)
    parser.add_argument("--submitters", type=int, default=64)
    parser.add_argument("--readers", type=int, default=64)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--db", default="")
    parser.add_argument("--max-seconds", type=int, default=900)
    parser.add_argument("--work-processes", type=int, default=0)
    parser.add_argument("--kill-one", action="store_true")
    parser.add_argument("--db-connections", type=int, default=0)
    args = parser.parse_args()
    scores = os.path.join(args.build, "zenthopulas-scores")
    runner = os.path.join(args.build, "zenthopulas-sim")
    cache = open(os.path.join(args.build, "CMakeCache.txt")).read()
    FIXED = 0 if re.search(r"ZO_FIXED_SCALE_DISPLAY:BOOL=(OFF|0|FALSE)", cache) else 1

    work = tempfile.mkdtemp(prefix="zo-load-")
    db = args.db or "sqlite:%s/scores.sqlite" % work
    log_path = os.path.join(work, "server.log")
    log = open(log_path, "w")
    pool = ["--db-connections", str(args.db_connections)] if args.db_connections else []
    server = subprocess.Popen([scores, "serve", "--listen", "127.0.0.1:0", "--db", db,
                               "--workers", "0" if args.work_processes else str(args.workers),
                               "--submit-rate", "0", "--read-rate", "0", "--max-queued", "0", "--max-connections", "1024", "--max-per-address", "1024",
                               "--temp", work] + pool, stdout=subprocess.PIPE, stderr=log, text=True)
    workers, work_logs = [], []
    for n in range(args.work_processes):
        work_logs.append(os.path.join(work, "work%d.log" % n))
        workers.append(subprocess.Popen([scores, "work", "--db", db, "--workers", str(args.workers), "--temp", work]
                                        + pool, stdout=subprocess.DEVNULL, stderr=open(work_logs[-1], "w")))
    killed = []
    first = server.stdout.readline()
    port = int(first.strip().rstrip("/").rsplit(":", 1)[1])
    deadline = time.time() + args.max_seconds

    recordings = [distinct_game(i) for i in range(args.recordings)]
    queue = list(range(args.recordings))
    lock = threading.Lock()
    submit_ms, read_ms, accepted, statuses = [], [], [], {}
    submitting_done = threading.Event()

    def submitter():
        client = Client(port)
        while time.time() < deadline:
            with lock:
                if not queue:
                    return
                i = queue.pop()
            start = time.perf_counter()
            status, body = client.request("POST", "/api/runs?initials=L%02d" % (i % 100), recordings[i])
            elapsed = (time.perf_counter() - start) * 1000
            with lock:
                submit_ms.append(elapsed)
                statuses[status] = statuses.get(status, 0) + 1
                if status == 202:
                    accepted.append(json.loads(body)["id"])

    def reader():
        client = Client(port)
        rng = random.Random(threading.get_ident())
        while not submitting_done.is_set() and time.time() < deadline:
            start = time.perf_counter()
            if rng.random() < 0.7:
                status, _ = client.request("GET", "/api/top?limit=100")
            else:
                status, _ = client.request("GET", "/api/runs/%d" % rng.randint(1, args.recordings))
            elapsed = (time.perf_counter() - start) * 1000
            with lock:
                read_ms.append(elapsed)
            time.sleep(0.01)

    started = time.time()
    threads = [threading.Thread(target=submitter) for _ in range(args.submitters)]
    readers = [threading.Thread(target=reader) for _ in range(args.readers)]
    for t in threads + readers:
        t.start()
    for t in threads:
        t.join()
    submitting_done.set()
    submitted_at = time.time()

    final = {}
    poller = Client(port)
    while time.time() < deadline and len(final) < len(accepted):
        for run in accepted:
            if run in final:
                continue
            status, body = poller.request("GET", "/api/runs/%d" % run)
            if status == 200:
                state = json.loads(body)
                if state["state"] != "queued":
                    final[run] = state
        if args.kill_one and workers and not killed and len(final) * 3 >= len(accepted) > 0:
            workers[0].kill()
            killed.append(time.time())
        time.sleep(0.2)
    finished = time.time()
    for t in readers:
        t.join()

    # Each verdict entered once: the log names each run's verdict once, and a
    # second look finds the same verdict.
    verdict_lines = []
    for path in [log_path] + work_logs:
        with open(path) as text:
            verdict_lines += re.findall(r"run (\d+): (verified|rejected)", text.read())
    per_run = {}
    for run, _ in verdict_lines:
        per_run[int(run)] = per_run.get(int(run), 0) + 1
    changed = 0
    for run in accepted[:200]:
        status, body = poller.request("GET", "/api/runs/%d" % run)
        if status != 200 or json.loads(body)["state"] != final.get(run, {}).get("state"):
            changed += 1
    # The HTTP process's own CPU (no replays run in it with --work-processes).
    with open("/proc/%d/stat" % server.pid) as stat_file:
        fields = stat_file.read().rsplit(")", 1)[1].split()
    server_cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    # What the table takes on disk, per run.
    if db.startswith("sqlite:"):
        stored = sum(os.path.getsize(db[7:] + end) for end in ("", "-wal") if os.path.exists(db[7:] + end))
    else:
        stored = int(subprocess.run(["psql", "-Atc", "SELECT pg_database_size(current_database())", db],
                                    capture_output=True, text=True).stdout.strip() or 0)
    peak_kib = 0
    with open("/proc/%d/status" % server.pid) as status_file:
        for line in status_file:
            if line.startswith("VmHWM:"):
                peak_kib = int(line.split()[1])
    server.terminate()
    server.wait(timeout=60)
    for process in workers:
        if process.poll() is None:
            process.terminate()
            process.wait(timeout=60)

    # Bare replays of a sample, one after another: CPU time of the runner alone.
    sample = recordings[:100]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    bare_start = time.perf_counter()
    for data in sample:
        path = os.path.join(work, "bare.txt")
        with open(path, "wb") as out:
            out.write(data)
        subprocess.run([runner, "--replay", path, "--summary", "--dir", work], stdout=subprocess.DEVNULL, check=True)
    bare_wall = (time.perf_counter() - bare_start) / len(sample)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    bare_cpu = ((after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)) / len(sample)
    cpu = []
    for path in [log_path] + work_logs:
        with open(path) as text:
            cpu += [float(v) for v in re.findall(r"replay: status 0, signal 0, cpu ([0-9.]+) s", text.read())]
    verify_cpu = statistics.mean(cpu) if cpu else float("nan")

    verified = sum(1 for s in final.values() if s["state"] == "verified")
    rejected = sum(1 for s in final.values() if s["state"] == "rejected")
    span = finished - started
    report = {
        "date": time.strftime("%Y-%m-%d"),
        "database": db.split(":")[0],
        "work processes": args.work_processes,
        "one killed mid-load": bool(killed),
        "workers": args.workers * max(1, args.work_processes),
        "recordings": args.recordings,
        "submitters": args.submitters,
        "readers": args.readers,
        "submission statuses": statuses,
        "accepted": len(accepted),
        "verified": verified,
        "rejected": rejected,
        "lost (accepted, never final)": len(accepted) - len(final),
        "verdicts logged more than once": sum(1 for n in per_run.values() if n > 1),
        "verdicts that changed on a second look": changed,
        "seconds, first submission to last verdict": round(span, 1),
        "seconds, submissions alone": round(submitted_at - started, 1),
        "verified per second": round(verified / span, 1),
        "verified per second per worker": round(verified / span / (args.workers * max(1, args.work_processes)), 1),
        "submission latency ms p50/p99": [round(percentile(submit_ms, 50), 1), round(percentile(submit_ms, 99), 1)],
        "read latency ms p50/p99": [round(percentile(read_ms, 50), 1), round(percentile(read_ms, 99), 1)],
        "reads": len(read_ms),
        "bare replay cpu s / wall s": [round(bare_cpu, 4), round(bare_wall, 4)],
        "verification replay cpu s (sandbox + runner)": round(verify_cpu, 4),
        "verification / bare cpu": round(verify_cpu / bare_cpu, 2) if bare_cpu else None,
        "server peak RSS KiB": peak_kib,
        "HTTP process CPU ms per request": round(server_cpu * 1000 / max(1, len(read_ms) + len(submit_ms)), 3),
        "database bytes per run": round(stored / max(1, len(accepted))),
        "presents per recording": int(recordings[0].decode().rstrip().rsplit("\n", 1)[1].split()[0]),
    }
    print(json.dumps(report, indent=1))
    subprocess.run(["rm", "-rf", work])
    ok = len(accepted) == len(final) and not report["verdicts logged more than once"] and not changed
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
