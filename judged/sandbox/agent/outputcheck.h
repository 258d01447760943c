#ifndef JUDGED_SANDBOX_OUTPUTCHECK_H
#define JUDGED_SANDBOX_OUTPUTCHECK_H

#include "runrequest.h"

// Whether a finished run ran into the output cap: one of its standard
// streams, or a file at the top of a scratch directory, reached the size cap
// (a write beyond it fails, so a file that reached it was cut off), or a
// scratch file system is full.
bool outputLimitReached(const RunRequest& request);

#endif // JUDGED_SANDBOX_OUTPUTCHECK_H
