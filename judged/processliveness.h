#ifndef JUDGED_PROCESSLIVENESS_H
#define JUDGED_PROCESSLIVENESS_H

#include <QString>

// Whether a process id of this machine still belongs to a running judge.
// A pid can be reused by an unrelated program after a judge died, so the
// process must also carry the judge's own program name.
namespace ProcessLiveness {

bool isJudgeAlive(qint64 pid);

// The machine's name as judge_workers records it.
QString hostName();

} // namespace ProcessLiveness

#endif // JUDGED_PROCESSLIVENESS_H
