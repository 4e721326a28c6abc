#!/usr/bin/env python3
"""Three gameservers on one PostgreSQL and one Redis behind nginx (passive
health checks), under a bounded load of fetches, score writes and event-log
batches, through four faults: SIGKILL of a server, PostgreSQL frozen by
SIGSTOP for 5 s, Redis restarted empty, SIGTERM of a server (drain).

For each fault: acknowledged writes lost (must be 0), duplicates (0), share
of requests that failed, and seconds until every answer is good again.
Bounded: about 60 s. Exit status 1 when a write was lost or duplicated.

  bench/server/scale-out-faults.py [--build build] [--json OUT]

Starts its own PostgreSQL and Redis (scripts/ci-servers.sh) in a temp folder.
"""
import argparse
import http.client
import json
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_http(port, path="/healthz", seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
            c.request("GET", path)
            if c.getresponse().status == 200:
                return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


class Server:
    def __init__(self, build, work, index, env, game):
        self.binary = os.path.join(build, "server", "gameserver")
        self.dir = os.path.join(work, "server%d" % index)
        os.makedirs(self.dir, exist_ok=True)
        self.port = free_port()
        self.env = env
        self.game = game
        self.process = None

    def start(self):
        args = [self.binary, "--listen", "127.0.0.1", "--port", str(self.port), "--data-dir", self.dir,
                "--storage", self.env["GAMESERVER_TEST_STORAGE"], "--redis", self.env["GAMESERVER_TEST_REDIS"],
                "--secret-key-file", self.env["GAMESERVER_TEST_KEY_FILE"], "--game", self.game, "--board", "1",
                "--rate-register", "0", "--rate-player", "0", "--no-access-log", "--threads", "2", "--workers", "8",
                "--drain-seconds", "3", "--pg-statement-timeout", "1500", "--pg-connect-timeout", "1",
                "--redis-timeout", "1000"]
        log = open(os.path.join(self.dir, "log"), "a")
        self.process = subprocess.Popen(args, stdout=log, stderr=log)
        if not wait_http(self.port):
            raise RuntimeError("server did not start: see " + self.dir + "/log")

    def signal(self, sig):
        self.process.send_signal(sig)

    def wait(self):
        return self.process.wait(timeout=30)


def start_nginx(work, ports):
    folder = os.path.join(work, "nginx")
    for sub in ("logs", "tmp"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    port = free_port()
    upstreams = "\n".join("    server 127.0.0.1:%d max_fails=1 fail_timeout=2s;" % p for p in ports)
    conf = """daemon off;
worker_processes 2;
pid {d}/nginx.pid;
error_log {d}/logs/error.log warn;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  client_body_temp_path {d}/tmp/body;
  proxy_temp_path {d}/tmp/proxy;
  fastcgi_temp_path {d}/tmp/fastcgi;
  uwsgi_temp_path {d}/tmp/uwsgi;
  scgi_temp_path {d}/tmp/scgi;
  upstream gameservers {{
{u}
    keepalive 16;
  }}
  server {{
    listen 127.0.0.1:{p};
    location / {{
      proxy_pass http://gameservers;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_connect_timeout 1s;
      proxy_read_timeout 5s;
      proxy_next_upstream error timeout http_502 http_503;
      proxy_next_upstream_tries 3;
    }}
  }}
}}
""".format(d=folder, u=upstreams, p=port)
    with open(os.path.join(folder, "nginx.conf"), "w") as out:
        out.write(conf)
    process = subprocess.Popen(["nginx", "-p", folder, "-c", os.path.join(folder, "nginx.conf"), "-e",
                                os.path.join(folder, "logs", "error.log")])
    deadline = time.time() + 10
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return process, port
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nginx did not start")


def postgres_pids(env):
    url = env["GAMESERVER_TEST_STORAGE"]
    data = subprocess.run(["psql", url, "-Atc", "SHOW data_directory"], capture_output=True, text=True).stdout.strip()
    if not data:
        # The folder ci-servers.sh made.
        data = os.path.join(env["_DIR"], "pg", "data")
    with open(os.path.join(data, "postmaster.pid")) as f:
        master = int(f.readline())
    pids = [master]
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                text = f.read()
            if int(text[text.rfind(")") + 2:].split()[1]) == master:
                pids.append(int(name))
        except OSError:
            pass
    return pids


class Load:
    """Bounded load through nginx; every answer is kept with its time."""

    def __init__(self, port, game, players):
        self.port = port
        self.game = game
        self.players = players
        self.results = []  # (time, ok)
        self.acked_scores = {}  # player id -> best acknowledged score
        self.acked_events = set()  # (player id, eventAt)
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.counter = 0

    def request(self, connection, method, path, body, secret):
        headers = {"pn": self.game, "p": "1", "Content-Type": "application/json"}
        if secret:
            headers["Authorization"] = "Bearer " + secret
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        data = response.read()
        return response.status, data

    def worker(self, seed):
        rng = random.Random(seed)
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=6)
        while not self.stop.is_set():
            player = rng.choice(self.players)
            kind = rng.random()
            with self.lock:
                self.counter += 1
                n = self.counter
            ok = False
            try:
                if kind < 0.4:
                    status, _ = self.request(connection, "GET", "/v3/games/leaderboards/1/scopes/lifetime?limit=10"
                                             "&aboveCount=3&playerId=%d" % player["playerId"], None,
                                             player["secret"])
                    ok = status == 200
                elif kind < 0.7:
                    body = json.dumps({"score": n, "playerId": player["playerId"]})
                    status, _ = self.request(connection, "POST", "/v3/games/leaderboards/1/add", body,
                                             player["secret"])
                    ok = status == 200
                    if ok:
                        with self.lock:
                            pid = player["playerId"]
                            self.acked_scores[pid] = max(self.acked_scores.get(pid, 0), n)
                else:
                    events = [{"userId": player["playerId"], "sessionId": 1, "appVersion": "1",
                               "eventAt": n * 10 + i, "data": {"level": 1, "result": "WIN"}} for i in range(5)]
                    status, _ = self.request(connection, "POST", "/v4/eventlog/level", json.dumps({"events": events}),
                                             player["secret"])
                    ok = status == 200
                    if ok:
                        with self.lock:
                            for e in events:
                                self.acked_events.add((player["playerId"], e["eventAt"]))
            except (OSError, http.client.HTTPException):
                connection.close()
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=6)
            with self.lock:
                self.results.append((time.time(), ok))
            time.sleep(0.01)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--json", default="")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="gameserver-scaleout.")
    ci = os.path.join(ROOT, "scripts", "ci-servers.sh")
    subprocess.run([ci, "start", work], check=True, stdout=subprocess.DEVNULL)
    env = dict(line.strip().split("=", 1) for line in open(os.path.join(work, "env")) if "=" in line)
    env["_DIR"] = work
    game = "bench.scaleout.%d" % os.getpid()
    servers, nginx, frozen = [], None, []
    try:
        servers = [Server(args.build, work, i, env, game) for i in range(3)]
        for server in servers:
            server.start()
        nginx, port = start_nginx(work, [s.port for s in servers])
        players = []
        for _ in range(20):
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            c.request("POST", "/v3/games/players", body='{"name": null}', headers={"pn": game})
            players.append(json.loads(c.getresponse().read()))
        load = Load(port, game, players)
        threads = [threading.Thread(target=load.worker, args=(i,)) for i in range(6)]
        begin = time.time()
        for t in threads:
            t.start()

        def at(second):
            time.sleep(max(0.0, begin + second - time.time()))

        faults = []
        at(4)
        faults.append(("SIGKILL one server", time.time()))
        servers[0].signal(signal.SIGKILL)
        servers[0].wait()
        at(8)
        servers[0].start()
        at(14)
        faults.append(("PostgreSQL stopped 5 s", time.time()))
        frozen = postgres_pids(env)
        for pid in frozen:
            os.kill(pid, signal.SIGSTOP)
        # /healthz straight to a server while the database is frozen: never waits for it.
        health_ms = []
        while time.time() < begin + 18.5:
            started = time.time()
            ok = wait_http(servers[2].port, "/healthz", seconds=1)
            health_ms.append((time.time() - started) * 1000 if ok else float("inf"))
            time.sleep(0.05)
        at(19)
        for pid in frozen:
            os.kill(pid, signal.SIGCONT)
        frozen = []
        at(26)
        faults.append(("Redis restarted empty", time.time()))
        redis_port = env["GAMESERVER_TEST_REDIS"].rsplit(":", 1)[1]
        with open(os.path.join(work, "redis", "redis.pid")) as f:
            os.kill(int(f.read()), signal.SIGKILL)
        time.sleep(0.2)
        redis = subprocess.Popen(["redis-server", "--bind", "127.0.0.1", "--port", redis_port, "--save", "",
                                  "--appendonly", "no", "--dir", os.path.join(work, "redis")],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(work, "redis", "redis.pid"), "w") as f:
            f.write(str(redis.pid))
        time.sleep(0.5)
        subprocess.run([os.path.join(args.build, "server", "gameserver-admin"), "--storage",
                        env["GAMESERVER_TEST_STORAGE"], "rebuild-index", "--redis", env["GAMESERVER_TEST_REDIS"],
                        "--secret-key-file", env["GAMESERVER_TEST_KEY_FILE"]], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        at(36)
        faults.append(("SIGTERM one server (drain)", time.time()))
        servers[1].signal(signal.SIGTERM)
        drained = servers[1].wait()
        at(44)
        servers[1].start()
        at(50)
        load.stop.set()
        for t in threads:
            t.join()
        end = time.time()

        # Acknowledged writes against what the database holds.
        export = subprocess.run([os.path.join(args.build, "server", "gameserver-admin"), "--storage",
                                 env["GAMESERVER_TEST_STORAGE"], "export-events", "--game", game],
                                capture_output=True, text=True, check=True).stdout
        stored = [json.loads(line) for line in export.splitlines() if line.strip()]
        keys = [(r["playerId"], r["record"]["eventAt"]) for r in stored]
        duplicates = len(keys) - len(set(keys))
        lost_events = len(load.acked_events - set(keys))
        lost_scores = 0
        for player in players:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            c.request("GET", "/v3/games/leaderboards/1/scopes/lifetime?limit=1&aboveCount=0&playerId=%d"
                      % player["playerId"], headers={"pn": game, "Authorization": "Bearer " + player["secret"]})
            items = json.loads(c.getresponse().read()).get("items", [])
            mine = [i for i in items if i["playerId"] == player["playerId"]]
            best = mine[0]["score"] if mine else 0
            if best < load.acked_scores.get(player["playerId"], 0):
                lost_scores += 1

        rows = []
        edges = [t for _, t in faults] + [end]
        for i, (name, start) in enumerate(faults):
            window = [(t, ok) for t, ok in load.results if start <= t < edges[i + 1]]
            failed = [t for t, ok in window if not ok]
            rows.append({"fault": name, "requests": len(window),
                         "failed_share": round(len(failed) / max(1, len(window)), 4),
                         "recovery_seconds": round(max(failed) - start, 2) if failed else 0.0})
        summary = {"requests": len(load.results), "duration_seconds": round(end - begin, 1),
                   "acknowledged_records": len(load.acked_events), "lost_records": lost_events,
                   "lost_scores": lost_scores, "duplicate_records": duplicates,
                   "drain_exit_status": drained, "faults": rows,
                   "healthz_ms_while_frozen": {"samples": len(health_ms),
                                               "median": round(sorted(health_ms)[len(health_ms) // 2], 2),
                                               "max": round(max(health_ms), 2)}}
        print("| fault | requests | failed share | seconds to recover |")
        print("|---|---|---|---|")
        for row in rows:
            print("| %s | %d | %.2f%% | %.2f |" % (row["fault"], row["requests"], 100 * row["failed_share"],
                                                  row["recovery_seconds"]))
        print("acknowledged records %d, lost %d, duplicates %d; players whose best acknowledged score is lost: %d; "
              "drained server exit status %d" % (len(load.acked_events), lost_events, duplicates, lost_scores,
                                                 drained))
        print("/healthz while PostgreSQL is frozen: %d samples, median %.2f ms, max %.2f ms"
              % (len(health_ms), sorted(health_ms)[len(health_ms) // 2], max(health_ms)))
        if args.json:
            with open(args.json, "w") as out:
                json.dump(summary, out, indent=2)
        return 1 if lost_events or lost_scores or duplicates or drained != 0 else 0
    finally:
        for pid in frozen:
            os.kill(pid, signal.SIGCONT)
        for server in servers:
            if server.process and server.process.poll() is None:
                server.process.kill()
                server.process.wait()
        if nginx:
            nginx.send_signal(signal.SIGQUIT)
            nginx.wait()
        subprocess.run([ci, "stop", work], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main())
