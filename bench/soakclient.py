#!/usr/bin/env python3
"""Client side of the soak and fault runs (bench/soak.sh): every check that
needs exact control over connections. Loopback only; every loop is bounded.

  handlers PORT COUNT             COUNT keep-alive clients at once are all
                                  served, and one more gets the 503 reply
  slow PORT COUNT SECONDS TIMEOUT COUNT clients trickle a body a byte a
                                  second for SECONDS; meanwhile another
                                  client gets the 503 reply at once; after
                                  they stop, service returns within TIMEOUT ms
  judging PORT DB SECONDS         a judging process updates results while
                                  readers load pages and users submit; no page
                                  fails and no submission is lost

Each command prints what it measured and exits non-zero when a check fails.
"""

import os
import random
import re
import socket
import sqlite3
import sys
import threading
import time
import urllib.parse

REPLY_503 = (b"HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\n"
             b"Too many connections\r\n")
HOST = "127.0.0.1"


class Failure(Exception):
    pass


def read_response(sock, deadline):
    """Reads one HTTP/1.1 response with a Content-Length or a closed end."""
    data = b""
    while b"\r\n\r\n" not in data:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    match = re.search(rb"(?im)^content-length:\s*(\d+)", head)
    if match:
        wanted = int(match.group(1))
        while len(body) < wanted:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
    return head + b"\r\n\r\n" + body


def status_of(response):
    first = response.split(b"\r\n", 1)[0].split(b" ")
    return int(first[1]) if len(first) > 1 and first[1].isdigit() else 0


def get(port, path, cookie=None, timeout=30):
    with socket.create_connection((HOST, port), timeout) as sock:
        extra = "Cookie: %s\r\n" % cookie if cookie else ""
        sock.sendall(("GET %s HTTP/1.1\r\nHost: bench\r\n%sConnection: close\r\n\r\n"
                      % (path, extra)).encode())
        return read_response(sock, time.monotonic() + timeout)


def post(port, path, fields, cookie=None, timeout=30):
    body = urllib.parse.urlencode(fields).encode()
    extra = "Cookie: %s\r\n" % cookie if cookie else ""
    with socket.create_connection((HOST, port), timeout) as sock:
        sock.sendall(("POST %s HTTP/1.1\r\nHost: bench\r\n%sContent-Type: "
                      "application/x-www-form-urlencoded\r\nContent-Length: %d\r\n"
                      "Connection: close\r\n\r\n" % (path, extra, len(body))).encode() + body)
        return read_response(sock, time.monotonic() + timeout)


def hold_clients(port, count, deadline):
    """Opens COUNT keep-alive connections, each with one answered request."""
    socks, statuses = [], []
    for _ in range(count):
        sock = socket.create_connection((HOST, port), 10)
        sock.sendall(b"GET /small.css HTTP/1.1\r\nHost: bench\r\n\r\n")
        socks.append(sock)
    for sock in socks:
        try:
            statuses.append(status_of(read_response(sock, deadline)))
        except OSError:
            statuses.append(0)
    return socks, statuses


def check_handlers(port, count, limit=10.0):
    """All COUNT handlers serve at once (retried until LIMIT s pass), one more gets 503."""
    start = time.monotonic()
    while True:
        socks, statuses = hold_clients(port, count, time.monotonic() + 10)
        try:
            if all(s == 200 for s in statuses):
                extra = get(port, "/small.css", timeout=10)
                if extra != REPLY_503:
                    raise Failure("client %d did not get the 503 reply: %r" % (count + 1, extra[:80]))
                print("handlers: %d clients served at once %.1f s after the load; client %d got 503"
                      % (count, time.monotonic() - start, count + 1))
                return
        finally:
            for sock in socks:
                sock.close()
        if time.monotonic() - start > limit:
            busy = sum(1 for s in statuses if s != 200)
            raise Failure("%d of %d handlers still not free after %.0f s" % (busy, count, limit))
        time.sleep(0.5)


def slow_clients(port, count, seconds, timeout_ms):
    body_size = 10000
    socks = []
    for _ in range(count):
        sock = socket.create_connection((HOST, port), 10)
        sock.sendall(b"POST /check HTTP/1.1\r\nHost: bench\r\nContent-Type: "
                     b"application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n" % body_size)
        socks.append(sock)
    try:
        time.sleep(0.5)  # let the listener hand every slow client a handler
        worst_503 = 0.0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for sock in socks:
                sock.sendall(b"x")
            began = time.monotonic()
            reply = get(port, "/small.css", timeout=10)
            took = time.monotonic() - began
            if reply != REPLY_503:
                raise Failure("while %d slow clients hold every handler, a client got %r"
                              % (count, reply[:80]))
            worst_503 = max(worst_503, took)
            time.sleep(max(0.0, 1.0 - took))
        stopped = time.monotonic()
        print("slow: %d clients sent a byte a second for %d s; other clients got 503 "
              "within %.0f ms at worst" % (count, seconds, worst_503 * 1000))
        # The slow clients fall silent but keep their connections open.
        recovered = None
        while time.monotonic() - stopped < timeout_ms / 1000 + 5:
            reply = get(port, "/small.css", timeout=10)
            if status_of(reply) == 200:
                recovered = time.monotonic() - stopped
                break
            time.sleep(0.1)
        if recovered is None or recovered > timeout_ms / 1000 + 1.0:
            raise Failure("service did not return within readTimeout %d ms (%s)"
                          % (timeout_ms, "never" if recovered is None else "%.1f s" % recovered))
        print("slow: service returned %.1f s after the slow clients stopped (readTimeout %.1f s)"
              % (recovered, timeout_ms / 1000))
    finally:
        for sock in socks:
            sock.close()
    check_handlers(port, count)


def login(port, user, password):
    reply = post(port, "/check", {"username": user, "password": password})
    match = re.search(rb"(?im)^set-cookie:\s*([^=;\s]+=[^;\r\n]*)", reply)
    if status_of(reply) != 303 or not match:
        raise Failure("login of %s failed: %r" % (user, reply[:120]))
    return match.group(1).decode()


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def judging(port, database, seconds):
    stop = threading.Event()
    errors = []
    counts = {"pages": 0, "updates": 0, "submitted": 0, "refused": 0}
    page_ms, write_ms = [], []
    written = {}  # submission -> the verdict the judge committed last
    lock = threading.Lock()
    marker = "soak-%d" % random.randrange(1 << 30)

    def judge():
        con = sqlite3.connect(database, timeout=30)
        rng = random.Random(1)
        try:
            while not stop.is_set():
                began = time.monotonic()
                with con:  # one write transaction per judged submission
                    row = con.execute("select id from solution where result = 0 order by id limit 1").fetchone()
                    sid = row[0] if row else rng.randint(1, 20000)
                    result = rng.choice([4, 6, 7, 10])
                    verdict = (result, 100 if result == 4 else rng.randrange(0, 100, 10),
                               rng.randint(1, 999), rng.randint(1, 64) << 20)
                    con.execute("update solution set result=?, score=?, time=?, memory=? where id=?",
                                verdict + (sid,))
                with lock:
                    counts["updates"] += 1
                    written[sid] = verdict
                    write_ms.append((time.monotonic() - began) * 1000)
                time.sleep(0.002)
        except sqlite3.Error as error:
            with lock:
                errors.append("judge: %s" % error)
        finally:
            con.close()

    def reader(paths):
        rng = random.Random()
        while not stop.is_set():
            path = rng.choice(paths)
            began = time.monotonic()
            try:
                code = status_of(get(port, path))
            except OSError as error:
                code = str(error)
            with lock:
                counts["pages"] += 1
                page_ms.append((time.monotonic() - began) * 1000)
                if code != 200:
                    errors.append("%s: %s" % (path, code))

    def submitter(user):
        try:
            cookie = login(port, user, "bench")
        except (OSError, Failure) as error:
            with lock:
                errors.append("/check: %s" % error)
            return
        while not stop.is_set():
            program = "// %s %s %d\nint main() { return 0; }\n" % (marker, user, time.time_ns())
            try:
                reply = post(port, "/submit", {"program": program, "probid": "1001", "lang": "1"},
                             cookie)
            except OSError as error:
                with lock:
                    errors.append("/submit: %s" % error)
                continue
            text = reply.decode("utf-8", "replace")
            with lock:
                if status_of(reply) != 200:
                    errors.append("/submit: %d" % status_of(reply))
                elif "提交成功" in text and "{if IsProb}" not in text:
                    counts["submitted"] += 1
                else:
                    counts["refused"] += 1  # too soon after the previous one
            time.sleep(1.1)

    paths = ["/status", "/status?id=user007", "/standing", "/problemset", "/problem?id=1002",
             "/status?page=3&res=4"]
    users = ["user%03d" % i for i in range(101, 109)]
    threads = [threading.Thread(target=judge)]
    threads += [threading.Thread(target=reader, args=(paths,)) for _ in range(8)]
    threads += [threading.Thread(target=submitter, args=(u,)) for u in users]
    for t in threads:
        t.start()
    time.sleep(seconds)
    stop.set()
    for t in threads:
        t.join(60)
    con = sqlite3.connect(database, timeout=30)
    try:
        stored = con.execute("select count(*) from solution where code like ?",
                             ("%% %s %%" % marker,)).fetchone()[0]
        lost = [sid for sid, verdict in written.items()
                if con.execute("select result, score, time, memory from solution where id=?",
                               (sid,)).fetchone() != verdict]
    finally:
        con.close()
    wal = database + "-wal"
    wal_kib = os.path.getsize(wal) // 1024 if os.path.exists(wal) else 0
    print("judging: %d result updates, %d pages read, %d submissions accepted, %d refused as "
          "too frequent, %d stored, %d failed pages, %d verdicts lost"
          % (counts["updates"], counts["pages"], counts["submitted"], counts["refused"], stored,
             len(errors), len(lost)))
    print("judging: page p50 %.1f ms, p99 %.1f ms; judge write p50 %.1f ms, p99 %.1f ms, "
          "slowest %.0f ms; write-ahead log at the end %d KiB"
          % (percentile(page_ms, 50), percentile(page_ms, 99), percentile(write_ms, 50),
             percentile(write_ms, 99), max(write_ms, default=0), wal_kib))
    if errors:
        raise Failure("failed pages: %s" % ", ".join(errors[:10]))
    if lost:
        raise Failure("%d verdicts of the judge are not in the database (%s)"
                      % (len(lost), ", ".join(map(str, lost[:10]))))
    if stored != counts["submitted"]:
        raise Failure("%d submissions were accepted but %d stored" % (counts["submitted"], stored))
    if counts["submitted"] == 0 or counts["updates"] == 0:
        raise Failure("nothing was submitted or judged")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        if command == "handlers":
            check_handlers(int(args[0]), int(args[1]))
        elif command == "slow":
            slow_clients(int(args[0]), int(args[1]), int(args[2]), int(args[3]))
        elif command == "judging":
            judging(int(args[0]), args[1], int(args[2]))
        else:
            raise SystemExit(__doc__)
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
