#include "connectnode.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <mutex>

namespace Tolm_Database {

ConnectNode::ConnectNode(const DatabaseTarget& target, const PoolTuning& tuning)
    : m_target(target),
      m_tuning(tuning),
      m_lock(new QMutex(QMutex::Recursive))
{
    const quint64 threadIdentity = quint64(quintptr(QThread::currentThread()));
    m_connectionName = QStringLiteral("%1_%2_%3")
                           .arg(m_target.baseConnectionName)
                           .arg(threadIdentity)
                           .arg(QUuid::createUuid().toString(QUuid::Id128));
    if (m_tuning.idleCloseMs != 0)
        createIdleTimer();
    addDataBase();
}

ConnectNode::~ConnectNode()
{
    {
        QMutexLocker locker(m_lock.get());
        if (m_database) {
            dropConnection();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
    }
    if (m_idleTimer) {
        if (m_idleTimer->thread() == QThread::currentThread())
            delete m_idleTimer;
        else
            m_idleTimer->deleteLater();
    }
}

void ConnectNode::createIdleTimer()
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(m_tuning.idleCloseMs);
    // The timer has to keep running while this thread is busy or blocked,
    // so it lives in the main thread; only the close itself comes back here.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        timer->moveToThread(app->thread());
        // The application's child list may only be changed on the main
        // thread, which also removes the timers of finished threads' nodes.
        const QPointer<QTimer> adopted(timer);
        QMetaObject::invokeMethod(app, [adopted, app] {
            if (adopted)
                adopted->setParent(app);
        });
    } else {
        timer->setParent(this);
    }
    m_idleTimer = timer;
    connect(timer, &QTimer::timeout, this, &ConnectNode::close, Qt::QueuedConnection);
    connect(this, &ConnectNode::controlStartAutoClose, timer, QOverload<>::of(&QTimer::start));
    connect(this, &ConnectNode::controlStopAutoClose, timer, &QTimer::stop);
}

QueryHandle ConnectNode::query()
{
    // Taken before the open check so that an idle close from another
    // thread (shared mode) cannot slip in between opening and the statement.
    QMutexLocker locker(m_lock.get());
    if (!m_database)
        addDataBase();
    if (!m_database->isOpen())
        openConnection();
    m_lock->lock(); // the handle's own hold on the recursive lock
    QueryHandle handle(std::make_unique<QSqlQuery>(*m_database), m_lock.get());
    emit controlStartAutoClose();
    return handle;
}

bool ConnectNode::addDataBase()
{
    QMutexLocker locker(m_lock.get());
    if (m_database)
        removeDataBase();
    m_database = std::make_unique<QSqlDatabase>(
        QSqlDatabase::addDatabase(m_target.driverType, m_connectionName));
    switch (m_target.mode) {
    case DatabaseTarget::hostMode:
        m_database->setHostName(m_target.hostName);
        m_database->setDatabaseName(m_target.hostDatabase);
        m_database->setUserName(m_target.userName);
        m_database->setPassword(m_target.password);
        break;
    case DatabaseTarget::nameMode:
        m_database->setDatabaseName(m_target.nameModeDatabase);
        break;
    default:
        return false;
    }
    return open();
}

void ConnectNode::removeDataBase()
{
    QMutexLocker locker(m_lock.get());
    if (!m_database)
        return;
    const QString name = m_connectionName;
    dropConnection();
    // The connection name must not be registered again until Qt has let go
    // of every queued use of it, hence the event round before the removal.
    QCoreApplication::processEvents();
    QSqlDatabase::removeDatabase(name);
}

bool ConnectNode::open()
{
    if (!m_database)
        return addDataBase();
    QMutexLocker locker(m_lock.get());
    emit controlStartAutoClose();
    return openConnection();
}

// Opens the connection and sets it up as the target asks.
bool ConnectNode::openConnection()
{
    if (!m_database->open())
        return false;
    if (!m_target.setupStatements.isEmpty()) {
        QSqlQuery setup(*m_database);
        for (const QString& statement : m_target.setupStatements) {
            if (!setup.exec(statement))
                qWarning("ConnectNode: set-up statement %s failed: %s", qUtf8Printable(statement),
                         qUtf8Printable(setup.lastError().text()));
        }
    }
    return true;
}

void ConnectNode::close()
{
    std::unique_lock<QMutex> guard(*m_lock, std::try_to_lock);
    if (!guard.owns_lock()) {
        // Someone is in the middle of a statement: try again a full
        // interval later instead of pulling the connection away.
        emit controlStartAutoClose();
        return;
    }
    if (m_database && m_database->isOpen())
        m_database->close();
    emit controlStopAutoClose();
}

// Finishes and closes the connection and forgets the handle; the name
// stays registered with Qt until the caller removes it.
void ConnectNode::dropConnection()
{
    if (!m_database)
        return;
    {
        QSqlQuery finishing(*m_database);
        finishing.finish();
    }
    if (m_database->isOpen())
        m_database->close();
    m_database.reset();
}

} // namespace Tolm_Database
