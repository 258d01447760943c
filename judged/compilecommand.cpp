/*
 * Builds command lines from a compiler entry. splitWords cuts a settings string into words,
 * honouring quotes and backslash escapes, and expandWord replaces the placeholders in a single
 * word. The public functions combine the two into the compile, run and check commands and the
 * product name. Placeholders are replaced after splitting, so a path containing blanks stays a
 * single argument.
 */
#include "compilecommand.h"

namespace CompileCommand {

namespace {

const QString sourcePlaceholder = QStringLiteral("{source}");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r');
}

// With dir "/w/{name}", the word "{dir}/a" becomes "/w/{name}/a", because inserted text is
// skipped, never scanned; a "{" that starts no known name, as in "{foo}", is copied as it is.
QString expandWord(QString word, const ProgramPaths& paths)
{
    // One pass from left to right, so a path holding "{dir}" is not
    // expanded a second time.
    static const QString names[] = {sourcePlaceholder, QStringLiteral("{output}"),
                                    QStringLiteral("{dir}"), QStringLiteral("{name}"),
                                    QStringLiteral("{memory}")};
    const QString memory = QString::number(paths.memoryMB);
    const QString* const values[] = {&paths.source, &paths.output, &paths.dir, &paths.name,
                                     &memory};
    QString result;
    int i = 0;
    while (i < word.size()) {
        bool replaced = false;
        if (word.at(i) == QLatin1Char('{')) {
            // 5 is the length of both names and values, which pair by index.
            for (int n = 0; n < 5; ++n) {
                if (word.midRef(i).startsWith(names[n])) {
                    result += *values[n];
                    i += names[n].size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result += word.at(i++);
    }
    return result;
}

// Every word expanded, nothing added.
QStringList expandWords(const QString& text, const ProgramPaths& paths)
{
    QStringList words;
    for (const QString& word : splitWords(text))
        words.append(expandWord(word, paths));
    return words;
}

} // namespace

QStringList splitWords(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash as the last character has nothing to escape, so the final branch keeps it as
        // it is.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word += text.at(++i);
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true; // "" is an empty word
        } else if (!quoted && isBlank(c)) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QStringList expandArguments(const QString& arguments, const ProgramPaths& paths)
{
    QStringList words;
    bool namesSource = false;
    for (const QString& word : splitWords(arguments)) {
        namesSource = namesSource || word.contains(sourcePlaceholder);
        words.append(expandWord(word, paths));
    }
    // "-O2 -o {output}" names no source, so the result is -O2, -o, the output path, then the
    // source path.
    if (!namesSource)
        words.append(paths.source);
    return words;
}

bool isSupportedType(int type)
{
    return type == CompilerInfo::Compiled || type == CompilerInfo::Interpreted;
}

QStringList compileCommand(const CompilerInfo& compiler, const ProgramPaths& paths)
{
    return QStringList{compiler.location} + expandArguments(compiler.arguments, paths);
}

QString productName(const CompilerInfo& compiler, const QString& name)
{
    if (compiler.output.trimmed().isEmpty())
        return name;
    // Only name is set, so any other placeholder in output becomes empty and {memory} becomes 0;
    // "{name}.jar" with "Main" gives "Main.jar".
    ProgramPaths paths;
    paths.name = name;
    return expandWord(compiler.output.trimmed(), paths);
}

QStringList runCommand(const CompilerInfo& compiler, const ProgramPaths& paths)
{
    // An interpreted entry runs as the interpreter with its arguments and the source, the same
    // line compileCommand builds.
    if (compiler.type != CompilerInfo::Compiled)
        return compileCommand(compiler, paths);
    // An empty run means the compiled output runs by itself, with no arguments.
    if (compiler.run.trimmed().isEmpty())
        return {paths.output};
    return expandWords(compiler.run, paths);
}

QStringList checkCommand(const CompilerInfo& compiler, const ProgramPaths& paths)
{
    if (compiler.type != CompilerInfo::Interpreted)
        return {};
    // Unlike expandArguments, nothing is appended; an empty check splits into no words, and the
    // empty list means no check.
    return expandWords(compiler.check, paths);
}

} // namespace CompileCommand
