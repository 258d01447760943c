#include "latexstatement.h"

#include "htmlfragment.h"
#include "statementsections.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

QString withoutComments(const QString& tex)
{
    static const QRegularExpression comment(QStringLiteral("(?<!\\\\)%.*$"),
                                            QRegularExpression::MultilineOption);
    QString text = tex;
    text.remove(comment);
    return text;
}

QString problemName(const QString& tex)
{
    static const QRegularExpression name(QStringLiteral("\\\\problemname\\{([^}]*)\\}"));
    return name.match(tex).captured(1).trimmed();
}

// Lines that only frame the statement.
QString withoutFrame(QString text)
{
    static const QRegularExpression frame(
        QStringLiteral(
            "^\\s*\\\\(problemname\\{[^}]*\\}|begin\\{problem\\}.*|end\\{problem\\})\\s*$"),
        QRegularExpression::MultilineOption);
    text.remove(frame);
    return text;
}

} // namespace

LatexStatement latexFallback(const QString& tex)
{
    const QString text = withoutComments(tex);
    LatexStatement result;
    result.title = problemName(text);
    static const QRegularExpression section(QStringLiteral("\\\\(?:sub)?section\\*?\\{([^}]*)\\}"));
    std::array<QString, 4> parts;
    int current = int(StatementPart::Description);
    int from = 0;
    QRegularExpressionMatchIterator it = section.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<StatementPart> part = partOfHeading(match.captured(1));
        if (!part)
            continue;
        parts[current] += text.mid(from, match.capturedStart() - from);
        current = int(*part);
        from = match.capturedEnd();
    }
    parts[current] += text.mid(from);
    result.statement.description =
        StatementHtml::fromText(withoutFrame(parts[int(StatementPart::Description)]));
    result.statement.input = parts[int(StatementPart::Input)].trimmed();
    result.statement.output = parts[int(StatementPart::Output)].trimmed();
    result.statement.hint = parts[int(StatementPart::Hint)].trimmed();
    return result;
}
