#ifndef JUDGECTL_COMPILERDETECTOR_H
#define JUDGECTL_COMPILERDETECTOR_H

#include "compilerinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Finds the compilers and interpreters of the languages the judge offers
// and describes them as compiler entries of the settings store, the way
// the judge reads them ({source} and {output} in the arguments, type 0
// compiled, 1 interpreted; see judgecore/compilerinfo.h).
//
// The entries always come in one order, so a language keeps its number
// (submissions store the number) whatever is installed:
//   0 C (gcc), 1 C++ (g++), 2 Python 3, 3 Java, 4 Kotlin, 5 Rust, 6 Go,
//   7 JavaScript (Node.js), 8 Pascal (Free Pascal).
// Each comes with what the judge needs beside the command: Java and Kotlin
// compile once and run on the virtual machine with the problem's memory as
// its heap and threads enough for it, Python and JavaScript are checked for
// syntax errors before the tests, slow compilers get more time.
// A language that is missing keeps its entry without a location and is
// not offered; a missing last entry is left out.
//
// Programs are looked for in the system folders only, not in $PATH: the
// judge's sandbox shows contestant programs the system folders and nothing
// of the organiser's home.
class CompilerDetector
{
public:
    explicit CompilerDetector(const QStringList& searchFolders = defaultSearchFolders());

    static QStringList defaultSearchFolders();

    QList<CompilerInfo> detect() const;
    // The numbers of the entries that were found, for "valid".
    static QStringList offered(const QList<CompilerInfo>& compilers);

private:
    QString find(const QString& program) const;

    QStringList m_folders;
};

#endif // JUDGECTL_COMPILERDETECTOR_H
