#ifndef JUDGECORE_COMPILERINFO_H
#define JUDGECORE_COMPILERINFO_H

#include <QString>

// One compiler (language) entry of the judging program's settings. The
// pages only show `name`; the judge reads the rest as follows.
//
// The submission is saved as "<sourceName>.<sourceExtension>" in an empty
// working directory, which is also the current directory of every program
// run. `sourceName` is "Main" unless the entry says otherwise; "{class}"
// takes the name of the source's public top-level class (or of the class
// that holds main), as Java requires of its file names. `arguments` is
// split into words at blanks (double quotes group words, a backslash
// escapes the next character; no other shell syntax), then these
// placeholders are replaced inside each word:
//
//   {source}  absolute path of the saved source file
//   {output}  absolute path of what the compiler must produce: a program, a
//             directory of classes, a jar (see `output`)
//   {dir}     absolute path of the working directory
//   {name}    the source's base name ("Main", or the class name)
//   {memory}  the problem's memory limit in MB (for a runtime's heap)
//
// When no word holds {source}, the source path is appended as the last
// argument. Braces around any other word stay as they are.
//
// type 0, compiled: `location` is run once with the arguments, with
// `compileSeconds` of CPU time (10 by default), 2 GB for all its processes
// and its output capped; it has compiled when it exits with 0 and {output}
// exists. `output` names the product in the working directory ("{name}" by
// default; "{name}.jar" for Kotlin); a directory (javac -d) is kept whole.
// Every test then runs `run` ("{output}" by default: the program itself),
// split and expanded like the arguments, e.g. for Java
// "/usr/bin/java -Xmx{memory}m -cp {output} {name}". Anything else is a
// compile error, with the compiler's output kept as the message.
//
// type 1, interpreted: every test runs `location` with the arguments
// ({source} then being the saved source, read-only). `check`, when set, is a
// command run once instead of a compiler (e.g. "/usr/bin/python3 -m
// py_compile {source}"): when it fails, the submission is a compile error
// with its output.
//
// `processes`: how many processes and threads a run of the program may
// have at once (64 by default; a Java virtual machine needs dozens). A fork
// bomb stops there, and its CPU time counts against the time limit.
//
// Other types are not judged: such submissions are rejected (code 15).
// So are languages whose entry number is missing or not in "valid".
//
// The organiser's arguments define ONLINE_JUDGE for the languages that know
// it; the judge adds no flag of its own. `judgectl compilers detect` writes
// the entries (see its CompilerDetector for every language it knows):
//
//   C         type 0  /usr/bin/gcc      c    -DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm
//   C++       type 0  /usr/bin/g++      cpp  -DONLINE_JUDGE -O2 -std=gnu++17 -o {output} {source}
//   Python 3  type 1  /usr/bin/python3  py   {source}  (check: py_compile)
//   Java      type 0  /usr/bin/javac    java -encoding UTF-8 -d {output} {source}
//                                            (run: java ... -cp {output} {name})
//
// `location` (and the program of `run` and `check`) must be an absolute path
// inside the system directories the sandbox shows to programs (/usr and the
// /bin, /lib links).
struct CompilerInfo
{
    int type = 0;
    QString name;
    QString sourceExtension;
    QString location;
    QString arguments;
    QString locationPath;     // directory part of location
    QString locationFileName; // last path component of location
    QString run;              // type 0: every test's command; empty: "{output}"
    QString output;           // type 0: the product's name; empty: "{name}"
    QString check;            // type 1: a check before the tests; empty: none
    QString sourceName;       // empty: "Main"; "{class}": the public class
    int processes = defaultProcesses;
    int compileSeconds = defaultCompileSeconds;

    // The values of `type`.
    enum Type : int { Compiled = 0, Interpreted = 1 };
    static constexpr int defaultProcesses = 64;
    static constexpr int defaultCompileSeconds = 10;
};

#endif // JUDGECORE_COMPILERINFO_H
