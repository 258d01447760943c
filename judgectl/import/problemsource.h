#ifndef JUDGECTL_PROBLEMSOURCE_H
#define JUDGECTL_PROBLEMSOURCE_H

#include "importedproblem.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one door to every import format: reads the problems a path holds.
//
//   a folder with problem.ini           the own folder format (one problem)
//   a folder with problem.yaml          an ICPC/Kattis package (one problem)
//   a .zip/.kpp of either               the same, unpacked into a temporary folder
//                                       (safely: no links, no paths leaving it)
//   an XML file with root <fps>         FPS: every item, in file order
//
// Nothing is stored: the caller decides numbers and writes all problems of
// one command in one transaction.
namespace ProblemSource {

// What the organiser chose for every problem of one command.
struct Choices
{
    // The statement language wanted ("en", "sv", ...) where a package has
    // several; empty: Chinese, then English, then the package's first.
    QString language;
};

bool read(const QString& path, const Choices& choices, QList<ImportedProblem>* problems,
          QStringList* warnings, QString* error);
bool read(const QString& path, QList<ImportedProblem>* problems, QStringList* warnings,
          QString* error);

} // namespace ProblemSource

#endif // JUDGECTL_PROBLEMSOURCE_H
