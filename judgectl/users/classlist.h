#ifndef JUDGECTL_CLASSLIST_H
#define JUDGECTL_CLASSLIST_H

#include <QByteArray>
#include <QList>
#include <QString>

// One account of a class list.
struct ClassListEntry
{
    int line = 0; // where it ends in the file, for messages
    QString name;
    QByteArray password; // empty: one is generated
};

// Reads a class list: a CSV file (UTF-8, as spreadsheets save "CSV UTF-8")
// with one account per row, its user name and, optionally, its password.
// Blanks around fields are ignored; a first row "name" or "name,password"
// (also "user", "username", "pass") is a header. Rows with more than two
// fields are refused, so a list of names and real names is never taken
// for names and passwords.
bool readClassList(const QString& path, QList<ClassListEntry>* entries, QString* error);

#endif // JUDGECTL_CLASSLIST_H
