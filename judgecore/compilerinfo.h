#ifndef JUDGECORE_COMPILERINFO_H
#define JUDGECORE_COMPILERINFO_H

#include <QString>

// One compiler (language) entry of the judging program's settings. The
// pages only show `name`; the judge reads the rest as follows.
//
// The submission is saved as "Main.<sourceExtension>" in an empty working
// directory, which is also the current directory of every program run.
// `arguments` is split into words at blanks (double quotes group words, a
// backslash escapes the next character; no other shell syntax), then these
// placeholders are replaced inside each word:
//
//   {source}  absolute path of the saved source file
//   {output}  absolute path of the program a compiler must produce
//   {dir}     absolute path of the working directory
//   {name}    "Main", the base name of source and output
//
// When no word holds {source}, the source path is appended as the last
// argument. Braces around any other word stay as they are.
//
// type 0, compiled: `location` is run once with the arguments, under a 10 s
// time limit, with its output capped; it has compiled when it exits with 0
// and {output} exists. Every test then runs {output}. Anything else is a
// compile error, with the compiler's output kept as the message.
//
// type 1, interpreted: nothing is compiled; every test runs `location` with
// the arguments ({source} then being the saved source, read-only).
//
// Other types are not judged: such submissions are rejected (code 15).
// So are languages whose entry number is missing or not in "valid".
//
// The organiser's arguments define ONLINE_JUDGE for the languages that know
// it; the judge adds no flag of its own. The entries `judgectl compilers
// detect` writes look like:
//
//   C         type 0  /usr/bin/gcc      c    -DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm
//   C++       type 0  /usr/bin/g++      cpp  -DONLINE_JUDGE -O2 -std=gnu++17 -o {output} {source}
//   Python 3  type 1  /usr/bin/python3  py   {source}
//
// `location` must be an absolute path inside the system directories the
// sandbox shows to programs (/usr and the /bin, /lib links).
struct CompilerInfo
{
    int type = 0;
    QString name;
    QString sourceExtension;
    QString location;
    QString arguments;
    QString locationPath;     // directory part of location
    QString locationFileName; // last path component of location

    // The values of `type`.
    enum Type : int { Compiled = 0, Interpreted = 1 };
};

#endif // JUDGECORE_COMPILERINFO_H
