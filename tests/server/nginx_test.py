#!/usr/bin/env python3
"""The score server behind a real nginx on loopback, configured by
data/nginx-zenthopulas.conf as shipped (only its ports and folders changed):
ten clients on 127.0.0.2 to 127.0.0.11 each get their own allowance, one
that goes past its own is refused, the server's log names the real client
addresses, and the table's answers are taken from nginx's cache.

  python3 tests/server/nginx_test.py BUILD_DIR     (exit 77: no nginx here)
"""
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import scores_load  # noqa: E402  the load tool's distinct games

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(what, check, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise SystemExit("FAIL: " + what)


def request(port, method, path, source, body=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
    try:
        conn.request(method, path, body=body, headers={"Content-Type": "text/plain"} if body else {})
        response = conn.getresponse()
        return response.status, response.read(), dict(response.getheaders())
    finally:
        conn.close()


def main():
    if not os.path.exists(NGINX):
        print("nginx test skipped: no nginx")
        return 77
    build = sys.argv[1]
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    scores_load.FIXED = 0 if re.search(r"ZO_FIXED_SCALE_DISPLAY:BOOL=(OFF|0|FALSE)", cache) else 1
    work = tempfile.mkdtemp(prefix="zo-nginx-")
    os.chmod(work, 0o755)
    processes = []
    try:
        log_path = os.path.join(work, "server.log")
        server = subprocess.Popen(
            [os.path.join(build, "zenthopulas-scores"), "serve", "--listen", "127.0.0.1:0",
             "--db", "sqlite:" + os.path.join(work, "scores.sqlite"), "--workers", "1", "--temp", work,
             "--trusted-proxy", "127.0.0.1/32", "--submit-rate", "6", "--read-rate", "600"],
            stdout=subprocess.PIPE, stderr=open(log_path, "w"), text=True)
        processes.append(server)
        first = server.stdout.readline()
        if not first.startswith("listening on"):
            raise SystemExit("FAIL: the server did not start: " + open(log_path).read())
        server_port = int(first.strip().rstrip("/").rsplit(":", 1)[1])

        # The shipped example with this test's ports and folders.
        port = free_port()
        example = open(os.path.join(ROOT, "data/nginx-zenthopulas.conf")).read()
        for old, new in [("server 127.0.0.1:8088;", "server 127.0.0.1:%d;" % server_port),
                         ("listen 80;", "listen 127.0.0.1:%d;" % port), ("listen [::]:80;", ""),
                         ("/var/cache/nginx/zenthopulas", os.path.join(work, "cache"))]:
            if old not in example:
                raise SystemExit("FAIL: the example no longer holds " + old)
            example = example.replace(old, new)
        with open(os.path.join(work, "site.conf"), "w") as out:
            out.write(example)
        with open(os.path.join(work, "nginx.conf"), "w") as out:
            out.write("%s\npid %s/nginx.pid;\nerror_log %s/error.log;\nevents {}\nhttp {\n"
                      "  access_log %s/access.log;\n  client_body_temp_path %s/body;\n"
                      "  proxy_temp_path %s/proxy;\n  fastcgi_temp_path %s/fastcgi;\n  uwsgi_temp_path %s/uwsgi;\n"
                      "  scgi_temp_path %s/scgi;\n  include %s/site.conf;\n}\n"
                      % ("user root;" if os.geteuid() == 0 else "", work, work, work, work, work, work, work,
                         work, work))
        nginx = subprocess.Popen([NGINX, "-p", work, "-c", os.path.join(work, "nginx.conf"), "-g", "daemon off;"],
                                 stderr=open(os.path.join(work, "nginx.err"), "w"))
        processes.append(nginx)

        def listening():
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return True
            except OSError:
                return nginx.poll() is not None

        wait_until("nginx did not start", listening)
        if nginx.poll() is not None:
            raise SystemExit("FAIL: nginx did not start: " + open(os.path.join(work, "nginx.err")).read())

        # Ten clients, each within its own allowance: 3 submissions of 6, 40 reads.
        statuses = {}
        seed = 0
        for n in range(2, 12):
            source = "127.0.0.%d" % n
            for _ in range(3):
                seed += 1
                status, _, _ = request(port, "POST", "/api/runs?initials=N%02d" % n, source,
                                       scores_load.distinct_game(seed))
                statuses[status] = statuses.get(status, 0) + 1
            for _ in range(40):
                status, _, _ = request(port, "GET", "/api/runs/1", source)
                statuses[status] = statuses.get(status, 0) + 1
        print("statuses of the ten clients:", statuses)
        if statuses.get(429) or set(statuses) - {200, 202}:
            raise SystemExit("FAIL: the ten clients were not each given their own allowance: %s" % statuses)

        # A client past its own allowance is refused all the same.
        over = [request(port, "POST", "/api/runs?initials=OVR", "127.0.0.12",
                        scores_load.distinct_game(1000 + i))[0] for i in range(8)]
        if 429 not in over:
            raise SystemExit("FAIL: a client past its allowance was not refused: %s" % over)

        log = open(log_path).read()
        missing = [n for n in range(2, 13) if not re.search(r"\b127\.0\.0\.%d\b" % n, log)]
        if missing:
            raise SystemExit("FAIL: the server's log does not name 127.0.0.%s" % missing)

        # The table's answers come from nginx's cache.
        first_status = request(port, "GET", "/api/top", "127.0.0.2")[2].get("X-Cache-Status")
        second_status = request(port, "GET", "/api/top", "127.0.0.2")[2].get("X-Cache-Status")
        if second_status != "HIT":
            raise SystemExit("FAIL: /api/top not cached by nginx: %s then %s" % (first_status, second_status))
        print("nginx test passed")
        return 0
    finally:
        for process in processes:
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
