#ifndef JUDGE_GUARDEDTEXT_H
#define JUDGE_GUARDEDTEXT_H

#include <QReadWriteLock>
#include <QString>

// A text that one thread replaces while others read it. Every read returns
// a complete copy of some stored value, never a half-written one. The
// interface follows std::atomic so call sites read like a plain variable.
class GuardedText
{
public:
    GuardedText() = default;
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    QString load() const;
    void store(const QString& text);

    operator QString() const { return load(); }
    GuardedText& operator=(const QString& text)
    {
        store(text);
        return *this;
    }

private:
    mutable QReadWriteLock m_lock;
    QString m_text;
};

#endif // JUDGE_GUARDEDTEXT_H
