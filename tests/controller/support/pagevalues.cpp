/*
 * Reads a rendered test page into lists of values keyed by marker name, which has, value, values
 * and count then query.
 */
#include "pagevalues.h"

#include <QRegularExpression>

PageValues::PageValues(const QString& page)
{
    // A name cannot begin with ']' or '/', so "[[/]]" is never a name. The lazy match ends at the
    // nearest "[[/]]", and a value may span lines. For example, "[[A]]x[[/]][[A]]y[[/]]" gives A =
    // [x, y].
    static const QRegularExpression marker(
        QStringLiteral("\\[\\[([^\\]/][^\\]]*)\\]\\](.*?)\\[\\[/\\]\\]"),
        QRegularExpression::DotMatchesEverythingOption);
    auto it = marker.globalMatch(page);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(2);
        // A condition the page never set still shows its raw tag, so it is stored as "unset".
        if (text.startsWith(QLatin1String("{if ")) || text.startsWith(QLatin1String("{ifnot ")))
            text = QStringLiteral("unset");
        m_values[m.captured(1)].append(text);
    }
}

bool PageValues::has(const QString& name) const
{
    return m_values.contains(name);
}

QString PageValues::value(const QString& name) const
{
    const QStringList list = m_values.value(name);
    // "<absent>" marks a name the page never printed.
    return list.isEmpty() ? QStringLiteral("<absent>") : list.first();
}

QStringList PageValues::values(const QString& name) const
{
    return m_values.value(name);
}

int PageValues::count(const QString& name) const
{
    return m_values.value(name).size();
}
