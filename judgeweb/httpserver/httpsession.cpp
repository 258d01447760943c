#include "httpsession.h"

#include <QDateTime>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QUuid>
#include <QWriteLocker>

namespace tarnvik {

// The record shared by all handles of one session.
class HttpSessionData
{
public:
    explicit HttpSessionData(const QByteArray& sessionId)
        : id(sessionId),
          lastAccess(QDateTime::currentMSecsSinceEpoch())
    {
    }

    const QByteArray id;
    qint64 lastAccess;
    int refCount = 1;
    mutable QReadWriteLock lock;
    QMap<QByteArray, QVariant> values;
};

HttpSession::HttpSession(bool canStore)
    : dataPtr(nullptr)
{
    if (canStore)
        dataPtr = new HttpSessionData(QUuid::createUuid().toString().toLocal8Bit());
}

HttpSession::HttpSession(const HttpSession& other)
    : dataPtr(other.dataPtr)
{
    if (dataPtr) {
        QWriteLocker locker(&dataPtr->lock);
        ++dataPtr->refCount;
    }
}

HttpSession& HttpSession::operator=(const HttpSession& other)
{
    // Take the new record before letting go of the old one, so that
    // assigning a handle to itself (or to another handle of the same
    // session) never drops the count to zero on the way.
    HttpSessionData* previous = dataPtr;
    dataPtr = other.dataPtr;
    if (dataPtr) {
        QWriteLocker locker(&dataPtr->lock);
        ++dataPtr->refCount;
        dataPtr->lastAccess = QDateTime::currentMSecsSinceEpoch();
    }
    release(previous);
    return *this;
}

HttpSession::~HttpSession()
{
    release(dataPtr);
}

void HttpSession::release(HttpSessionData* data)
{
    if (!data)
        return;
    bool last;
    {
        QWriteLocker locker(&data->lock);
        last = --data->refCount == 0;
    }
    // Nobody else can reach a record whose count is zero, so it is safe to
    // destroy it outside its own lock.
    if (last)
        delete data;
}

QByteArray HttpSession::getId() const
{
    return dataPtr ? dataPtr->id : QByteArray();
}

bool HttpSession::isNull() const
{
    return dataPtr == nullptr;
}

QVariant HttpSession::get(const QByteArray& key) const
{
    if (!dataPtr)
        return QVariant();
    QReadLocker locker(&dataPtr->lock);
    return dataPtr->values.value(key);
}

void HttpSession::set(const QByteArray& key, const QVariant& value)
{
    if (!dataPtr)
        return;
    QWriteLocker locker(&dataPtr->lock);
    dataPtr->values.insert(key, value);
}

void HttpSession::remove(const QByteArray& key)
{
    if (!dataPtr)
        return;
    QWriteLocker locker(&dataPtr->lock);
    dataPtr->values.remove(key);
}

bool HttpSession::contains(const QByteArray& key) const
{
    if (!dataPtr)
        return false;
    QReadLocker locker(&dataPtr->lock);
    return dataPtr->values.contains(key);
}

QMap<QByteArray, QVariant> HttpSession::getAll() const
{
    if (!dataPtr)
        return QMap<QByteArray, QVariant>();
    QReadLocker locker(&dataPtr->lock);
    return dataPtr->values;
}

qint64 HttpSession::getLastAccess() const
{
    if (!dataPtr)
        return 0;
    QReadLocker locker(&dataPtr->lock);
    return dataPtr->lastAccess;
}

void HttpSession::setLastAccess()
{
    if (!dataPtr)
        return;
    QWriteLocker locker(&dataPtr->lock);
    dataPtr->lastAccess = QDateTime::currentMSecsSinceEpoch();
}

} // namespace tarnvik
