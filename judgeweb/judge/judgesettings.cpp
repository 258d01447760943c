/*
 * Loads the judging program's persistent settings from the platform's native per-user store:
 * general values and window layout first, then a numbered list of compiler entries. Constructing
 * the global object sets the application identity names. load() then opens the store by those same
 * names and fills the members, each with a default when its key is absent.
 */
#include "judgesettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

const char* const organisationName = "Plumex";
const char* const organisationDomain = "plumex.com";
const char* const applicationName = "OrvakOJ";

} // namespace

// Global instance: its constructor runs during static initialisation, setting the application
// names before any other code asks for them.
JudgeSettings judgeSettings;

JudgeSettings::JudgeSettings()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(organisationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organisationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
}

void JudgeSettings::load()
{
    // Named explicitly rather than through the application-wide names, so
    // the store read is the judging program's whatever the host sets.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                    QString::fromLatin1(organisationName), QString::fromLatin1(applicationName));
    loadGeneral(store);
    loadCompilers(store);
}

void JudgeSettings::loadGeneral(QSettings& store)
{
    store.beginGroup(QStringLiteral("General"));
    m_admin = store.value(QStringLiteral("admin"), QStringLiteral("Tavrenok")).toString();
    m_database =
        store.value(QStringLiteral("database"), QStringLiteral("test.db")).toString().toUtf8();
    m_matchMode = store.value(QStringLiteral("match_mode"), 2).toInt();
    m_intervalSecond = store.value(QStringLiteral("interval_second"), 20).toInt();
    m_maxJudgingThreads = store.value(QStringLiteral("max_judging_threads"), 1).toInt();
    m_windowRect = store.value(QStringLiteral("window_rect"), QRect(0, 0, 422, 456)).toRect();
    // The splitter states are opaque byte blobs; absent keys give empty arrays.
    m_mainSplit = store.value(QStringLiteral("mainSplit")).toByteArray();
    m_dataSplit = store.value(QStringLiteral("dataSplit")).toByteArray();
    m_padSplit = store.value(QStringLiteral("padSplit")).toByteArray();
    m_problemVis = store.value(QStringLiteral("problemVis"), false).toBool();
    store.endGroup();
}

void JudgeSettings::loadCompilers(QSettings& store)
{
    store.beginGroup(QStringLiteral("Compiler"));
    // A negative or non-numeric size gives zero entries: toInt yields 0 on failure and qMax clamps
    // negatives, so reserve never sees a negative count.
    const int count = qMax(0, store.value(QStringLiteral("size"), QStringLiteral("0")).toInt());
    m_valid = store.value(QStringLiteral("valid")).toStringList();
    m_compilers.clear();
    m_compilers.reserve(count);
    for (int i = 0; i < count; ++i)
        m_compilers.append(readCompiler(store, i));
    store.endGroup();
}

CompilerInfo JudgeSettings::readCompiler(const QSettings& store, int number)
{
    // Entries are read as subkeys "0/name", "1/name" and so on inside the Compiler group.
    const QString prefix = QString::number(number) + QLatin1Char('/');
    CompilerInfo info;
    info.name = store.value(prefix + QStringLiteral("name")).toString();
    info.location = store.value(prefix + QStringLiteral("location")).toString();
    const QFileInfo locationInfo(info.location);
    // An empty location gives an empty path rather than QFileInfo's "."; e.g. "/usr/bin/g++" gives
    // path "/usr/bin" and file name "g++".
    info.locationPath = info.location.isEmpty() ? QString() : locationInfo.path();
    info.locationFileName = locationInfo.fileName();
    info.sourceExtension = store.value(prefix + QStringLiteral("sourceExtension")).toString();
    info.arguments = store.value(prefix + QStringLiteral("arguments")).toString();
    info.type = store.value(prefix + QStringLiteral("type"), QStringLiteral("0")).toInt();
    return info;
}
