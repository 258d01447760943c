#!/usr/bin/env python3
"""Creates a judgeweb folder that looks like a large contest, for benchmarks.

  judge.db                    500 users, 12 match problems (and a few more),
                              20,000 submissions spread over results,
                              scores, times and languages
  config/Plumex/OrvakOJ.conf  judge settings (start judgeweb with
                              XDG_CONFIG_HOME=<folder>/config)
  etc/config.ini              judgeweb configuration: listener on the given
                              loopback address and port, the shipped
                              templates, the bench document root
  docroot/                    the shipped static files plus small.css (a few
                              KB, kept in the file cache) and big.bin (1 MiB,
                              streamed from disk)

The database is created by `judgectl init` (the tables, write-ahead logging
and the indexes the pages need, as an organiser gets them); the rows are
random but seeded, so every run builds the same contest. An existing
judge.db is kept unless --fresh is given; config.ini is always rewritten.
"""

import argparse
import hashlib
import os
import random
import shutil
import sqlite3
import subprocess
import tempfile
from datetime import datetime, timedelta


ADMIN = "admin"
PASSWORD = "bench"
USERS = 500
MATCH_PROBLEMS = 12
OTHER_PROBLEMS = 8
SUBMISSIONS = 20000
CONTEST_HOURS = 5
FIRST_PROBLEM = 1001

# Result codes with their weight among judged submissions: accepted,
# presentation error, wrong answer, time limit, memory limit, runtime error,
# compile error. A few submissions are still waiting (0) or being judged (1).
RESULTS = [(4, 34), (5, 3), (6, 30), (7, 12), (8, 3), (10, 8), (11, 8), (0, 1), (1, 1)]

CODE = """#include <bits/stdc++.h>
using namespace std;
// submission %d of %s for problem %d
int main() {
    long long n, s = 0;
    cin >> n;
    for (long long i = 0; i < n; ++i) { long long x; cin >> x; s += x * %d; }
    cout << s << endl;
    return 0;
}
"""


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def problem_row(pid, rng):
    statement = "<p>" + " ".join("第%d题的描述文字" % pid for _ in range(40)) + "</p>"
    return (pid, "题目 %d" % pid, statement, "输入说明 %d" % pid, "输出说明 %d" % pid,
            "1 2\n", "3\n", "提示 %d" % pid, 256, 1000, 0, 0, b"")


def create_schema(path, judgectl):
    """The empty judge database, made by judgectl with a settings store of
    its own (the generator writes the real one afterwards)."""
    with tempfile.TemporaryDirectory() as store:
        subprocess.run([judgectl, "init", path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, XDG_CONFIG_HOME=store))


def build_database(path, seed, judgectl):
    rng = random.Random(seed)
    create_schema(path, judgectl)
    con = sqlite3.connect(path)
    try:
        users = ["user%03d" % i for i in range(1, USERS + 1)]
        con.execute("insert into users (user, pass, ip) values (?,?,?)",
                    (ADMIN, md5_hex(PASSWORD), "127.0.0.1"))
        con.executemany("insert into users (user, pass, ip) values (?,?,?)",
                        [(u, md5_hex(PASSWORD), "127.0.0.%d" % (i % 250 + 1))
                         for i, u in enumerate(users)])
        match = list(range(FIRST_PROBLEM, FIRST_PROBLEM + MATCH_PROBLEMS))
        others = list(range(FIRST_PROBLEM + MATCH_PROBLEMS,
                            FIRST_PROBLEM + MATCH_PROBLEMS + OTHER_PROBLEMS))
        con.executemany("insert into problem values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        [problem_row(pid, rng) for pid in match + others])
        codes, weights = zip(*RESULTS)
        start = datetime.now() - timedelta(hours=CONTEST_HOURS)
        # Stronger users solve more: a per-user skill shifts the result mix.
        skill = {u: rng.random() for u in users}
        times = sorted(rng.uniform(0, CONTEST_HOURS * 3600) for _ in range(SUBMISSIONS))
        rows = []
        for n, offset in enumerate(times, 1):
            user = rng.choice(users)
            pid = rng.choice(match) if rng.random() < 0.95 else rng.choice(others)
            result = rng.choices(codes, weights)[0]
            if result in (5, 6) and rng.random() < skill[user] * 0.5:
                result = 4
            score = 100 if result == 4 else (rng.randrange(0, 100, 10) if result in (5, 6, 7, 8) else 0)
            ms = 0 if result in (0, 1, 11) else rng.randint(1, 2000)
            memory = 0 if result in (0, 1, 11) else rng.randint(1, 256) * 1048576
            when = (start + timedelta(seconds=offset)).strftime("%Y-%m-%d %H:%M:%S")
            rows.append((CODE % (n, user, pid, n), user, pid, rng.randrange(3), result,
                         "127.0.0.1", when, score, ms, memory))
        con.executemany("insert into solution (code, uid, pid, lang, result, ip, submitime,"
                        " score, time, memory) values (?,?,?,?,?,?,?,?,?,?)", rows)
        con.execute("update problem set submitted = (select count(*) from solution s"
                    " where s.pid = problem.id), accepted = (select count(*) from solution s"
                    " where s.pid = problem.id and s.result = 4)")
        con.execute("insert into match (orderid) values (?)", (",".join(map(str, match)),))
        con.commit()
    finally:
        con.close()


def ini_value(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_settings(path, database, match_mode, interval):
    compilers = [("C (gcc)", "/usr/bin/gcc", "c"), ("C++ (g++)", "/usr/bin/g++", "cpp"),
                 ("Python 3", "/usr/bin/python3", "py")]
    lines = ["[%General]", "admin=" + ADMIN, "database=" + ini_value(database),
             "match_mode=%d" % match_mode, "interval_second=%d" % interval, "max_judging_threads=1", "",
             "[Compiler]", "size=%d" % len(compilers),
             "valid=" + ", ".join(str(i) for i in range(len(compilers)))]
    for i, (name, location, extension) in enumerate(compilers):
        lines += ["%d\\name=%s" % (i, ini_value(name)), "%d\\location=%s" % (i, ini_value(location)),
                  "%d\\sourceExtension=%s" % (i, extension), "%d\\arguments=\"%%2\"" % i,
                  "%d\\type=0" % i]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_config(path, host, port, templates, docroot, max_threads, read_timeout, spacing,
                 pages_at_once):
    text = f"""; judgeweb configuration for benchmarks; rewritten by every run.
[listener]
host={host}
port={port}
minThreads=4
maxThreads={max_threads}
cleanupInterval=1000
readTimeout={read_timeout}
maxRequestSize=16000
maxMultiPartSize=1000000

[sessions]
expirationTime=3600000
cookieName=sessionid
cookiePath=/

[files]
path={docroot}
encoding=UTF-8
maxAge=60000
maxCachedFileSize=65536
cacheSize=1000000
cacheTime=60000

[templates]
path={templates}
suffix=.tpl
encoding=UTF-8
cacheTime=60000

[database]
acquisitionSpacing={spacing}
{pages_at_once}
[logging]
fileName=../judgeweb.log
minLevel=WARNING
bufferSize=100
maxSize=1000000
maxBackups=2
"""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_docroot(folder, shipped):
    docroot = os.path.join(folder, "docroot")
    os.makedirs(docroot, exist_ok=True)
    for name in os.listdir(shipped):
        shutil.copy(os.path.join(shipped, name), docroot)
    rng = random.Random(7)
    with open(os.path.join(docroot, "small.css"), "w") as f:
        for i in range(120):
            f.write(".rule%d { margin: %dpx; color: #%06x; }\n" % (i, i % 17, rng.randrange(1 << 24)))
    with open(os.path.join(docroot, "big.bin"), "wb") as f:
        f.write(rng.randbytes(1 << 20))
    return docroot


def shipped_spacing(root):
    """acquisitionSpacing as etc/config.ini ships it (10, the built-in
    default, when the file does not set it)."""
    group = None
    with open(os.path.join(root, "etc", "config.ini"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[database]" and line.startswith("acquisitionSpacing="):
                return int(line.split("=", 1)[1])
    return 10


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--match-mode", type=int, default=2)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--max-threads", type=int, default=200)
    parser.add_argument("--read-timeout", type=int, default=10000)
    parser.add_argument("--spacing", type=int, default=None,
                        help="acquisitionSpacing in ms (default: the value of etc/config.ini)")
    parser.add_argument("--pages-at-once", type=int, default=None,
                        help="pagesAtOnce (default: the built-in value)")
    parser.add_argument("--judgectl", default=os.path.join(root, "build", "bin", "judgectl"),
                        help="the judgectl program that creates the database")
    parser.add_argument("--seed", type=int, default=20240)
    parser.add_argument("--fresh", action="store_true")
    args = parser.parse_args()

    folder = os.path.abspath(args.folder)
    os.makedirs(folder, exist_ok=True)
    database = os.path.join(folder, "judge.db")
    if args.fresh or not os.path.exists(database):
        partial = database + ".new"
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(partial + suffix):
                os.remove(partial + suffix)
        build_database(partial, args.seed, args.judgectl)
        # Checkpointed and closed above: the file holds everything.
        os.replace(partial, database)
    write_settings(os.path.join(folder, "config", "Plumex", "OrvakOJ.conf"), database,
                   args.match_mode, args.interval)
    docroot = write_docroot(folder, os.path.join(root, "etc", "docroot"))
    spacing = args.spacing if args.spacing is not None else shipped_spacing(root)
    write_config(os.path.join(folder, "etc", "config.ini"), args.host, args.port,
                 os.path.join(root, "etc", "templates"), docroot, args.max_threads,
                 args.read_timeout, spacing,
                 "" if args.pages_at_once is None else f"pagesAtOnce={args.pages_at_once}\n")
    print(folder)


if __name__ == "__main__":
    main()
