#ifndef JUDGED_SOURCENAME_H
#define JUDGED_SOURCENAME_H

#include "compilerinfo.h"

#include <QString>

// The base name a submission is saved under: "Main", or for an entry whose
// sourceName is "{class}" the name Java wants the file to have.
namespace SourceName {

inline const QString standard = QStringLiteral("Main");

QString forSubmission(const CompilerInfo& compiler, const QString& code);

// The Java class the file must be named after: the public top-level class
// (interface, enum, record), else the top-level class that declares main,
// else "Main". Comments, strings and nested classes are not mistaken for it.
QString javaClass(const QString& code);

} // namespace SourceName

#endif // JUDGED_SOURCENAME_H
