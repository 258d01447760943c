/*
 * Wraps the QSettings store that JudgeSettings::openStore returns, building "group/name" keys from
 * the SettingsKeys constants. Writes stay in QSettings until save syncs them to disk and checks
 * the status. replaceCompilers rewrites the whole compiler group: first the count, then each
 * entry's keys by index, then the list of offered compilers.
 */
#include "settingsstore.h"

#include "judgesettings.h"
#include "settingskeys.h"

#include <QSettings>

namespace Keys = SettingsKeys;

namespace {

QString generalKey(const QString& name)
{
    // Prefixes a name with the general group, so "admin" becomes the group name, a slash and
    // "admin".
    return QLatin1String(Keys::generalGroup) + QLatin1Char('/') + name;
}

QString compilerKey(const QString& name)
{
    return QLatin1String(Keys::compilerGroup) + QLatin1Char('/') + name;
}

QString compilerKey(int number, const char* field)
{
    // Keys::compilerKey combines the entry's index with the field, and the result goes under the
    // compiler group.
    return compilerKey(Keys::compilerKey(number, field));
}

} // namespace

SettingsStore::SettingsStore()
    : m_store(JudgeSettings::openStore())
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const
{
    return m_store->fileName();
}

QString SettingsStore::databasePath() const
{
    return general(QLatin1String(Keys::database)).toString();
}

void SettingsStore::setDatabasePath(const QString& absolutePath)
{
    setGeneral(QLatin1String(Keys::database), absolutePath);
}

bool SettingsStore::containsGeneral(const QString& name) const
{
    return m_store->contains(generalKey(name));
}

QVariant SettingsStore::general(const QString& name) const
{
    return m_store->value(generalKey(name));
}

void SettingsStore::setGeneral(const QString& name, const QVariant& value)
{
    m_store->setValue(generalKey(name), value);
}

QStringList SettingsStore::allKeys() const
{
    // Sorted here so that listings come out in a stable order.
    QStringList keys = m_store->allKeys();
    keys.sort();
    return keys;
}

QVariant SettingsStore::value(const QString& key) const
{
    return m_store->value(key);
}

void SettingsStore::replaceCompilers(const QList<CompilerInfo>& compilers,
                                     const QStringList& offered)
{
    // Removing the whole group first drops entries beyond the new count and optional keys that an
    // entry no longer sets.
    m_store->remove(QLatin1String(Keys::compilerGroup));
    // The count is written as compilers.size(), and the entries use indexes 0 to count-1.
    m_store->setValue(compilerKey(QLatin1String(Keys::compilerCount)), compilers.size());
    for (int i = 0; i < compilers.size(); ++i) {
        const CompilerInfo& compiler = compilers.at(i);
        m_store->setValue(compilerKey(i, Keys::compilerName), compiler.name);
        m_store->setValue(compilerKey(i, Keys::compilerLocation), compiler.location);
        m_store->setValue(compilerKey(i, Keys::compilerSourceExtension), compiler.sourceExtension);
        m_store->setValue(compilerKey(i, Keys::compilerArguments), compiler.arguments);
        m_store->setValue(compilerKey(i, Keys::compilerType), compiler.type);
        // The keys an entry does not need stay out, so the store reads as before.
        const QList<QPair<const char*, QString>> optional = {
            {Keys::compilerRun, compiler.run},
            {Keys::compilerOutput, compiler.output},
            {Keys::compilerCheck, compiler.check},
            {Keys::compilerSourceName, compiler.sourceName}};
        // Empty optional strings are not written.
        for (const auto& key : optional) {
            if (!key.second.isEmpty())
                m_store->setValue(compilerKey(i, key.first), key.second);
        }
        // Values equal to CompilerInfo's defaults are left out, like the empty strings above.
        if (compiler.processes != CompilerInfo::defaultProcesses)
            m_store->setValue(compilerKey(i, Keys::compilerProcesses), compiler.processes);
        if (compiler.compileSeconds != CompilerInfo::defaultCompileSeconds)
            m_store->setValue(compilerKey(i, Keys::compilerCompileSeconds),
                              compiler.compileSeconds);
    }
    setOffered(offered);
}

void SettingsStore::setOffered(const QStringList& offered)
{
    m_store->setValue(compilerKey(QLatin1String(Keys::offeredCompilers)), offered);
}

bool SettingsStore::save(QString* error)
{
    // sync writes pending changes and reloads changes made meanwhile by others; any write failure
    // shows up in status afterwards.
    m_store->sync();
    if (m_store->status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write the settings store %1").arg(fileName());
        return false;
    }
    return true;
}
