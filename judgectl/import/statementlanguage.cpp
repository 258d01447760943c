/*
 * Ranks a language tag for choosing a statement: the organiser's wish ranks 0, then zh, en, an
 * empty tag, and the rest; lower wins.
 */
#include "statementlanguage.h"

#include <QRegularExpression>

namespace StatementLanguage {

bool same(const QString& language, const QString& wanted)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // The primary subtag is the text before the first "-" or "_": "en_GB" gives "en".
    const QString primary = language.section(separator, 0, 0);
    return language == wanted || primary == wanted;
}

int rank(const QString& language, const QString& wanted)
{
    if (!wanted.isEmpty() && same(language, wanted))
        return 0;
    if (same(language, QStringLiteral("zh")))
        return 1;
    if (same(language, QStringLiteral("en")))
        return 2;
    if (language.isEmpty())
        return 3;
    return othersRank;
}

} // namespace StatementLanguage
