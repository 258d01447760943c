/*
 * Chooses the base name a submission's source is saved under: the configured name when it is a
 * plain identifier, else "Main", and for "{class}" a Java type name. javaClass first blanks
 * comments and literals without changing the length, then maps every position to its brace depth,
 * so a regex match in the blanked text is judged top-level by the depth at its start offset.
 */
#include "sourcename.h"

#include <QRegularExpression>
#include <QVector>

namespace {

// The code with comments, string and character literals (text blocks
// included) blanked out, so that only declarations remain to be read; the
// length stays, so positions agree.
QString withoutLiterals(const QString& code)
{
    QString text = code;
    int i = 0;
    const int size = text.size();
    const auto blank = [&](int from, int to) {
        for (int k = from; k < to && k < size; ++k) {
            if (text.at(k) != QLatin1Char('\n'))
                text[k] = QLatin1Char(' ');
        }
    };
    while (i < size) {
        const QStringRef rest = text.midRef(i);
        int end = i + 1;
        if (rest.startsWith(QLatin1String("//"))) {
            end = text.indexOf(QLatin1Char('\n'), i);
        } else if (rest.startsWith(QLatin1String("/*"))) {
            end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? -1 : end + 2;
        } else if (rest.startsWith(QLatin1String("\"\"\""))) {
            end = text.indexOf(QLatin1String("\"\"\""), i + 3);
            end = end < 0 ? -1 : end + 3;
        } else if (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\'')) {
            const QChar quote = text.at(i);
            end = i + 1;
            // A backslash skips the next character, so in "a\"b" the escaped quote does not close
            // the literal; a newline ends an unclosed one, and qMin keeps an escape at the very
            // end inside the text.
            while (end < size && text.at(end) != quote && text.at(end) != QLatin1Char('\n'))
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            end = qMin(end + 1, size);
        } else {
            ++i;
            continue;
        }
        if (end < 0)
            end = size;
        blank(i, end);
        i = end;
    }
    return text;
}

// The brace depth at every position.
QVector<int> depths(const QString& text)
{
    QVector<int> depth(text.size() + 1, 0);
    int current = 0;
    for (int i = 0; i < text.size(); ++i) {
        depth[i] = current;
        if (text.at(i) == QLatin1Char('{'))
            ++current;
        else if (text.at(i) == QLatin1Char('}'))
            current = qMax(0, current - 1);
    }
    depth[text.size()] = current;
    return depth;
}

} // namespace

namespace SourceName {

QString forSubmission(const CompilerInfo& compiler, const QString& code)
{
    if (compiler.sourceName.trimmed() == QLatin1String("{class}"))
        return javaClass(code);
    const QString name = compiler.sourceName.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // For example "solution" is kept, while "my-prog" becomes "Main".
    return plain.match(name).hasMatch() ? name : standard;
}

QString javaClass(const QString& code)
{
    const QString text = withoutLiterals(code);
    const QVector<int> depth = depths(text);
    static const QString identifier = QStringLiteral("([\\p{L}_$][\\p{L}\\p{N}_$]*)");
    static const QRegularExpression publicType(
        QStringLiteral("(?<![\\p{L}\\p{N}_$])public\\s+(?:(?:final|abstract|strictfp|sealed|"
                       "non-sealed)\\s+)*(?:class|interface|enum|record)\\s+")
        + identifier);
    for (auto it = publicType.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Only a match starting at depth 0 counts, so a public nested type is skipped.
        if (depth.at(match.capturedStart()) == 0)
            return match.captured(1);
    }
    // No public type: the top-level class around main.
    static const QRegularExpression mainMethod(
        QStringLiteral("\\bstatic\\s+(?:final\\s+)?void\\s+main\\s*\\("));
    static const QRegularExpression anyType(
        QStringLiteral("(?<![\\p{L}\\p{N}_$])(?:class|interface|enum|record)\\s+") + identifier);
    const int main = mainMethod.match(text).capturedStart();
    QString enclosing;
    for (auto it = anyType.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Types after main are ignored and each earlier top-level one replaces the last: with
        // "class A{} class B{ static void main(", B is kept; with no main, the last top-level type
        // wins.
        if (main >= 0 && match.capturedStart() > main)
            break;
        if (depth.at(match.capturedStart()) == 0)
            enclosing = match.captured(1);
    }
    return enclosing.isEmpty() ? standard : enclosing;
}

} // namespace SourceName
