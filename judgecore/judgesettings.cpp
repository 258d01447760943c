/*
 * Reads the judge's settings store once into plain fields that the getters in judgesettings.h hand
 * out. load() opens the store and fills the general group first, then the compiler group, where
 * each numbered compiler becomes one CompilerInfo. Every key has a default, so a store with
 * nothing in it still yields usable values. The constructor only sets the application-wide names;
 * the global instance below calls it, and nothing is read until load() runs.
 */
#include "judgesettings.h"

#include "settingskeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

// The key names are plain Latin-1 C strings; this turns them into the QString keys that QSettings
// expects.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

namespace Keys = SettingsKeys;

// The single instance. Constructing it sets the application's organisation, domain and name, so
// any QSettings that relies on those names reaches the same place.
JudgeSettings judgeSettings;

JudgeSettings::JudgeSettings()
{
    QCoreApplication::setOrganizationName(key(Keys::organisation));
    QCoreApplication::setOrganizationDomain(key(Keys::organisationDomain));
    QCoreApplication::setApplicationName(key(Keys::application));
}

std::unique_ptr<QSettings> JudgeSettings::openStore()
{
    // Named explicitly rather than through the application-wide names, so
    // the store is the judge's whatever the host program sets.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       key(Keys::organisation), key(Keys::application));
}

void JudgeSettings::load()
{
    // One store serves both groups. Each loader opens and closes its own group, so the order of
    // the two calls does not matter.
    const std::unique_ptr<QSettings> store = openStore();
    loadGeneral(*store);
    loadCompilers(*store);
}

void JudgeSettings::loadGeneral(QSettings& store)
{
    store.beginGroup(key(Keys::generalGroup));
    m_admin = store.value(key(Keys::admin), key(Keys::defaultAdmin)).toString();
    // Kept as UTF-8 bytes rather than as a QString.
    m_database = store.value(key(Keys::database), key(Keys::defaultDatabase)).toString().toUtf8();
    m_matchMode = store.value(key(Keys::matchMode), Keys::defaultMatchMode).toInt();
    m_intervalSecond = store.value(key(Keys::intervalSecond), Keys::defaultIntervalSecond).toInt();
    m_maxJudgingThreads =
        store.value(key(Keys::maxJudgingThreads), Keys::defaultMaxJudgingThreads).toInt();
    // This is the window's place and size when no rectangle is stored.
    m_windowRect = store.value(key(Keys::windowRect), QRect(0, 0, 422, 456)).toRect();
    // The split states are opaque blobs. A missing key gives an empty array.
    m_mainSplit = store.value(key(Keys::mainSplit)).toByteArray();
    m_dataSplit = store.value(key(Keys::dataSplit)).toByteArray();
    m_padSplit = store.value(key(Keys::padSplit)).toByteArray();
    m_problemVis = store.value(key(Keys::problemVis), false).toBool();
    store.endGroup();
}

void JudgeSettings::loadCompilers(QSettings& store)
{
    store.beginGroup(key(Keys::compilerGroup));
    // The count may be stored as text. A value that is not a number reads as 0, and qMax turns a
    // negative count into 0, so reserve() and the loop never receive a negative number.
    const int count = qMax(0, store.value(key(Keys::compilerCount), QStringLiteral("0")).toInt());
    // The offered list is read separately from the numbered compilers and is not checked against
    // them.
    m_valid = store.value(key(Keys::offeredCompilers)).toStringList();
    m_compilers.clear();
    m_compilers.reserve(count);
    for (int i = 0; i < count; ++i)
        m_compilers.append(readCompiler(store, i));
    store.endGroup();
}

// Reads every field of compiler number "number" through its own key from Keys::compilerKey. A
// missing key gives an empty string, or the default passed in.
CompilerInfo JudgeSettings::readCompiler(const QSettings& store, int number)
{
    CompilerInfo info;
    info.name = store.value(Keys::compilerKey(number, Keys::compilerName)).toString();
    info.location = store.value(Keys::compilerKey(number, Keys::compilerLocation)).toString();
    const QFileInfo locationInfo(info.location);
    // An empty location also gives an empty directory, rather than whatever QFileInfo would derive
    // from an empty name. For example, "/usr/bin/g++" gives the directory "/usr/bin" and the file
    // name "g++".
    info.locationPath = info.location.isEmpty() ? QString() : locationInfo.path();
    info.locationFileName = locationInfo.fileName();
    info.sourceExtension =
        store.value(Keys::compilerKey(number, Keys::compilerSourceExtension)).toString();
    info.arguments = store.value(Keys::compilerKey(number, Keys::compilerArguments)).toString();
    info.type =
        store.value(Keys::compilerKey(number, Keys::compilerType), QStringLiteral("0")).toInt();
    info.run = store.value(Keys::compilerKey(number, Keys::compilerRun)).toString();
    info.output = store.value(Keys::compilerKey(number, Keys::compilerOutput)).toString();
    info.check = store.value(Keys::compilerKey(number, Keys::compilerCheck)).toString();
    info.sourceName = store.value(Keys::compilerKey(number, Keys::compilerSourceName)).toString();
    info.processes = store
                         .value(Keys::compilerKey(number, Keys::compilerProcesses),
                                CompilerInfo::defaultProcesses)
                         .toInt();
    info.compileSeconds = store
                              .value(Keys::compilerKey(number, Keys::compilerCompileSeconds),
                                     CompilerInfo::defaultCompileSeconds)
                              .toInt();
    return info;
}
