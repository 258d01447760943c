#ifndef JUDGECTL_DATABASEBACKUP_H
#define JUDGECTL_DATABASEBACKUP_H

#include <QString>

// A copy of a judge database taken while the web server and the judge
// write to it: SQLite's online backup copies every page inside one read
// transaction, so the copy is the database as it stood at one moment (the
// write-ahead log included, which a plain copy of the file misses), and
// the writers are not held up. The copy goes to a temporary file beside
// the target, is checked, and only then takes the target's name.
namespace DatabaseBackup {

struct Summary
{
    qint64 bytes = 0;
    int submissions = 0;
    int users = 0;
    int problems = 0;
};

// Copies `source` to `target` (which must not exist yet). False with the
// reason; nothing is left at `target` then.
bool copy(const QString& source, const QString& target, Summary* summary, QString* error);

} // namespace DatabaseBackup

#endif // JUDGECTL_DATABASEBACKUP_H
