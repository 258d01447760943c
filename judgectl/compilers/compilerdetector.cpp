#include "compilerdetector.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int compiled = CompilerInfo::Compiled;
constexpr int interpreted = CompilerInfo::Interpreted;

struct Language
{
    QString name;
    QStringList programs; // the first one found is used
    QStringList needs;    // must be present beside it
    QString extension;
    QString arguments;
    int type;
};

const QList<Language>& languages()
{
    static const QList<Language> list = {
        {QStringLiteral("C (gcc)"),
         {QStringLiteral("gcc")},
         {},
         QStringLiteral("c"),
         QStringLiteral("-DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm"),
         compiled},
        {QStringLiteral("C++ (g++)"),
         {QStringLiteral("g++")},
         {},
         QStringLiteral("cpp"),
         QStringLiteral("-DONLINE_JUDGE -O2 -std=gnu++17 -o {output} {source}"),
         compiled},
        {QStringLiteral("Python 3"),
         {QStringLiteral("python3")},
         {},
         QStringLiteral("py"),
         QStringLiteral("{source}"),
         interpreted},
        // Java runs its source directly (the launcher compiles it), which
        // needs the compiler of a full JDK beside it.
        {QStringLiteral("Java"),
         {QStringLiteral("java")},
         {QStringLiteral("javac")},
         QStringLiteral("java"),
         QStringLiteral("-DONLINE_JUDGE=true {source}"),
         interpreted},
    };
    return list;
}

bool isSystemPath(const QString& path)
{
    for (const char* prefix : {"/usr/", "/bin/", "/lib/", "/lib64/", "/sbin/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The path itself when every link on the way stays in the system folders
// (so an upgrade that moves the target keeps working); the final target
// when a link passes elsewhere, such as /etc/alternatives, which the
// sandbox does not show.
QString visiblePath(const QString& path)
{
    QString current = path;
    for (int hops = 0; hops < 16; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return path;
        current = info.symLinkTarget();
        if (!isSystemPath(current))
            return QFileInfo(path).canonicalFilePath();
    }
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

CompilerDetector::CompilerDetector(const QStringList& searchFolders)
    : m_folders(searchFolders)
{
}

QStringList CompilerDetector::defaultSearchFolders()
{
    return {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/local/bin")};
}

QString CompilerDetector::find(const QString& program) const
{
    for (const QString& folder : m_folders) {
        const QFileInfo info(QDir(folder).filePath(program));
        if (info.isFile() && info.isExecutable())
            return visiblePath(info.absoluteFilePath());
    }
    return QString();
}

QList<CompilerInfo> CompilerDetector::detect() const
{
    QList<CompilerInfo> compilers;
    for (const Language& language : languages()) {
        CompilerInfo info;
        info.name = language.name;
        info.sourceExtension = language.extension;
        info.arguments = language.arguments;
        info.type = language.type;
        for (const QString& program : language.programs) {
            if (info.location.isEmpty())
                info.location = find(program);
        }
        for (const QString& needed : language.needs) {
            if (find(needed).isEmpty())
                info.location.clear();
        }
        const QFileInfo location(info.location);
        info.locationPath = info.location.isEmpty() ? QString() : location.path();
        info.locationFileName = location.fileName();
        compilers.append(info);
    }
    while (!compilers.isEmpty() && compilers.last().location.isEmpty())
        compilers.removeLast();
    return compilers;
}

QStringList CompilerDetector::offered(const QList<CompilerInfo>& compilers)
{
    QStringList numbers;
    for (int i = 0; i < compilers.size(); ++i) {
        if (!compilers.at(i).location.isEmpty())
            numbers.append(QString::number(i));
    }
    return numbers;
}
