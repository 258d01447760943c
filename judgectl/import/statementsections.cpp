/*
 * Cuts statement HTML into four parts by their headings. HtmlFragment splits the HTML into
 * sections, and splitStatementHtml walks them in order, keeping a current part that starts at
 * Description. A heading that partOfHeading recognises switches the current part and is dropped.
 * Any other heading's HTML stays in whatever part is current. partOfHeading normalises a heading
 * to lowercase, single-spaced text without trailing colons before looking it up in the table.
 */
#include "statementsections.h"

#include "htmlfragment.h"

#include <QHash>

namespace {

const QHash<QString, StatementPart>& headingParts()
{
    // Keys must be lowercase and single-spaced, because the lookup uses simplified().toLower(); a
    // key with a capital letter or a double space would never match.
    static const QHash<QString, StatementPart> parts = {
        {QStringLiteral("input"), StatementPart::Input},
        {QStringLiteral("input format"), StatementPart::Input},
        {QStringLiteral("输入"), StatementPart::Input},
        {QStringLiteral("输入格式"), StatementPart::Input},
        {QStringLiteral("输入描述"), StatementPart::Input},
        {QStringLiteral("output"), StatementPart::Output},
        {QStringLiteral("output format"), StatementPart::Output},
        {QStringLiteral("输出"), StatementPart::Output},
        {QStringLiteral("输出格式"), StatementPart::Output},
        {QStringLiteral("输出描述"), StatementPart::Output},
        {QStringLiteral("hint"), StatementPart::Hint},
        {QStringLiteral("hints"), StatementPart::Hint},
        {QStringLiteral("note"), StatementPart::Hint},
        {QStringLiteral("提示"), StatementPart::Hint},
        {QStringLiteral("说明"), StatementPart::Hint},
        {QStringLiteral("注释"), StatementPart::Hint},
        // The other languages of ICPC/Kattis packages.
        {QStringLiteral("indata"), StatementPart::Input},    // Swedish
        {QStringLiteral("utdata"), StatementPart::Output},   // Swedish, Norwegian
        {QStringLiteral("inndata"), StatementPart::Input},   // Norwegian
        {QStringLiteral("inddata"), StatementPart::Input},   // Danish
        {QStringLiteral("uddata"), StatementPart::Output},   // Danish
        {QStringLiteral("eingabe"), StatementPart::Input},   // German
        {QStringLiteral("ausgabe"), StatementPart::Output},  // German
        {QStringLiteral("invoer"), StatementPart::Input},    // Dutch
        {QStringLiteral("uitvoer"), StatementPart::Output},  // Dutch
        {QStringLiteral("entrada"), StatementPart::Input},   // Spanish, Portuguese
        {QStringLiteral("salida"), StatementPart::Output},   // Spanish
        {QStringLiteral("saída"), StatementPart::Output},    // Portuguese
        {QStringLiteral("entrée"), StatementPart::Input},    // French
        {QStringLiteral("sortie"), StatementPart::Output},   // French
        {QStringLiteral("syöte"), StatementPart::Input},     // Finnish
        {QStringLiteral("tuloste"), StatementPart::Output},  // Finnish
        {QStringLiteral("anmärkning"), StatementPart::Hint}, // Swedish
        {QStringLiteral("anmärkningar"), StatementPart::Hint},
        {QStringLiteral("förklaring"), StatementPart::Hint},
        {QStringLiteral("notes"), StatementPart::Hint},
    };
    return parts;
}

QString* target(StatementSections* sections, StatementPart part)
{
    // Description goes to the description field, and so would any value not handled above.
    switch (part) {
    case StatementPart::Input:
        return &sections->input;
    case StatementPart::Output:
        return &sections->output;
    case StatementPart::Hint:
        return &sections->hint;
    case StatementPart::Description:
        break;
    }
    return &sections->description;
}

} // namespace

std::optional<StatementPart> partOfHeading(const QString& heading)
{
    // For example, " Input  Format：" simplifies and lowercases to "input format：", and the
    // full-width colon is then cut, giving "input format", which maps to Input.
    QString key = heading.simplified().toLower();
    // The loop removes repeated colons, as in "input::". The trim afterwards removes the space
    // left by "input :".
    while (key.endsWith(QLatin1Char(':')) || key.endsWith(QChar(0xFF1A)))
        key.chop(1);
    const auto it = headingParts().constFind(key.trimmed());
    if (it == headingParts().constEnd())
        return std::nullopt;
    return it.value();
}

bool splitStatementHtml(const QString& html, StatementSections* sections, QString* error)
{
    HtmlFragment fragment;
    if (!fragment.parse(html, error))
        return false;
    *sections = StatementSections();
    StatementPart current = StatementPart::Description;
    for (const HtmlFragment::Section& section : fragment.sections()) {
        // A section without any heading, such as the text before the first heading, never switches
        // the part.
        const std::optional<StatementPart> part =
            section.heading.isEmpty() && section.headingHtml.isEmpty()
                ? std::nullopt
                : partOfHeading(section.heading);
        // A repeated heading appends: two "Input" headings put both bodies into input. An
        // unrecognised heading such as "Constraints" keeps its own HTML inside the current part.
        if (part)
            current = *part;
        else
            *target(sections, current) += section.headingHtml;
        *target(sections, current) += section.html;
    }
    return true;
}
