#!/usr/bin/env python3
"""Makes the demo folder for the page tests: the demo itself, and past
submissions in several result states.

The folder is built by scripts/demo-setup.sh with judgectl alone, as
`make demo` builds it. The page tests also need a contest that has been
going on for a while (a status list with verdicts, standings with every
user), which only a judge could produce; this script inserts those
submissions directly, once, with the record of the match they were made in
(an hour long, ended by hand a minute ago), and sets the counters of the problems
to match. It also applies --match-mode and --interval, and offers exactly C,
C++ and Python 3, the languages the page tests choose from. The strict
contest rules the demo runs with are off here (--strict-rules turns them
on): the past submissions were made before any match start. Registration
is open here (the demo's is before-match; --registration sets it): the page
tests register visitors while their matches run.

Usage: make-demo.py FOLDER [--host H] [--port P] [--match-mode M]
                    [--interval S] [--templates DIR] [--docroot DIR]
                    [--strict-rules] [--registration open|closed|before-match]
Environment: JUDGECTL (default build/bin/judgectl).
Prints the summary of demo-setup.sh (created|reused, then the logins).
"""

import argparse
import os
import sqlite3
import subprocess
import sys
from datetime import datetime, timedelta

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

C_AB = """#include <stdio.h>

int main(void)
{
    long long a, b;
    scanf("%lld %lld", &a, &b);
    printf("%lld\\n", a + b);
    return 0;
}
"""
CPP_AB_WRONG = """#include <iostream>
using namespace std;

int main() {
    int a, b;          // overflows for large inputs
    cin >> a >> b;
    cout << a + b << endl;
    return 0;
}
"""
PY_PAL = """t = int(input())
for _ in range(t):
    s = input().strip()
    print("YES" if s == s[::-1] else "NO")
"""
CPP_KADANE = """#include <bits/stdc++.h>
using namespace std;

int main() {
    int n;
    scanf("%d", &n);
    long long best = LLONG_MIN, cur = 0;
    for (int i = 0; i < n; ++i) {
        long long x;
        scanf("%lld", &x);
        cur = max(x, cur + x);
        best = max(best, cur);
    }
    printf("%lld\\n", best);
    return 0;
}
"""
CPP_SLOW = """#include <bits/stdc++.h>
using namespace std;

int main() {
    int n; cin >> n;
    vector<long long> a(n);
    for (auto& x : a) cin >> x;
    long long best = LLONG_MIN;
    for (int i = 0; i < n; ++i)          // O(n^2): too slow for n = 2e5
        for (int j = i, s = 0; j < n; ++j)
            best = max(best, (long long)(s += a[j]));
    cout << best << "\\n";
}
"""
C_COMPILE_ERROR = """#include <stdio.h>

int main(void)
{
    int n, m
    scanf("%d %d", &n, &m);
    return 0;
}
"""
PY_BFS = """import sys
from collections import deque

def main():
    data = sys.stdin.read().split()
    n, m = int(data[0]), int(data[1])
    grid = data[2:2 + n]
    dist = [[-1] * m for _ in range(n)]
    dist[0][0] = 0
    q = deque([(0, 0)])
    while q:
        x, y = q.popleft()
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            nx, ny = x + dx, y + dy
            if 0 <= nx < n and 0 <= ny < m and grid[nx][ny] == '.' and dist[nx][ny] < 0:
                dist[nx][ny] = dist[x][y] + 1
                q.append((nx, ny))
    print(dist[n - 1][m - 1])

main()
"""
CPP_SIEVE_RE = """#include <bits/stdc++.h>
using namespace std;
int cnt[1000];            // too small: out of bounds for r up to 10^6

int main() {
    int q; scanf("%d", &q);
    while (q--) {
        int l, r; scanf("%d %d", &l, &r);
        printf("%d\\n", cnt[r] - cnt[l - 1]);
    }
}
"""
CPP_SIEVE = """#include <bits/stdc++.h>
using namespace std;
const int N = 1000001;
int pre[N];
bool composite[N];

int main() {
    for (int i = 2; i < N; ++i) {
        if (!composite[i])
            for (long long j = 1LL * i * i; j < N; j += i) composite[j] = true;
        pre[i] = pre[i - 1] + !composite[i];
    }
    int q; scanf("%d", &q);
    while (q--) {
        int l, r; scanf("%d %d", &l, &r);
        printf("%d\\n", pre[r] - pre[l - 1]);
    }
}
"""

# (minutes before now, contestant index, problem, language, result, score,
#  time ms, memory bytes, code)
SUBMISSIONS = [
    (58, 0, 1001, 0, 4, 100, 1, 1_228_800, C_AB),
    (55, 1, 1001, 1, 6, 40, 2, 3_457_024, CPP_AB_WRONG),
    (52, 1, 1001, 0, 4, 100, 1, 1_196_032, C_AB),
    (49, 2, 1002, 2, 4, 100, 48, 9_420_800, PY_PAL),
    (46, 0, 1003, 1, 7, 30, 1000, 4_218_880, CPP_SLOW),
    (41, 0, 1003, 1, 4, 100, 46, 3_997_696, CPP_KADANE),
    (37, 3, 1004, 0, 11, 0, 0, 0, C_COMPILE_ERROR),
    (33, 3, 1004, 2, 4, 100, 391, 31_457_280, PY_BFS),
    (29, 4, 1005, 1, 10, 0, 3, 3_305_472, CPP_SIEVE_RE),
    (26, 4, 1005, 1, 4, 100, 38, 8_409_088, CPP_SIEVE),
    (22, 2, 1003, 1, 5, 80, 41, 3_923_968, CPP_KADANE),
    (18, 1, 1002, 2, 8, 0, 212, 268_697_600, PY_PAL),
    (12, 0, 1002, 2, 4, 100, 51, 9_388_032, PY_PAL),
    (7, 2, 1005, 1, 2, 0, 0, 0, CPP_SIEVE),
    (3, 4, 1001, 0, 0, 0, 0, 0, C_AB),
]


def judgectl(folder, *arguments):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    program = os.environ.get("JUDGECTL", os.path.join(ROOT, "build", "bin", "judgectl"))
    subprocess.run([program, *arguments], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=sys.stderr)


def add_submissions(database, contestants, match_mode):
    now = datetime.now()
    con = sqlite3.connect(database)
    try:
        for minutes, who, pid, lang, result, score, ms, memory, code in SUBMISSIONS:
            when = (now - timedelta(minutes=minutes)).strftime("%Y-%m-%d %H:%M:%S")
            con.execute("insert into solution (code, uid, pid, lang, result, ip, submitime,"
                        " score, time, memory) values (?,?,?,?,?,?,?,?,?,?)",
                        (code, contestants[who], pid, lang, result, "127.0.0.1", when,
                         score, ms, memory))
        con.execute("update problem set submitted = (select count(*) from solution s"
                    " where s.pid = problem.id), accepted = (select count(*) from solution s"
                    " where s.pid = problem.id and s.result = 4)")
        # The match these submissions were made in: an hour, ended by hand a
        # minute ago.
        ms = int(now.timestamp() * 1000)
        con.execute("insert into match_records (started, ended, problems, mode)"
                    " values (?, ?, coalesce((select orderid from match limit 1), ''), ?)",
                    (ms - 60 * 60000, ms - 60000, match_mode))
        con.commit()
    finally:
        con.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--match-mode", type=int, default=2)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--templates", default=os.path.join(ROOT, "etc", "templates"))
    parser.add_argument("--docroot", default=os.path.join(ROOT, "etc", "docroot"))
    parser.add_argument("--strict-rules", action="store_true")
    # Tests register visitors while their matches run; the demo does not.
    parser.add_argument("--registration", default="open",
                        choices=["open", "closed", "before-match"])
    args = parser.parse_args()

    folder = os.path.abspath(args.folder)
    env = dict(os.environ, DEMO_HOST=args.host, DEMO_PORT=str(args.port),
               DEMO_TEMPLATES=os.path.abspath(args.templates),
               DEMO_DOCROOT=os.path.abspath(args.docroot),
               DEMO_STRICT_RULES="true" if args.strict_rules else "false",
               DEMO_REGISTRATION=args.registration)
    summary = subprocess.run(["bash", os.path.join(ROOT, "scripts", "demo-setup.sh"), folder],
                             env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    logins = dict(line.split("=", 1) for line in summary.splitlines() if "=" in line)

    judgectl(folder, "settings", "set", "match_mode", str(args.match_mode))
    judgectl(folder, "settings", "set", "interval_second", str(args.interval))
    judgectl(folder, "compilers", "offer", "0,1,2")
    marker = os.path.join(folder, ".sample-submissions")
    if not os.path.exists(marker):
        add_submissions(os.path.join(folder, "judge.db"), logins["contestants"].split(","),
                        args.match_mode)
        open(marker, "w").close()
    sys.stdout.write(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
