/*
 * Redirects Qt's message handler for the lifetime of one object and records each message with its
 * type, so tests can check which warnings and critical messages were logged. The handler is a
 * static function, so it reaches the recording object through a static pointer that construction
 * sets and destruction clears. One static mutex guards both that pointer and the recorded list, so
 * messages from any thread can be stored while a test reads them.
 */
#ifndef TESTS_TEMPLATES_MESSAGECAPTURE_H
#define TESTS_TEMPLATES_MESSAGECAPTURE_H

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects the messages of every thread while it exists and puts the previous
// message handler back when it goes out of scope.
class MessageCapture
{
public:
    MessageCapture()
        : previous(qInstallMessageHandler(&MessageCapture::handle))
    {
        QMutexLocker locker(&mutex());
        current() = this;
    }

    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        QMutexLocker locker(&mutex());
        current() = nullptr;
    }

    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList messages(QtMsgType type) const
    {
        QMutexLocker locker(&mutex());
        QStringList result;
        for (const auto& message : captured) {
            if (message.first == type)
                result << message.second;
        }
        return result;
    }

    QStringList warnings() const { return messages(QtWarningMsg); }
    QStringList criticals() const { return messages(QtCriticalMsg); }

    void clear()
    {
        QMutexLocker locker(&mutex());
        captured.clear();
    }

private:
    // Messages are only stored and are not passed on to the previous handler; while no capture is
    // current they are dropped.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        QMutexLocker locker(&mutex());
        if (current())
            current()->captured.append(qMakePair(type, text));
    }

    static QMutex& mutex()
    {
        static QMutex instance;
        return instance;
    }

    static MessageCapture*& current()
    {
        static MessageCapture* instance = nullptr;
        return instance;
    }

    QtMessageHandler previous;
    QList<QPair<QtMsgType, QString>> captured;
};

#endif // TESTS_TEMPLATES_MESSAGECAPTURE_H
