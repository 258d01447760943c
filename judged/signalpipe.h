#ifndef JUDGED_SIGNALPIPE_H
#define JUDGED_SIGNALPIPE_H

// Turns SIGTERM and SIGINT into a byte on a pipe that the main thread
// waits on, together with wake-ups from the workers. A second signal ends
// the process at once (the claims it held are released at the next start).
// Handlers are reset on exec, so sandboxed programs get the defaults.
class SignalPipe
{
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    bool isValid() const { return m_read >= 0; }

    // Wakes wait() from any thread.
    void wake();

    // Waits up to timeoutMs for a signal or a wake-up; true when a stop
    // signal has arrived (now or before).
    bool wait(int timeoutMs);

private:
    int m_read = -1;
    int m_write = -1;
};

#endif // JUDGED_SIGNALPIPE_H
