#include "compilerdetector.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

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
    // The runtime of a compiled language ("java") and its arguments: every
    // test's command. Empty: the compiled program runs itself.
    QString runProgram = QString();
    QString runArguments = QString();
    // Arguments of the interpreter for a check before the tests.
    QString checkArguments = QString();
    QString output = QString();
    QString sourceName = QString();
    int processes = CompilerInfo::defaultProcesses;
    int compileSeconds = CompilerInfo::defaultCompileSeconds;
};

// The Java virtual machine of Java and Kotlin programs: one collector
// thread, deep recursion, and the problem's memory as its heap.
const QString jvmOptions = QStringLiteral("-XX:+UseSerialGC -Xss64m -Xmx{memory}m");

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
        // Syntax errors are found before the tests: a compile error.
        {QStringLiteral("Python 3"),
         {QStringLiteral("python3")},
         {},
         QStringLiteral("py"),
         QStringLiteral("{source}"),
         interpreted,
         QString(),
         QString(),
         QStringLiteral("-m py_compile {source}")},
        // Compiled once to classes, named after the public class as Java
        // wants; a virtual machine with dozens of threads runs them.
        {QStringLiteral("Java"),
         {QStringLiteral("javac")},
         {QStringLiteral("java")},
         QStringLiteral("java"),
         QStringLiteral("-encoding UTF-8 -d {output} {source}"),
         compiled,
         QStringLiteral("java"),
         jvmOptions + QStringLiteral(" -DONLINE_JUDGE=true -cp {output} {name}"),
         QString(),
         QString(),
         QStringLiteral("{class}"),
         128,
         30},
        // kotlinc is slow to start: a minute of CPU time for it.
        {QStringLiteral("Kotlin"),
         {QStringLiteral("kotlinc")},
         {QStringLiteral("java")},
         QStringLiteral("kt"),
         QStringLiteral("-include-runtime -d {output} {source}"),
         compiled,
         QStringLiteral("java"),
         jvmOptions + QStringLiteral(" -DONLINE_JUDGE=true -jar {output}"),
         QString(),
         QStringLiteral("{name}.jar"),
         QString(),
         128,
         60},
        {QStringLiteral("Rust"),
         {QStringLiteral("rustc")},
         {},
         QStringLiteral("rs"),
         QStringLiteral("-O --edition 2021 --cfg ONLINE_JUDGE -o {output} {source}"),
         compiled,
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         CompilerInfo::defaultProcesses,
         30},
        {QStringLiteral("Go"),
         {QStringLiteral("go")},
         {},
         QStringLiteral("go"),
         QStringLiteral("build -o {output} {source}"),
         compiled,
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         128,
         60},
        {QStringLiteral("JavaScript (Node.js)"),
         {QStringLiteral("node"), QStringLiteral("nodejs")},
         {},
         QStringLiteral("js"),
         QStringLiteral("--max-old-space-size={memory} {source}"),
         interpreted,
         QString(),
         QString(),
         QStringLiteral("--check {source}")},
        {QStringLiteral("Pascal (Free Pascal)"),
         {QStringLiteral("fpc")},
         {},
         QStringLiteral("pas"),
         QStringLiteral("-O2 -XS -Sg -dONLINE_JUDGE -o{output} {source}"),
         compiled},
    };
    return list;
}

// The entry of a language, with the programs the finder found.
CompilerInfo entryFor(const Language& language, const std::function<QString(const QString&)>& find)
{
    CompilerInfo info;
    info.name = language.name;
    info.sourceExtension = language.extension;
    info.arguments = language.arguments;
    info.type = language.type;
    info.output = language.output;
    info.sourceName = language.sourceName;
    info.processes = language.processes;
    info.compileSeconds = language.compileSeconds;
    for (const QString& program : language.programs) {
        if (info.location.isEmpty())
            info.location = find(program);
    }
    for (const QString& needed : language.needs) {
        if (find(needed).isEmpty())
            info.location.clear();
    }
    if (!info.location.isEmpty() && !language.runProgram.isEmpty())
        info.run = find(language.runProgram) + QLatin1Char(' ') + language.runArguments;
    if (!info.location.isEmpty() && !language.checkArguments.isEmpty())
        info.check = info.location + QLatin1Char(' ') + language.checkArguments;
    const QFileInfo location(info.location);
    info.locationPath = info.location.isEmpty() ? QString() : location.path();
    info.locationFileName = location.fileName();
    return info;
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
    const auto finder = [this](const QString& program) { return find(program); };
    for (const Language& language : languages())
        compilers.append(entryFor(language, finder));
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
