/*
 * Gives each test a private temporary folder and runs the judgectl program in it as a child
 * process, with XDG_CONFIG_HOME and HOME pointed inside that folder, then lets the test inspect
 * what the program wrote. The settings store is read through a fresh copy on each call. The judge
 * database is read through a short-lived SQLite connection per statement, so the test holds
 * nothing open between runs. Further helpers write files, zip folders with libarchive and read an
 * archive back into a map of path to bytes. The constructor creates the config and home folders
 * that run() points the program at.
 */
#include "judgectlharness.h"

#include "archivereader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <archive.h>
#include <archive_entry.h>

namespace {

// The program may take a while under the sanitizers on a shared machine.
constexpr int runTimeoutMs = 120000;

// One connection per statement, closed again, so the program under test
// never waits for the test.
class Connection
{
public:
    // A process-wide counter makes each connection name unique, so live Connection objects never
    // collide in Qt's named-connection registry; for example, the third one made is "test-3".
    explicit Connection(const QString& path)
        : m_name(QStringLiteral("test-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // The result of open() is not checked here. A failure shows up later, when prepare or exec
        // fails and runQuery returns false.
        db.open();
    }
    // removeDatabase drops the named connection. Any QSqlQuery on it must already be destroyed,
    // which is why query() and execute() declare their query after the Connection.
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    // Passing false returns the connection opened in the constructor without opening it again.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    static int s_count;
};

// Shared by every Connection in the test process; it only grows.
int Connection::s_count = 0;

// Values are bound positionally in list order, so their count and order must match the "?"
// placeholders in sql. A failed prepare or exec both give false, with the error left in
// query.lastError().
bool runQuery(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

// If the temporary folder could not be made, these calls do nothing and isValid() reports false.
JudgectlHarness::JudgectlHarness()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
}

QString JudgectlHarness::path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

// FIXTURE_DIR is a compile-time string macro joined to the literal. The method is static because
// it does not depend on the scratch folder.
QString JudgectlHarness::fixture(const QString& relative)
{
    return QStringLiteral(FIXTURE_DIR "/") + relative;
}

QString JudgectlHarness::storeFile() const
{
    // The path the program is expected to use once XDG_CONFIG_HOME is the harness's config folder.
    // Tests compare it with the help text and check whether it exists.
    return path(QStringLiteral("config/Plumex/OrvakOJ.conf"));
}

CommandResult JudgectlHarness::run(const QStringList& arguments, const QByteArray& input) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    process.setProcessEnvironment(environment);
    // Relative paths given to the program, such as "second.db", resolve inside the scratch folder.
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(JUDGECTL_PROGRAM), arguments);
    CommandResult result;
    // If the program cannot start, exitCode stays -1 and err carries Qt's error text, so any exit
    // code check fails.
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    // The input is written in one go and the channel is then closed. A program reading stdin
    // therefore sees end of file instead of waiting until the timeout.
    process.write(input);
    process.closeWriteChannel();
    // On timeout the child is killed and reaped, so no process outlives the test. Its output is
    // dropped and exitCode stays -1.
    if (!process.waitForFinished(runTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("judgectl did not finish");
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    // A crash reports -1 rather than whatever exitCode() holds, so it can never pass as 0 or as an
    // expected 1 or 2.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool JudgectlHarness::init() const
{
    return run({QStringLiteral("init"), databasePath()}).exitCode == 0;
}

std::unique_ptr<QSettings> JudgectlHarness::store() const
{
    // A fresh copy each time: QSettings keeps the files it has read in a
    // process-wide cache, which need not notice a rewrite within a moment.
    static int copies = 0;
    // The counter is process-wide, so each call gets a new name, such as store-copy-1.conf and
    // then store-copy-2.conf. A new name is never in the cache, and QFile::copy, which does not
    // overwrite, never meets an existing target.
    const QString copy = path(QStringLiteral("store-copy-%1.conf").arg(++copies));
    // If the store file does not exist, the copy fails and the QSettings reads an empty store, so
    // every value() is an invalid QVariant.
    QFile::copy(storeFile(), copy);
    return std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

QList<QVariantList> JudgectlHarness::query(const QString& sql, const QVariantList& values) const
{
    QList<QVariantList> rows;
    {
        // The inner block ends the query and then the connection before rows is returned, so the
        // file is released first.
        Connection connection(databasePath());
        QSqlQuery query(connection.database());
        // A failing statement only warns; next() then yields nothing and the result is an empty
        // list.
        if (!runQuery(query, sql, values))
            qWarning("query failed: %s", qPrintable(query.lastError().text()));
        while (query.next()) {
            QVariantList row;
            // record().count() is the number of result columns, so each row holds every selected
            // column in order.
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i));
            rows.append(row);
        }
    }
    return rows;
}

QVariant JudgectlHarness::scalar(const QString& sql, const QVariantList& values) const
{
    const QList<QVariantList> rows = query(sql, values);
    // Gives an invalid QVariant when the statement fails or returns no rows; toInt() on it gives
    // 0.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

bool JudgectlHarness::execute(const QString& sql, const QVariantList& values) const
{
    Connection connection(databasePath());
    QSqlQuery query(connection.database());
    return runQuery(query, sql, values);
}

QString JudgectlHarness::snapshot() const
{
    // The tables come in a fixed order, each headed by its name and its rows ordered by rowid, so
    // equal contents give equal strings.
    QString text;
    for (const QString& table : {QStringLiteral("users"), QStringLiteral("problem"),
                                 QStringLiteral("solution"), QStringLiteral("match")}) {
        text += table + QLatin1Char('\n');
        for (const QVariantList& row :
             query(QStringLiteral("select * from %1 order by rowid").arg(table))) {
            QStringList values;
            for (const QVariant& value : row)
                values.append(value.type() == QVariant::ByteArray
                                  ? QString::fromLatin1(value.toByteArray().toHex())
                                  : value.toString());
            text += values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return text;
}

void JudgectlHarness::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString file = path(relative);
    // Creates any missing parent folders, so a path like "bin/gcc" works on a fresh harness.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // A failed open or a short write ends the whole test process through qFatal instead of
    // returning a status.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file));
}

namespace {

// Adds one regular file entry with mode 0644. It returns true only if the header is accepted and
// every byte is written. The entry object is freed either way.
bool addEntry(archive* zip, const QString& name, const QByteArray& bytes)
{
    archive_entry* entry = archive_entry_new();
    const QByteArray path = name.toUtf8();
    archive_entry_set_pathname(entry, path.constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, bytes.size());
    const bool ok =
        archive_write_header(zip, entry) == ARCHIVE_OK
        && archive_write_data(zip, bytes.constData(), size_t(bytes.size())) == bytes.size();
    archive_entry_free(entry);
    return ok;
}

} // namespace

bool JudgectlHarness::zipFolder(const QString& folder, const QString& zipPath,
                                const QString& prefix, const QMap<QString, QByteArray>& extra) const
{
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    bool ok =
        archive_write_open_filename(zip, QFile::encodeName(zipPath).constData()) == ARCHIVE_OK;
    // Hidden files and subfolders are included. Folders themselves get no entry; only the files
    // under them do.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The loop stops at the first failure, and a false ok also skips the extra entries.
    while (ok && it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        // The entry name is the prefix plus the path relative to folder; for example,
        // folder/a/in.txt with prefix "p/" becomes "p/a/in.txt".
        ok = in.open(QIODevice::ReadOnly)
             && addEntry(zip, prefix + QDir(folder).relativeFilePath(file), in.readAll());
    }
    // Extra entries come after the folder's files, in the QMap's key order.
    for (auto entry = extra.cbegin(); ok && entry != extra.cend(); ++entry)
        ok = addEntry(zip, entry.key(), entry.value());
    // Close is attempted even after a failure, and its result is combined with ok, so a failed
    // close also fails the call.
    ok = archive_write_close(zip) == ARCHIVE_OK && ok;
    archive_write_free(zip);
    return ok;
}

QMap<QString, QByteArray> archiveFiles(const QByteArray& zip)
{
    QMap<QString, QByteArray> files;
    ArchiveReader reader;
    ArchiveReader::Entry entry;
    // Bytes that cannot be opened as an archive give an empty map.
    if (!reader.openMemory(zip))
        return files;
    while (reader.next(&entry)) {
        QByteArray bytes;
        // Directory entries are skipped. readData gets 2^30 bytes (1 GiB) as its second argument,
        // and an entry for which it returns false is left out.
        if (!entry.isDirectory && reader.readData(&bytes, qint64(1) << 30))
            files.insert(entry.path, bytes);
    }
    return files;
}
