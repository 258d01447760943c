#include "turngate.h"

#include <QMutexLocker>
#include <QWaitCondition>

struct TurnGate::Waiter
{
    QWaitCondition woken;
    bool admitted = false;
};

TurnGate::TurnGate(int places)
    : m_places(qMax(0, places)),
      m_free(m_places)
{
}

int TurnGate::waiting() const
{
    QMutexLocker locker(&m_lock);
    return int(m_waiters.size());
}

void TurnGate::enter()
{
    if (m_places == 0)
        return;
    QMutexLocker locker(&m_lock);
    // A free place is taken only when nobody waits for it already.
    if (m_free > 0 && m_waiters.empty()) {
        --m_free;
        return;
    }
    Waiter self;
    m_waiters.push_back(&self);
    // A wait condition may wake without a signal; only the flag counts.
    while (!self.admitted)
        self.woken.wait(&m_lock);
}

void TurnGate::leave()
{
    if (m_places == 0)
        return;
    QMutexLocker locker(&m_lock);
    if (m_waiters.empty()) {
        ++m_free;
        return;
    }
    // The place passes on directly: it is never free in between, so a
    // newcomer cannot take it before the waiter wakes.
    Waiter* next = m_waiters.front();
    m_waiters.pop_front();
    next->admitted = true;
    next->woken.wakeOne();
}

TurnGate::Turn::Turn(TurnGate& gate)
    : m_gate(gate)
{
    m_gate.enter();
}

TurnGate::Turn::~Turn()
{
    m_gate.leave();
}
