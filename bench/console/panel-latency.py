#!/usr/bin/env python3
"""Latency of the console's panel routes on a seeded game.

  panel-latency.py --base http://127.0.0.1:PORT --db sqlite:PATH|postgresql://... --game PKG
                   --name OPERATOR --password PASSWORD [--requests N] [--seed S]

Logs in (POST /admin/api/login), then asks every panel route N times with
varying parameters drawn from the seeded data, one keep-alive connection,
and prints p50/p95/max per route. A route answering 404 (or nothing) is
"missing": the panel is not built into this server. Exit status 1 only when
the harness itself fails (no log-in, no game).
"""
import argparse
import datetime
import http.client
import json
import random
import sqlite3
import subprocess
import sys
import time
import urllib.parse

CHAPTERS = ["levels", "levelschaptercheating", "levelschapterhuman", "levelschaptercircle", "levelschapteraround"]


def rows(db, sql, params=()):
    """Rows of a read on the seeded database (sqlite3 module, or psql for PostgreSQL)."""
    if db.startswith("sqlite:"):
        with sqlite3.connect(f"file:{db[len('sqlite:'):]}?mode=ro", uri=True) as connection:
            return connection.execute(sql, params).fetchall()
    # Only numbers and texts of our own reach the SQL text here.
    for value in params:
        text = str(value).replace("'", "''")
        sql = sql.replace("?", f"'{text}'" if isinstance(value, str) else text, 1)
    out = subprocess.run(["psql", db, "-At", "-F", "\t", "-c", sql], check=True, capture_output=True, text=True)
    return [tuple(line.split("\t")) for line in out.stdout.splitlines() if line]


def day(seconds):
    return datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc).strftime("%Y-%m-%d")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    parser.add_argument("--db", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--requests", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    found = rows(args.db, "SELECT id FROM games WHERE package_id = ?", (args.game,))
    if not found:
        print(f"no game {args.game} in the database", file=sys.stderr)
        return 1
    game = int(found[0][0])
    players = rows(args.db, "SELECT id, name, device_id FROM players WHERE game_id = ? ORDER BY random() LIMIT 400",
                   (game,))
    accounts = [r[0] for r in rows(args.db, "SELECT account_id FROM bindings WHERE game_id = ? LIMIT 100", (game,))]
    class_column = "class_key" if args.db.startswith("sqlite:") else "class"
    lists = rows(args.db, f"SELECT DISTINCT board, bucket, {class_column} FROM scores WHERE game_id = ?", (game,))
    first, last = rows(args.db, "SELECT min(created_at), max(created_at) FROM players WHERE game_id = ?", (game,))[0]
    if not players or first is None:
        print("the game has no players: seed it first", file=sys.stderr)
        return 1
    first, last = int(first), int(last)

    url = urllib.parse.urlparse(args.base)
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=30)

    def ask(method, path, body=None, headers=None):
        sent = dict(headers or {})
        if body is not None:
            body = json.dumps(body)
            sent["Content-Type"] = "application/json"
        started = time.perf_counter()
        connection.request(method, path, body=body, headers=sent)
        reply = connection.getresponse()
        data = reply.read()
        return reply, data, (time.perf_counter() - started) * 1000.0

    reply, data, _ = ask("POST", "/admin/api/login", {"name": args.name, "password": args.password})
    if reply.status != 200:
        print(f"log-in refused: {reply.status} {data[:200]!r}", file=sys.stderr)
        return 1
    cookie = ""
    for header, value in reply.getheaders():
        if header.lower() == "set-cookie" and value.startswith("console_session="):
            cookie = value.split(";", 1)[0]
    headers = {"Cookie": cookie, "X-CSRF-Token": json.loads(data).get("csrf", "")}

    def day_range():
        span = rng.choice([1, 7, 14, 30, 60])
        end = rng.randint(first, last + 86400)
        return {"from": day(end - (span - 1) * 86400), "to": day(end)}

    def any_player():
        return rng.choice(players)

    def search_text():
        pid, name, device = any_player()
        choice = rng.random()
        if choice < 0.3:
            return str(pid)
        if choice < 0.6:
            return name[: rng.randint(3, len(name))]
        if choice < 0.85 or not accounts:
            return device
        return rng.choice(accounts)

    def leaderboard():
        board, bucket, clazz = rng.choice(lists) if lists else (1, "lifetime", None)
        query = {"board": board, "bucket": bucket, "player": any_player()[0], "limit": 20}
        if clazz not in (None, "", -(1 << 40), str(-(1 << 40))):
            query["class"] = clazz
        return query

    routes = [
        ("overview", lambda: day_range()),
        ("funnel", lambda: {"chapter": rng.choice(CHAPTERS), "stopDays": rng.choice([3, 7, 14])}),
        ("ads", lambda: day_range()),
        ("players", lambda: {"q": search_text(), "limit": 50}),
        ("player", lambda: {"id": any_player()[0]}),
        ("leaderboards", lambda: {}),
        ("leaderboard", leaderboard),
    ]
    print(f"{'route':<14}{'requests':>9}{'p50 ms':>10}{'p95 ms':>10}{'max ms':>10}  status")
    for name, make in routes:
        def path():
            query = {"game": game, **make()}
            return f"/admin/api/{name}?" + urllib.parse.urlencode(query)

        reply, data, _ = ask("GET", path(), headers=headers)
        if reply.status == 404 or not data.strip():
            print(f"{name:<14}{0:>9}{'-':>10}{'-':>10}{'-':>10}  missing")
            continue
        for _ in range(5):  # warm caches and the connection alike for every route
            ask("GET", path(), headers=headers)
        times, statuses = [], {}
        for _ in range(args.requests):
            reply, data, ms = ask("GET", path(), headers=headers)
            statuses[reply.status] = statuses.get(reply.status, 0) + 1
            times.append(ms)
        status = " ".join(f"{code}x{count}" for code, count in sorted(statuses.items()))
        print(f"{name:<14}{len(times):>9}{percentile(times, 0.5):>10.1f}{percentile(times, 0.95):>10.1f}"
              f"{max(times):>10.1f}  {status}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
