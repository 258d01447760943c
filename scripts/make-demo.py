#!/usr/bin/env python3
"""Creates (or reuses) a self-contained judgeweb demo folder.

The folder holds everything a demo run needs and nothing outside it is
touched:

  judge.db                   judge database: users, problems, submissions, match order
  config/Plumex/OrvakOJ.conf judge settings store (start judgeweb with
                             XDG_CONFIG_HOME=<folder>/config)
  etc/config.ini             judgeweb configuration using the shipped
                             templates and document root
  admin-login.txt            the generated logins (readable by the owner only)

Data, settings and passwords are made once, when the folder is new; later
runs only rewrite etc/config.ini (listener address and paths) and print the
logins again.
"""

import argparse
import hashlib
import os
import secrets
import sqlite3
import string
import sys
from datetime import datetime, timedelta

from judgeschema import SCHEMA


ADMIN = "admin"
CONTESTANTS = ["zhangsan", "李四", "wang_wu", "alice", "bob2024"]
MATCH_ORDER = "1001,1002,1003,1004,1005"

# (id, title, description HTML, input, output, sample in, sample out, tips,
#  memory limit MB, time limit ms)
PROBLEMS = [
    (1001, "A + B 问题",
     "<p>输入两个整数 <i>a</i> 和 <i>b</i>，输出它们的和。</p>"
     "<p>这是一道热身题，用来熟悉评测系统的输入输出方式。</p>",
     "一行，两个整数 a 和 b，用空格隔开。\n|a|, |b| <= 10^9",
     "一个整数，a + b 的值。",
     "3 4\n", "7\n",
     "注意结果可能超出 32 位整数的范围。", 256, 1000),
    (1002, "回文串判定",
     "<p>给定一个只含小写字母的字符串 <code>s</code>，判断它是否为回文串"
     "（正着读和倒着读相同）。</p>",
     "第一行一个整数 T，表示数据组数。\n接下来 T 行，每行一个字符串 s（1 <= |s| <= 10^5）。",
     "对每组数据输出一行：是回文串输出 YES，否则输出 NO。",
     "3\nlevel\nabc\nnoon\n", "YES\nNO\nYES\n",
     "可以用两个指针分别从两端向中间比较。", 128, 1000),
    (1003, "最大子段和",
     "<p>给出一个长度为 <i>n</i> 的整数序列，选出其中连续且非空的一段，"
     "使这段的和最大，输出这个最大和。</p>",
     "第一行一个整数 n（1 <= n <= 2×10^5）。\n第二行 n 个整数，每个数的绝对值不超过 10^4。",
     "一个整数，最大子段和。",
     "7\n2 -4 3 -1 2 -4 3\n", "4\n",
     "样例中选取 [3, -1, 2]，和为 4。", 256, 1000),
    (1004, "迷宫最短路",
     "<p>一个 <i>n</i> × <i>m</i> 的迷宫由 <code>.</code>（空地）和 <code>#</code>（墙）组成。"
     "从左上角出发，每步可以向上、下、左、右移动一格，不能穿墙。"
     "求走到右下角最少需要多少步。</p>",
     "第一行两个整数 n 和 m（2 <= n, m <= 1000）。\n接下来 n 行，每行 m 个字符描述迷宫。",
     "输出最少步数；如果无法到达，输出 -1。",
     "3 4\n..#.\n#...\n.#..\n", "5\n",
     "广度优先搜索（BFS）可以求出无权图中的最短路。", 256, 2000),
    (1005, "区间素数计数",
     "<p>给出 <i>q</i> 次询问，每次询问区间 [<i>l</i>, <i>r</i>] 中有多少个素数。</p>",
     "第一行一个整数 q（1 <= q <= 10^5）。\n接下来 q 行，每行两个整数 l 和 r（1 <= l <= r <= 10^6）。",
     "对每次询问输出一行，表示区间内素数的个数。",
     "2\n1 10\n11 20\n", "4\n4\n",
     "先用筛法预处理，再用前缀和回答每次询问。", 256, 1000),
]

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

# (minutes before now, user index or admin, problem, language, result,
#  score, time ms, memory bytes, code)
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

COMPILERS = [
    ("C (gcc)", "/usr/bin/gcc", "c", "-O2 -std=c11 -o %1 %2 -lm", 0),
    ("C++ (g++)", "/usr/bin/g++", "cpp", "-O2 -std=c++17 -o %1 %2", 0),
    ("Python 3", "/usr/bin/python3", "py", "%2", 1),
]


def new_password(length=12):
    alphabet = string.ascii_letters + string.digits
    return "".join(secrets.choice(alphabet) for _ in range(length))


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)


def read_logins(path):
    logins = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key:
                logins[key] = value
    return logins


def create_database(path, admin_password, contestant_password):
    now = datetime.now()
    con = sqlite3.connect(path)
    try:
        for statement in SCHEMA:
            con.execute(statement)
        con.execute("insert into users (user, pass, ip) values (?, ?, ?)",
                    (ADMIN, md5_hex(admin_password), "127.0.0.1"))
        for name in CONTESTANTS:
            con.execute("insert into users (user, pass, ip) values (?, ?, ?)",
                        (name, md5_hex(contestant_password), "127.0.0.1"))
        for p in PROBLEMS:
            pid = p[0]
            accepted = sum(1 for s in SUBMISSIONS if s[2] == pid and s[4] == 4)
            submitted = sum(1 for s in SUBMISSIONS if s[2] == pid)
            con.execute("insert into problem values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        p + (accepted, submitted, b""))
        for minutes, who, pid, lang, result, score, ms, memory, code in SUBMISSIONS:
            when = (now - timedelta(minutes=minutes)).strftime("%Y-%m-%d %H:%M:%S")
            con.execute("insert into solution (code, uid, pid, lang, result, ip, submitime,"
                        " score, time, memory) values (?,?,?,?,?,?,?,?,?,?)",
                        (code, CONTESTANTS[who], pid, lang, result, "127.0.0.1", when,
                         score, ms, memory))
        con.execute("insert into match (orderid) values (?)", (MATCH_ORDER,))
        con.commit()
    finally:
        con.close()


def ini_value(text):
    # The settings library reads a bare comma as a list separator.
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_settings(path, database, match_mode, interval):
    lines = [
        "[%General]",
        "admin=" + ADMIN,
        "database=" + ini_value(database),
        "match_mode=%d" % match_mode,
        "interval_second=%d" % interval,
        "max_judging_threads=1",
        "",
        "[Compiler]",
        "size=%d" % len(COMPILERS),
        "valid=" + ", ".join(str(i) for i in range(len(COMPILERS))),
    ]
    for i, (name, location, extension, arguments, kind) in enumerate(COMPILERS):
        lines += [
            "%d\\name=%s" % (i, ini_value(name)),
            "%d\\location=%s" % (i, ini_value(location)),
            "%d\\sourceExtension=%s" % (i, extension),
            "%d\\arguments=%s" % (i, ini_value(arguments)),
            "%d\\type=%d" % (i, kind),
        ]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_config(path, host, port, templates, docroot):
    text = f"""; judgeweb configuration of this demo folder, rewritten by every demo run.

[listener]
host={host}
port={port}
minThreads=2
maxThreads=50
cleanupInterval=60000
readTimeout=60000
maxRequestSize=16000
maxMultiPartSize=10000000

[sessions]
expirationTime=3600000
cookieName=sessionid
cookiePath=/

[files]
path={docroot}
encoding=UTF-8
maxAge=60000
cacheTime=60000

[templates]
path={templates}
suffix=.tpl
encoding=UTF-8
cacheTime=60000

[logging]
fileName=../judgeweb.log
minLevel=WARNING
bufferSize=100
maxSize=1000000
maxBackups=2
msgFormat={{timestamp}} {{type}} {{currentUser}} {{msg}}
"""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--match-mode", type=int, default=2)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--templates", default=os.path.join(root, "etc", "templates"))
    parser.add_argument("--docroot", default=os.path.join(root, "etc", "docroot"))
    args = parser.parse_args()

    folder = os.path.abspath(args.folder)
    os.makedirs(folder, exist_ok=True)
    database = os.path.join(folder, "judge.db")
    logins_file = os.path.join(folder, "admin-login.txt")

    if not os.path.exists(database):
        admin_password = new_password()
        contestant_password = new_password(8)
        partial = database + ".new"
        if os.path.exists(partial):
            os.remove(partial)
        create_database(partial, admin_password, contestant_password)
        write_private(logins_file,
                      f"admin={ADMIN}\nadmin_password={admin_password}\n"
                      f"contestants={','.join(CONTESTANTS)}\n"
                      f"contestant_password={contestant_password}\n")
        write_settings(os.path.join(folder, "config", "Plumex", "OrvakOJ.conf"),
                       database, args.match_mode, args.interval)
        # The database appears last, so an interrupted run starts over.
        os.replace(partial, database)
        created = True
    else:
        created = False

    write_config(os.path.join(folder, "etc", "config.ini"), args.host, args.port,
                 os.path.abspath(args.templates), os.path.abspath(args.docroot))
    logins = read_logins(logins_file)
    print("created" if created else "reused", folder)
    print("admin=" + logins["admin"])
    print("admin_password=" + logins["admin_password"])
    print("contestants=" + logins["contestants"])
    print("contestant_password=" + logins["contestant_password"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
