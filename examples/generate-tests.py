#!/usr/bin/env python3
"""Writes the tests of the example problems (samples/ and tests/ of each
problem folder) with answers from the reference solutions below.

The data is random but seeded: running this again writes the same files.
Usage: python3 examples/generate-tests.py
"""

import os
import random
from collections import deque

HERE = os.path.dirname(os.path.abspath(__file__))


def write_test(problem, folder, name, text_in, text_ans):
    path = os.path.join(HERE, problem, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name + ".in"), "w", newline="\n") as f:
        f.write(text_in)
    with open(os.path.join(path, name + ".ans"), "w", newline="\n") as f:
        f.write(text_ans)


# 01 A + B: answers beyond 32 bits catch an int sum.
def a_plus_b(rng):
    problem = "01-a-plus-b"
    write_test(problem, "samples", "1", "3 4\n", "7\n")
    cases = [(0, 0), (-5, 3), (123456, 654321), (-1000000000, -1000000000),
             (1000000000, 1000000000), (999999999, -1)]
    cases += [(rng.randint(-10**9, 10**9), rng.randint(-10**9, 10**9)) for _ in range(2)]
    for i, (a, b) in enumerate(cases, 1):
        write_test(problem, "tests", "%02d" % i, "%d %d\n" % (a, b), "%d\n" % (a + b))


# 02 Palindromes.
def palindromes(rng):
    problem = "02-palindrome"
    write_test(problem, "samples", "1", "3\nlevel\nabc\nnoon\n", "YES\nNO\nYES\n")

    def word(length, palindrome):
        half = "".join(rng.choice("ab" if length > 50 else "abcdefg") for _ in range(length // 2))
        middle = rng.choice("abc") if length % 2 else ""
        text = half + middle + half[::-1]
        if not palindrome and length > 1:
            i = rng.randrange(length)
            j = length - 1 - i if length - 1 - i != i else (i + 1) % length
            repl = "z" if text[j] != "z" else "y"
            text = text[:j] + repl + text[j + 1:]
        return text

    sizes = [(5, 5), (20, 30), (50, 200), (100, 1000), (10, 20000), (3, 100000), (1000, 100)]
    for n, (count, length) in enumerate(sizes, 1):
        words = [word(rng.randint(1, length), rng.random() < 0.5) for _ in range(count)]
        if n == 1:
            words = ["a", "ab", "aa", "aba", "abca"]
        answers = ["YES" if w == w[::-1] else "NO" for w in words]
        write_test(problem, "tests", "%02d" % n, "%d\n%s\n" % (len(words), "\n".join(words)),
                   "\n".join(answers) + "\n")


# 03 Largest sum of a non-empty run.
def max_subarray(rng):
    problem = "03-max-subarray"
    write_test(problem, "samples", "1", "7\n2 -4 3 -1 2 -4 3\n", "4\n")
    sizes = [1, 5, 10, 100, 1000, 20000, 50000, 100000]
    for n, size in enumerate(sizes, 1):
        if n == 2:
            values = [-3, -1, -7, -2, -9]          # all negative: the largest single one
        elif n == 8:
            values = [10000] * size                # the whole sequence
        else:
            values = [rng.randint(-10000, 10000) for _ in range(size)]
        best, current = values[0], 0
        for x in values:
            current = max(x, current + x)
            best = max(best, current)
        write_test(problem, "tests", "%02d" % n, "%d\n%s\n" % (size, " ".join(map(str, values))),
                   "%d\n" % best)


# 04 Shortest way through a maze.
def maze(rng):
    problem = "04-maze"
    write_test(problem, "samples", "1", "3 4\n..#.\n#...\n.#..\n", "5\n")

    def shortest(grid):
        n, m = len(grid), len(grid[0])
        if grid[0][0] == "#" or grid[n - 1][m - 1] == "#":
            return -1
        dist = [[-1] * m for _ in range(n)]
        dist[0][0] = 0
        queue = deque([(0, 0)])
        while queue:
            x, y = queue.popleft()
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < n and 0 <= ny < m and grid[nx][ny] == "." and dist[nx][ny] < 0:
                    dist[nx][ny] = dist[x][y] + 1
                    queue.append((nx, ny))
        return dist[n - 1][m - 1]

    shapes = [(2, 2, 0.0), (3, 3, 0.3), (10, 10, 0.25), (30, 50, 0.3), (100, 100, 0.35),
              (200, 300, 0.3), (300, 300, 0.2), (50, 50, 0.6)]
    for n, (rows, cols, walls) in enumerate(shapes, 1):
        grid = [["#" if rng.random() < walls else "." for _ in range(cols)] for _ in range(rows)]
        grid[0][0] = grid[rows - 1][cols - 1] = "."
        lines = ["".join(row) for row in grid]
        write_test(problem, "tests", "%02d" % n, "%d %d\n%s\n" % (rows, cols, "\n".join(lines)),
                   "%d\n" % shortest(lines))


# 05 Primes in ranges.
def prime_count(rng):
    problem = "05-prime-count"
    write_test(problem, "samples", "1", "2\n1 10\n11 20\n", "4\n4\n")
    limit = 10**6
    sieve = bytearray([1]) * (limit + 1)
    sieve[0] = sieve[1] = 0
    for i in range(2, int(limit ** 0.5) + 1):
        if sieve[i]:
            sieve[i * i::i] = bytearray(len(range(i * i, limit + 1, i)))
    prefix = [0] * (limit + 1)
    for i in range(1, limit + 1):
        prefix[i] = prefix[i - 1] + sieve[i]
    counts = [1, 5, 10, 100, 1000, 10000, 20000]
    for n, q in enumerate(counts, 1):
        queries = []
        for _ in range(q):
            l = rng.randint(1, limit)
            r = rng.randint(l, min(limit, l + rng.choice([0, 10, 1000, limit])))
            queries.append((l, r))
        if n == 1:
            queries = [(1, limit)]
        if n == 2:
            queries = [(1, 1), (2, 2), (1, 2), (999983, 999983), (4, 4)]
        write_test(problem, "tests", "%02d" % n,
                   "%d\n%s\n" % (len(queries), "\n".join("%d %d" % qr for qr in queries)),
                   "".join("%d\n" % (prefix[r] - prefix[l - 1]) for l, r in queries))


def main():
    rng = random.Random(20240601)
    for generate in (a_plus_b, palindromes, max_subarray, maze, prime_count):
        generate(rng)


if __name__ == "__main__":
    main()
