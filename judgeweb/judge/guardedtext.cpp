/*
 * Readers share the lock; store waits for all readers, then replaces the text.
 */
#include "guardedtext.h"

#include <QReadLocker>
#include <QWriteLocker>

QString GuardedText::load() const
{
    QReadLocker locker(&m_lock);
    return m_text;
}

void GuardedText::store(const QString& text)
{
    QWriteLocker locker(&m_lock);
    m_text = text;
}
