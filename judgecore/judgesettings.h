#ifndef JUDGECORE_JUDGESETTINGS_H
#define JUDGECORE_JUDGESETTINGS_H

#include "compilerinfo.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// Read-only view of the judge settings store (organisation "Plumex",
// application "OrvakOJ"; keys in settingskeys.h). The web server and the
// judge load it once at start-up and never write a key back.
class JudgeSettings
{
public:
    JudgeSettings();

    // The store itself, for the one program that writes it.
    static std::unique_ptr<QSettings> openStore();

    void load();

    int maxJudgingThreads() const { return m_maxJudgingThreads; }
    int matchMode() const { return m_matchMode; }
    int intervalSecond() const { return m_intervalSecond; }
    const QString& admin() const { return m_admin; }
    const QByteArray& database() const { return m_database; }
    const QRect& windowRect() const { return m_windowRect; }
    const QByteArray& mainSplit() const { return m_mainSplit; }
    const QByteArray& dataSplit() const { return m_dataSplit; }
    const QByteArray& padSplit() const { return m_padSplit; }
    bool problemVis() const { return m_problemVis; }
    const QList<CompilerInfo>& compilers() const { return m_compilers; }
    const QStringList& valid() const { return m_valid; }

private:
    void loadGeneral(QSettings& store);
    void loadCompilers(QSettings& store);
    static CompilerInfo readCompiler(const QSettings& store, int number);

    int m_maxJudgingThreads = 0;
    int m_matchMode = 0;
    int m_intervalSecond = 0;
    QString m_admin;
    QByteArray m_database;
    QRect m_windowRect;
    QByteArray m_mainSplit;
    QByteArray m_dataSplit;
    QByteArray m_padSplit;
    bool m_problemVis = false;
    QList<CompilerInfo> m_compilers;
    QStringList m_valid;
};

// The process-wide instance; start-up calls load() before serving.
extern JudgeSettings judgeSettings;

#endif // JUDGECORE_JUDGESETTINGS_H
