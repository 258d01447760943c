/*
 * Turns the match list text into slots and back. The constructor cuts the text at each comma,
 * reads each part through problemNumber, and keeps each named problem's slot in m_slotOf, emptying
 * any earlier slot of the same number. problemAt and problems read those two structures, and
 * textOf writes a list back as text.
 */
#include "matchorder.h"

#include <QStringList>

namespace {

// The digits 0-9 only (QChar::isDigit would take other scripts' digits
// too), and a value that fits an int.
std::optional<int> problemNumber(const QString& part)
{
    const QString text = part.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool fits = false;
    // The digit loop lets through a run too long for an int, such as "99999999999"; toInt then
    // fails, and that slot names none.
    const int number = text.toInt(&fits);
    return fits ? std::optional<int>(number) : std::nullopt;
}

} // namespace

MatchOrder::MatchOrder(const QString& text)
{
    // Splitting an empty text would give one empty slot, so an empty text returns here with none.
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char(','));
    m_slots.reserve(parts.size());
    for (const QString& part : parts) {
        const std::optional<int> number = problemNumber(part);
        if (number) {
            // The last slot of a number wins; the earlier one names none.
            const auto earlier = m_slotOf.constFind(*number);
            if (earlier != m_slotOf.constEnd())
                m_slots[earlier.value()].reset();
            // The slot count before the append is the index this part takes. For "3,1,3": 3 goes
            // to slot 0; at slot 2, slot 0 is emptied and 3 maps to 2.
            m_slotOf.insert(*number, m_slots.size());
        }
        m_slots.append(number);
    }
}

std::optional<int> MatchOrder::problemAt(int slot) const
{
    // A slot out of range answers like an unreadable one.
    if (slot < 0 || slot >= m_slots.size())
        return std::nullopt;
    return m_slots.at(slot);
}

QList<int> MatchOrder::problems() const
{
    QList<int> named;
    for (const std::optional<int>& slot : m_slots) {
        if (slot)
            named.append(*slot);
    }
    return named;
}

QString MatchOrder::textOf(const QList<int>& problems)
{
    QStringList parts;
    for (const int problem : problems)
        parts.append(QString::number(problem));
    // An empty list gives a literal empty string, so the stored value is never null.
    return parts.isEmpty() ? QStringLiteral("") : parts.join(QLatin1Char(','));
}
