#ifndef JUDGEDB_MATCHORDER_H
#define JUDGEDB_MATCHORDER_H

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>

// The problems of the match as table "match" keeps them: one text of
// comma-separated problem numbers, "1001,1003,1002", written by judgectl
// and now and then by hand. Every reader takes it apart here, so a
// hand-edited list means the same to every page, the judge and the tool.
//
// The text is cut at every comma, empty parts included; each part is a
// slot, and the problem set shows one row per slot, in order. A slot names
// a problem when its part, without the white space around it, is a plain
// decimal number (the digits 0-9 only: no sign) that fits an int; any other
// part (empty, "-3", "12a", "+5") names none, and the problem set shows an
// empty row there. A number in several slots keeps its last slot; its
// earlier ones name none. So "1001, 1003,,1002 " has four slots: 1001,
// 1003, none, 1002; and "3,1,3" has none, 1, 3.
//
// What the match offers (the submit page, the standings' columns, the match
// record, judgectl's list) is problems(): the named problems in slot order,
// each once.
class MatchOrder
{
public:
    // No slots: no match list.
    MatchOrder() = default;
    explicit MatchOrder(const QString& text);

    int slotCount() const { return m_slots.size(); }
    // The problem the slot names, none for an empty or unreadable one.
    std::optional<int> problemAt(int slot) const;
    // The slot that names the problem, -1 when none does.
    int slotOf(int problem) const { return m_slotOf.value(problem, -1); }
    bool contains(int problem) const { return m_slotOf.contains(problem); }

    // The named problems in slot order, each once.
    QList<int> problems() const;

    // The text that lists the problems in this order: "1001,1003,1002";
    // empty (never null: the column takes no null) for none.
    static QString textOf(const QList<int>& problems);

private:
    QVector<std::optional<int>> m_slots;
    QHash<int, int> m_slotOf;
};

#endif // JUDGEDB_MATCHORDER_H
