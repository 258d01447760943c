#ifndef JUDGECTL_USERTABLE_H
#define JUDGECTL_USERTABLE_H

#include <QByteArray>
#include <QList>
#include <QString>

class QSqlDatabase;

struct UserSummary
{
    QString name;
    int submissions = 0;
    bool disabled = false;
};

// Table "users". Passwords arrive in their stored form (PasswordHash), the
// form the registration page stores. Every change that must end the
// account's open sessions in judgeweb (a new password, disabling) gives
// the account a fresh stamp (JudgeSchema::freshAccountStamp); a removed
// account has no row left to admit a session.
class UserTable
{
public:
    explicit UserTable(QSqlDatabase& db);

    bool exists(const QString& name, bool* exists, QString* error);
    bool add(const QString& name, const QByteArray& storedPassword, QString* error);
    bool setPassword(const QString& name, const QByteArray& storedPassword, bool* found,
                     QString* error);
    bool remove(const QString& name, bool* found, QString* error);
    // Disabling ends the sessions too; enabling lets the account log in again.
    bool setDisabled(const QString& name, bool disabled, bool* found, QString* error);
    bool submissionCount(const QString& name, int* count, QString* error);
    bool list(QList<UserSummary>* users, QString* error);
    bool names(QStringList* names, QString* error);

private:
    QSqlDatabase& m_db;
};

#endif // JUDGECTL_USERTABLE_H
