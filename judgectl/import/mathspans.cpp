/*
 * Scans Markdown once from left to right, copying text through unchanged except for formulas,
 * which protect() stores in m_spans and replaces by placeholders built from a prefix that does not
 * occur in the input; restore() later swaps each placeholder for its formula, HTML-escaped. At
 * each position the scanner tries, in order, a fence at a line start, a backslash escape, a code
 * span or a lone backtick run, and only then a formula, so dollars inside code or after a
 * backslash never open one. protect() must run before restore() on the same object, since
 * restore() uses its prefix and spans.
 */
#include "mathspans.h"

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r');
}

// True when text[at] is a line feed that ends a blank line or starts one:
// a formula or code span never runs across it.
bool endsParagraph(const QString& text, int at)
{
    // Only a line feed can end a paragraph; after it, a run of spaces, tabs and carriage returns
    // up to another line feed makes a blank line, as "\n  \n" does, while any other character
    // means the paragraph goes on.
    if (text.at(at) != QLatin1Char('\n'))
        return false;
    for (int j = at + 1; j < text.size(); ++j) {
        const QChar c = text.at(j);
        if (c == QLatin1Char('\n'))
            return true;
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            return false;
    }
    // Only whitespace up to the end of the text counts as a blank line too, so a span never closes
    // past it.
    return true;
}

int runLength(const QString& text, int at, QChar c)
{
    int end = at;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - at;
}

// The end (one past) of a fenced code block that opens at the line
// starting at `at`, or -1 when no fence opens there.
int fencedBlockEnd(const QString& text, int at)
{
    // Up to three leading spaces are allowed before the fence characters.
    int i = at;
    while (i < text.size() && i - at < 3 && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= text.size() || (text.at(i) != QLatin1Char('`') && text.at(i) != QLatin1Char('~')))
        return -1;
    const QChar fence = text.at(i);
    const int length = runLength(text, i, fence);
    // Fewer than three backticks or tildes are no fence, so "``" at a line start is left to the
    // code span check.
    if (length < 3)
        return -1;
    int line = text.indexOf(QLatin1Char('\n'), i);
    while (line >= 0) {
        const int start = line + 1;
        int j = start;
        while (j < text.size() && j - start < 3 && text.at(j) == QLatin1Char(' '))
            ++j;
        const int next = text.indexOf(QLatin1Char('\n'), start);
        const int lineEnd = next < 0 ? text.size() : next;
        // A closing line has up to three spaces, a run of the same character at least as long as
        // the opening one, and nothing but whitespace after it; "````" closes a "```" fence, "~~~"
        // does not.
        if (j < text.size() && text.at(j) == fence && runLength(text, j, fence) >= length
            && text.midRef(j + runLength(text, j, fence), lineEnd - j - runLength(text, j, fence))
                   .trimmed()
                   .isEmpty())
            return next < 0 ? text.size() : next + 1;
        line = next;
    }
    // An unclosed fence runs to the end of the text, so nothing after it is scanned for formulas.
    return text.size();
}

// The end (one past) of a code span opening with the backtick run at `at`,
// or -1 when the run has no partner before the paragraph ends.
int codeSpanEnd(const QString& text, int at)
{
    const int length = runLength(text, at, QLatin1Char('`'));
    // A closing run must have exactly the opening run's length: in "``a`b``" the single backtick
    // is passed over and the span ends after the final pair.
    for (int j = at + length; j < text.size(); ++j) {
        if (endsParagraph(text, j))
            return -1;
        if (text.at(j) == QLatin1Char('`')) {
            const int run = runLength(text, j, QLatin1Char('`'));
            if (run == length)
                return j + run;
            // Skips the rest of a run that does not match, so its tail is not taken for a shorter
            // run.
            j += run - 1;
        }
    }
    return -1;
}

// The end (one past) of a formula opening at `at`, or -1.
int formulaEnd(const QString& text, int at)
{
    // A second dollar right after the first makes a display formula, whose content starts two
    // characters on.
    const bool display = at + 1 < text.size() && text.at(at + 1) == QLatin1Char('$');
    const int contentStart = at + (display ? 2 : 1);
    // An inline formula may not begin with a blank, so "$ 5" stays text; a display formula may.
    if (contentStart >= text.size() || (!display && isBlank(text.at(contentStart))))
        return -1;
    for (int j = contentStart; j < text.size(); ++j) {
        const QChar c = text.at(j);
        // A backslash hides the next character, so "\$" inside a formula does not close it.
        if (c == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (endsParagraph(text, j))
            return -1;
        if (c != QLatin1Char('$'))
            continue;
        if (display) {
            // A display formula closes at the first "$$" after at least one content character, so
            // "$$$$" does not close at its second pair.
            if (j + 1 < text.size() && text.at(j + 1) == QLatin1Char('$') && j > contentStart)
                return j + 2;
            continue;
        }
        // An inline formula closes at a dollar after a non-blank that no digit follows; for "$x$"
        // at 0, the dollar at 2 follows "x" and ends the text, giving end 3.
        const bool closes = j > contentStart && !isBlank(text.at(j - 1))
                            && (j + 1 >= text.size() || !text.at(j + 1).isDigit());
        if (closes)
            return j + 1;
    }
    return -1;
}

// Escapes ampersand, angle brackets and double quotes so a restored formula reads as text in the
// HTML, e.g. "a<b" becomes "a&lt;b".
QString escapeHtml(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

void MathSpans::choosePrefix(const QString& text)
{
    // Appends X until the prefix no longer occurs in the text: a text containing "MathSpan" gets
    // the prefix "MathSpanX", so no placeholder can match text already there.
    m_prefix = QStringLiteral("MathSpan");
    while (text.contains(m_prefix))
        m_prefix += QLatin1Char('X');
}

QString MathSpans::placeholder(int index) const
{
    // Letters and digits only, which the Markdown converter passes through; index 3 gives
    // "MathSpan3Z".
    return m_prefix + QString::number(index) + QLatin1Char('Z');
}

QString MathSpans::protect(const QString& markdown)
{
    // Prefix and spans are reset on each call, so the object holds only the last document's
    // formulas.
    choosePrefix(markdown);
    m_spans.clear();
    QString result;
    result.reserve(markdown.size());
    int i = 0;
    while (i < markdown.size()) {
        const QChar c = markdown.at(i);
        int end = -1;
        // Fences are only recognised at the start of a line, including the first one.
        if (i == 0 || markdown.at(i - 1) == QLatin1Char('\n'))
            end = fencedBlockEnd(markdown, i);
        if (end < 0 && c == QLatin1Char('\\'))
            end = qMin(i + 2, markdown.size());
        if (end < 0 && c == QLatin1Char('`'))
            end = codeSpanEnd(markdown, i);
        // A backtick run with no partner is copied whole, so its backticks are not examined again
        // one by one as shorter runs.
        if (end < 0 && c == QLatin1Char('`'))
            end = i + runLength(markdown, i, c);
        if (end >= 0) {
            result += markdown.midRef(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('$') && (end = formulaEnd(markdown, i)) >= 0) {
            // The index is the span's position before it is appended, so placeholder n always maps
            // to m_spans[n].
            result += placeholder(m_spans.size());
            m_spans.append(markdown.mid(i, end - i));
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

QString MathSpans::restore(const QString& html) const
{
    QString result = html;
    // Highest index first, so "…1Z" never matches inside "…10Z" (the
    // closing letter already prevents it; this keeps it obviously so).
    for (int index = m_spans.size() - 1; index >= 0; --index)
        result.replace(placeholder(index), escapeHtml(m_spans.at(index)));
    return result;
}
