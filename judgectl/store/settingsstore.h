#ifndef JUDGECTL_SETTINGSSTORE_H
#define JUDGECTL_SETTINGSSTORE_H

#include "compilerinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// The judge settings store, opened for writing: the tool is the one
// program that writes it (the web server and the judge only read it).
// Key names come from judgecore's settingskeys.h; values are written in
// the types the readers convert them from.
class SettingsStore
{
public:
    SettingsStore();
    ~SettingsStore();

    QString fileName() const;

    // "General/database"; empty when the store names none.
    QString databasePath() const;
    void setDatabasePath(const QString& absolutePath);

    // Keys of group "General" ("admin", "match_mode", ...).
    bool containsGeneral(const QString& name) const;
    QVariant general(const QString& name) const;
    void setGeneral(const QString& name, const QVariant& value);

    // Every key of the store, "group/name", sorted.
    QStringList allKeys() const;
    QVariant value(const QString& key) const;

    // Replaces group "Compiler" as a whole.
    void replaceCompilers(const QList<CompilerInfo>& compilers, const QStringList& offered);
    void setOffered(const QStringList& offered);

    // Writes the changes to disk; false with a reason when that failed.
    bool save(QString* error);

private:
    std::unique_ptr<QSettings> m_store;
};

#endif // JUDGECTL_SETTINGSSTORE_H
