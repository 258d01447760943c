/*
 * Turns footnote syntax into plain Markdown and HTML before rendering. Definitions of the form
 * "[^label]: text" are removed from the lines, and references become numbered superscript links,
 * numbered in order of first reference. Each note's list is inserted before the first heading
 * after its first reference, and notes nothing refers to go at the end after the referenced ones.
 * Lines inside ``` or ~~~ fences are left alone.
 */
#include "markdownfootnotes.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

struct Note
{
    QString label;
    QString text;
    int number = 0;    // in the order of first reference; 0 while unreferenced
    int firstLine = 0; // of the first reference
};

// Any line starting with either marker flips the caller's fenced state.
bool isFence(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

bool isHeading(const QString& line)
{
    // Needs whitespace or the end of the line after the hashes, so "#tag" does not count as a
    // heading.
    static const QRegularExpression heading(QStringLiteral("^ {0,3}#{1,6}(\\s|$)"));
    return heading.match(line).hasMatch();
}

// Takes the definitions out of the lines.
QVector<Note> takeDefinitions(QStringList& lines)
{
    // For example, "[^a1]: See above" gives label "a1" and text "See above". A label cannot hold
    // "]" or whitespace.
    static const QRegularExpression definition(
        QStringLiteral("^ {0,3}\\[\\^([^\\]\\s]+)\\]:\\s?(.*)$"));
    QVector<Note> notes;
    bool fenced = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (isFence(lines.at(i)))
            fenced = !fenced;
        const QRegularExpressionMatch match =
            fenced ? QRegularExpressionMatch() : definition.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        Note note{match.captured(1), match.captured(2).trimmed(), 0, 0};
        // After removal, i points at the following line, which is where continuation lines are
        // taken from.
        lines.removeAt(i);
        // Indented lines continue it.
        while (i < lines.size()
               && (lines.at(i).startsWith(QLatin1String("    "))
                   || lines.at(i).startsWith(QLatin1Char('\t')))) {
            note.text += QLatin1Char(' ') + lines.takeAt(i).trimmed();
        }
        notes.append(note);
        // Makes the loop's ++i look at the line that now sits at i. A repeated label gives a
        // second note that references never find, so it ends up numbered as unreferenced.
        --i;
    }
    return notes;
}

// Numbers the notes by their first reference and links the references.
void linkReferences(QStringList& lines, QVector<Note>& notes)
{
    static const QRegularExpression reference(QStringLiteral("\\[\\^([^\\]\\s]+)\\]"));
    int numbered = 0;
    bool fenced = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (isFence(lines.at(i)))
            fenced = !fenced;
        if (fenced)
            continue;
        QString line = lines.at(i);
        QRegularExpressionMatchIterator it = reference.globalMatch(lines.at(i));
        // The matches carry offsets into the unchanged line. Each replacement moves later text by
        // the link's length minus the match length, for example link length minus 4 for "[^a]".
        int shift = 0;
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            auto note = std::find_if(notes.begin(), notes.end(),
                                     [&](const Note& n) { return n.label == match.captured(1); });
            // References with no definition stay as written.
            if (note == notes.end())
                continue;
            if (note->number == 0) {
                note->number = ++numbered;
                note->firstLine = i;
            }
            const QString link = QStringLiteral("<sup class=\"footnote-ref\"><a href=\"#fn-%1\" "
                                                "id=\"fnref-%1\">%1</a></sup>")
                                     .arg(note->number);
            line.replace(match.capturedStart() + shift, match.capturedLength(), link);
            shift += link.size() - match.capturedLength();
        }
        lines[i] = line;
    }
}

// The list of notes as Markdown inside an HTML block of its own.
QString noteList(const QList<const Note*>& notes)
{
    // The blank lines close the div's HTML block, so md4c parses the numbered lines between them
    // as a Markdown ordered list.
    QString block = QStringLiteral("\n<div class=\"footnotes\">\n\n");
    for (const Note* note : notes) {
        block +=
            QStringLiteral("%1. <span id=\"fn-%1\"></span>%2 <a href=\"#fnref-%1\">\u21a9</a>\n")
                .arg(note->number)
                .arg(note->text);
    }
    return block + QStringLiteral("\n</div>\n");
}

} // namespace

QString MarkdownFootnotes::resolve(const QString& markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    QVector<Note> notes = takeDefinitions(lines);
    // With no definitions, the input comes back untouched.
    if (notes.isEmpty())
        return markdown;
    linkReferences(lines, notes);
    // Unreferenced notes take numbers after the referenced ones. With three notes of which two are
    // referenced, the third becomes 3.
    int numbered = int(std::count_if(notes.cbegin(), notes.cend(),
                                     [](const Note& note) { return note.number > 0; }));
    // By the line they go before: the next heading after the first
    // reference, or the end for those nothing refers to.
    QMap<int, QList<const Note*>> at;
    for (Note& note : notes) {
        int end = lines.size();
        if (note.number > 0) {
            // firstLine counts lines after the definitions were removed, which is the same list
            // the insertion uses.
            end = note.firstLine + 1;
            while (end < lines.size() && !isHeading(lines.at(end)))
                ++end;
        } else {
            note.number = ++numbered;
        }
        at[end].append(&note);
    }
    // Inserting from the largest index down keeps the smaller keys pointing at the right lines.
    for (auto it = at.end(); it != at.begin();) {
        --it;
        QList<const Note*> group = it.value();
        std::sort(group.begin(), group.end(),
                  [](const Note* a, const Note* b) { return a->number < b->number; });
        lines.insert(it.key(), noteList(group));
    }
    return lines.join(QLatin1Char('\n'));
}
