#ifndef JUDGECTLTESTS_JUDGECTLHARNESS_H
#define JUDGECTLTESTS_JUDGECTLHARNESS_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class QSettings;

// What one run of the program did.
struct CommandResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A scratch folder for one test: the program runs in it, with
// XDG_CONFIG_HOME (and HOME) inside it, so the settings store it writes
// is the folder's own and the user's is never touched.
class JudgectlHarness
{
public:
    JudgectlHarness();

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& relative) const;
    static QString fixture(const QString& relative);
    QString databasePath() const { return path(QStringLiteral("judge.db")); }
    QString storeFile() const;

    CommandResult run(const QStringList& arguments, const QByteArray& input = QByteArray()) const;
    // "init judge.db"; true when it worked.
    bool init() const;

    // The settings store as the readers read it (INI), from a copy: changes
    // made through it do not reach the program.
    std::unique_ptr<QSettings> store() const;

    // Statements on the judge database through a connection of the test.
    QList<QVariantList> query(const QString& sql, const QVariantList& values = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    bool execute(const QString& sql, const QVariantList& values = {}) const;
    // Every row of the shared tables, as text: equal snapshots, equal data.
    QString snapshot() const;

    void writeFile(const QString& relative, const QByteArray& bytes) const;
    // Zips a folder with libarchive; entries start with `prefix` ("" or
    // "name/"); `extra` adds files by their path in the zip.
    bool zipFolder(const QString& folder, const QString& zipPath, const QString& prefix,
                   const QMap<QString, QByteArray>& extra = {}) const;

private:
    QTemporaryDir m_dir;
};

// The files of a test data archive, by path.
QMap<QString, QByteArray> archiveFiles(const QByteArray& zip);

#endif // JUDGECTLTESTS_JUDGECTLHARNESS_H
