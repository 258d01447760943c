#ifndef JUDGED_SANDBOXLAYOUT_H
#define JUDGED_SANDBOXLAYOUT_H

#include "sandbox.h"

#include <QString>

// Where things appear inside the judge's sandboxes.
namespace SandboxLayout {

// The scratch directory: the only writable place, and the current directory.
inline const QString box = QStringLiteral("/box");
// The contestant's program (compiled binary or saved source), read-only.
inline const QString program = QStringLiteral("/program");
// The test inputs of the problem, read-only; never the answers.
inline const QString inputs = QStringLiteral("/data");
// A checker's view: the whole problem version and the contestant's output.
inline const QString problem = QStringLiteral("/problem");
inline const QString output = QStringLiteral("/output");

inline QString inBox(const QString& name)
{
    return box + QLatin1Char('/') + name;
}

} // namespace SandboxLayout

#endif // JUDGED_SANDBOXLAYOUT_H
