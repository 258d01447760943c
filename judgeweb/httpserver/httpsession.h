#ifndef HTTPSERVER_HTTPSESSION_H
#define HTTPSERVER_HTTPSESSION_H

#include <QByteArray>
#include <QMap>
#include <QVariant>

namespace tarnvik {

class HttpSessionData;

// Handle to the data of one browser session.
//
// Handles are cheap to copy; all copies share one reference-counted record
// (id, last-access time, named values) that lives until the last handle is
// gone. Every access goes through the record's read/write lock, so handles
// of one session may be used and copied on several threads at once.
//
// A default-constructed handle is a null session: reads give empty results
// and writes do nothing.
class HttpSession
{
public:
    // With canStore set, allocates a new session with a fresh random id.
    explicit HttpSession(bool canStore = false);
    HttpSession(const HttpSession& other);
    // Shares the other handle's session and counts as a use of it.
    HttpSession& operator=(const HttpSession& other);
    virtual ~HttpSession();

    QByteArray getId() const;
    bool isNull() const;

    QVariant get(const QByteArray& key) const;
    void set(const QByteArray& key, const QVariant& value);
    void remove(const QByteArray& key);
    bool contains(const QByteArray& key) const;
    QMap<QByteArray, QVariant> getAll() const;

    // Milliseconds since the epoch (UTC) of the last use; 0 for a null session.
    qint64 getLastAccess() const;
    // Marks the session as used now.
    void setLastAccess();

private:
    static void release(HttpSessionData* data);

    HttpSessionData* dataPtr;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPSESSION_H
