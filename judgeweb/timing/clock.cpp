/*
 * Hands out Qt's current milliseconds since the epoch as a Clock.
 */
#include "clock.h"

#include <QDateTime>

namespace tarnvik {

Clock systemClock()
{
    return &QDateTime::currentMSecsSinceEpoch;
}

} // namespace tarnvik
