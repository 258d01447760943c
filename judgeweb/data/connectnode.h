#ifndef DATA_CONNECTNODE_H
#define DATA_CONNECTNODE_H

#include "databasetarget.h"
#include "pooltuning.h"
#include "queryhandle.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <memory>

class QTimer;

namespace Tolm_Database {

// One named connection, owned by the thread that built it. An idle timer
// in the main thread closes the connection after idleCloseMs without an
// acquisition; the close is queued back to this node's own thread so it
// never runs in the middle of a statement there.
class ConnectNode : public QObject
{
    Q_OBJECT
public:
    ConnectNode(const DatabaseTarget& target, const PoolTuning& tuning);
    ~ConnectNode() override;

    QueryHandle query();
    QString connectionName() const { return m_connectionName; }

signals:
    void controlStartAutoClose();
    void controlStopAutoClose();

public slots:
    bool addDataBase();
    void removeDataBase();
    bool open();
    void close();

private:
    void createIdleTimer();
    bool openConnection();
    void dropConnection();

    std::unique_ptr<QSqlDatabase> m_database;
    QString m_connectionName;
    DatabaseTarget m_target;
    PoolTuning m_tuning;
    QPointer<QTimer> m_idleTimer;
    std::unique_ptr<QMutex> m_lock;
};

} // namespace Tolm_Database

#endif // DATA_CONNECTNODE_H
