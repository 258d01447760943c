#ifndef TIMING_CLOCK_H
#define TIMING_CLOCK_H

#include <QtGlobal>

#include <functional>

namespace tarnvik {

// Where everything in the server that ages reads "now": the session
// sweep, the cached static files, templates and pages. Milliseconds since
// the epoch. Each owner starts with the system clock; a test gives it one
// of its own (setClock) to move time on instead of waiting for it.
using Clock = std::function<qint64()>;

// The system's wall clock.
Clock systemClock();

} // namespace tarnvik

#endif // TIMING_CLOCK_H
