#ifndef JUDGECTL_PROBLEMINI_H
#define JUDGECTL_PROBLEMINI_H

#include "importedproblem.h"
#include "testdataarchive.h"

#include <QString>
#include <QStringList>

class PackageDir;

// problem.ini of the own folder format:
//
//   [problem]
//   id=1001              ; the number it had where it was exported
//   title=A + B
//   time_limit=1000      ; milliseconds
//   memory_limit=256     ; MB
//
//   [checker]
//   kind=lines           ; lines, tokens, fps, icpc or testlib
//   source=check.cpp     ; below checker/, for fps, icpc and testlib
//   language=c++         ; c, c++ or python3 (else from the extension)
//   flags=float_tolerance 1e-6
//
// Read and written through QSettings' INI format (UTF-8), so a title with
// a comma must be quoted; the writer does that itself.
struct ProblemConfig
{
    int id = 0; // 0: none recorded
    QString title;
    int timeLimitMs = ImportDefaults::timeLimitMs;
    int memoryLimitMb = ImportDefaults::memoryLimitMb;
    CheckerSpec checker; // source relative to checker/
};

namespace ProblemIni {

inline const char* const fileName = "problem.ini";

// The largest problem number.
constexpr int maxProblemId = 999999999;

// Unknown keys are reported as warnings (a misspelt key would otherwise
// pass silently); values that cannot be used are errors naming the line.
bool read(const PackageDir& dir, ProblemConfig* config, QStringList* warnings, QString* error);
bool write(const QString& path, const ProblemConfig& config, QString* error);

} // namespace ProblemIni

#endif // JUDGECTL_PROBLEMINI_H
