#ifndef CONTROLLER_TURNGATE_H
#define CONTROLLER_TURNGATE_H

#include <QMutex>

#include <deque>

// Lets at most a fixed number of callers through at once; the others wait
// their turn in the order they came. When one leaves, its place goes
// straight to the longest waiter, so only that thread is woken and nobody
// can overtake it.
//
// The pages that compute from the database pass through one such gate.
// With a visitor per connection thread, two hundred threads would
// otherwise share two processors at once: every page would take as long as
// all of them together, the slowest ones far longer, and static files
// would wait behind them for a processor too.
class TurnGate
{
public:
    // 0 lets everyone through at once.
    explicit TurnGate(int places);
    TurnGate(const TurnGate&) = delete;
    TurnGate& operator=(const TurnGate&) = delete;

    // A place in the gate, held for the life of the object.
    class Turn
    {
    public:
        explicit Turn(TurnGate& gate);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        TurnGate& m_gate;
    };

    // Callers waiting for a place now.
    int waiting() const;

private:
    struct Waiter;

    void enter();
    void leave();

    const int m_places;
    mutable QMutex m_lock;
    int m_free;
    std::deque<Waiter*> m_waiters; // not owned: each lives on its caller's stack
};

#endif // CONTROLLER_TURNGATE_H
