/*
 * Converts a LaTeX problem statement into HTML sections. Converter scans the text left to right,
 * dispatching on backslashes, dollars, braces, comments and plain characters. It writes HTML mixed
 * with three control-character marks: block breaks, list-item starts, and part starts followed by
 * a digit. Lists, tables, figures and footnotes are built from these marks during the scan.
 * convertLatex then splits the output at part marks into description, input, output and hint, and
 * paragraphs wraps each part in p and block elements. Formulas stay as escaped TeX between
 * dollars. The converter also collects a title and a once-each list of what it could not convert.
 */
#include "latexstatement.h"

#include "statementsections.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

// Marks in the converted text; control characters, so never part of it.
const QChar blockBreak(0x1); // paragraphs end here (blank lines, around blocks)
const QChar itemStart(0x2);  // a list item starts here
// convertLatex reads the character after this mark as '0' plus a StatementPart value.
const QChar partStart(0x3);  // the StatementPart whose digit follows starts here

// Only ASCII letters count, so a command name ends at the first other character: \o2 is the
// command o followed by 2.
bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Runs of blanks and line breaks as one blank, trimmed; unlike
// QString::simplified, a no-break space (from ~) stays.
QString collapsed(const QString& text)
{
    // Only ASCII blanks are matched, so the no-break space that ~ produces survives. Leading and
    // trailing spaces are then removed one at a time.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    QString result = text;
    result.replace(blanks, QStringLiteral(" "));
    while (result.startsWith(QLatin1Char(' ')))
        result.remove(0, 1);
    while (result.endsWith(QLatin1Char(' ')))
        result.chop(1);
    return result;
}

// From an opening brace at pos: the index behind its closing brace, and
// what lies between; -1 when it never closes.
int closingBrace(const QString& text, int pos, QString* inside)
{
    // A backslash skips the next character, so \{ and \} do not count. pos must point at the
    // opening brace. For example, "a{b{c}}d" with pos 1 reaches depth 0 at index 6, sets inside to
    // "b{c}" and returns 7.
    int depth = 0;
    for (int i = pos; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}') && --depth == 0) {
            *inside = text.mid(pos + 1, i - pos - 1);
            return i + 1;
        }
    }
    return -1;
}

// Blanks between a command and its argument, but not a blank line.
int skipBlanks(const QString& text, int pos)
{
    // The scan stops at a second line break, so in "\textbf" followed by a blank line and then
    // {x}, the {x} is not taken as the argument: a blank line ends the command.
    bool newline = false;
    while (pos < text.size() && text.at(pos).isSpace()) {
        if (text.at(pos) == QLatin1Char('\n')) {
            if (newline)
                break;
            newline = true;
        }
        ++pos;
    }
    return pos;
}

// Splits at a separator outside braces and formulas (the cells and rows
// of a tabular).
QStringList splitTopLevel(const QString& text, const QString& separator)
{
    QStringList pieces;
    int depth = 0;
    bool math = false;
    int from = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && !QStringView(text).mid(i).startsWith(separator)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            --depth;
        else if (c == QLatin1Char('$'))
            math = !math;
        else if (depth == 0 && !math && QStringView(text).mid(i).startsWith(separator)) {
            pieces.append(text.mid(from, i - from));
            i += separator.size() - 1;
            from = i + 1;
        }
    }
    // The remainder always forms the last piece. For example, "a&b" gives [a, b], and a trailing
    // separator gives an empty last piece, which table() skips.
    pieces.append(text.mid(from));
    return pieces;
}

// The HTML of a run of converted text: a paragraph per piece between
// block breaks, blocks (lists, figures, headings ...) as they are.
QString paragraphs(const QString& converted)
{
    // Pieces starting with these tags are emitted as they are. "<p " needs its space, so it
    // matches only a paragraph with attributes.
    static const QStringList blocks = {
        QStringLiteral("<ul"),         QStringLiteral("<ol"),    QStringLiteral("<figure"),
        QStringLiteral("<pre"),        QStringLiteral("<h3"),    QStringLiteral("<div"),
        QStringLiteral("<blockquote"), QStringLiteral("<table"), QStringLiteral("<p ")};
    QString html;
    for (QString piece : converted.split(blockBreak)) {
        // An \\item outside a list marks nothing.
        piece.remove(itemStart);
        // Preformatted text keeps its lines.
        const QString block =
            piece.trimmed().startsWith(QLatin1String("<pre")) ? piece.trimmed() : collapsed(piece);
        // Consecutive block breaks yield empty pieces, which vanish here instead of becoming empty
        // paragraphs.
        if (block.isEmpty())
            continue;
        const bool isBlock =
            std::any_of(blocks.cbegin(), blocks.cend(),
                        [&block](const QString& tag) { return block.startsWith(tag); });
        html += isBlock ? block : QLatin1String("<p>") + block + QLatin1String("</p>");
        html += QLatin1Char('\n');
    }
    return html;
}

// One statement being converted: the text scanner and what it collects on
// the way (title, footnotes, what it could not convert).
class Converter
{
public:
    // The lookup is held by reference; convertLatex's argument outlives the converter.
    explicit Converter(const LatexImageLookup& images)
        : m_images(images)
    {
    }

    QString convert(const QString& text);
    QString flushFootnotes();

    // Set by \problemname, which always overwrites it, or by the first environment that yields a
    // title while this is still empty.
    QString title;
    QStringList unconverted;

private:
    int plain(const QString& text, int i, QString& out);
    int blankLine(const QString& text, int i, QString& out);
    int dollarMath(const QString& text, int i, QString& out);
    int delimitedMath(const QString& text, int i, const QString& close, bool display, QString& out);
    int symbol(const QString& text, int i, QString& out);
    int command(const QString& text, int i, QString& out);
    int named(const QString& name, const QString& text, int pos, QString& out);
    bool simpleCommand(const QString& name, QString& out);
    int commandWithArgument(const QString& name, const QString& text, int pos, QString& out);
    int accent(const QString& name, const QString& text, int pos, QString& out);
    int environment(const QString& text, int pos, QString& out);
    QString environmentHtml(const QString& name, const QString& body, QString* title);
    QString list(const QString& body, const QString& tag);
    QString table(const QString& body);
    QString image(const QString& name, const QString& caption, bool block);
    int unknown(const QString& name, const QString& text, int pos, QString& out);
    void miss(const QString& what);

    int argument(const QString& text, int pos, QString* content) const;
    int optional(const QString& text, int pos, QString* content) const;

    const LatexImageLookup& m_images;
    // Footnote texts wait here until the next part switch or the end of the statement. m_footnotes
    // numbers footnotes across the whole statement.
    QStringList m_pendingFootnotes;
    int m_footnotes = 0;
};

void Converter::miss(const QString& what)
{
    // Each construct is recorded once, however often it occurs.
    if (!unconverted.contains(what))
        unconverted.append(what);
}

// The {…} argument at pos (after blanks): the index behind it; pos itself
// and an empty content when there is none.
int Converter::argument(const QString& text, int pos, QString* content) const
{
    // If no brace follows, or the brace never closes, pos is returned, so the caller sees no
    // argument. For example, "\emph {x}" with pos after the name skips the blank, takes "x" and
    // returns the index after "}".
    content->clear();
    const int at = skipBlanks(text, pos);
    if (at >= text.size() || text.at(at) != QLatin1Char('{'))
        return pos;
    const int end = closingBrace(text, at, content);
    return end < 0 ? pos : end;
}

// The optional […] argument at pos, likewise.
int Converter::optional(const QString& text, int pos, QString* content) const
{
    content->clear();
    const int at = skipBlanks(text, pos);
    if (at >= text.size() || text.at(at) != QLatin1Char('['))
        return pos;
    // The first ']' ends the argument with no nesting, so "[a[b]]" ends at the inner bracket.
    const int end = text.indexOf(QLatin1Char(']'), at);
    if (end < 0)
        return pos;
    *content = text.mid(at + 1, end - at - 1);
    return end + 1;
}

QString Converter::convert(const QString& text)
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            i = command(text, i, out);
        } else if (c == QLatin1Char('$')) {
            i = dollarMath(text, i, out);
        } else if (c == QLatin1Char('{')) {
            QString inside;
            const int end = closingBrace(text, i, &inside);
            // A group's content is converted in place without its braces. An unmatched '{' is
            // dropped and the scan resumes just after it.
            out += end < 0 ? QString() : convert(inside);
            i = end < 0 ? i + 1 : end;
        } else if (c == QLatin1Char('}')) {
            // A stray closing brace is dropped.
            ++i;
        } else if (c == QLatin1Char('%')) {
            // A comment ends with its line, the line break included.
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end + 1;
        } else {
            i = plain(text, i, out);
        }
    }
    return out;
}

int Converter::plain(const QString& text, int i, QString& out)
{
    // Longer sequences come first: "---" must be tested before "--", and "``" before "`", or the
    // shorter one would match first.
    static const std::array<std::pair<QLatin1String, QString>, 6> ligatures = {{
        {QLatin1String("---"), QStringLiteral("\u2014")},
        {QLatin1String("--"), QStringLiteral("\u2013")},
        {QLatin1String("``"), QStringLiteral("\u201c")},
        {QLatin1String("''"), QStringLiteral("\u201d")},
        {QLatin1String("`"), QStringLiteral("\u2018")},
        {QLatin1String("~"), QStringLiteral("\u00a0")},
    }};
    const QStringView rest = QStringView(text).mid(i);
    for (const auto& ligature : ligatures) {
        if (rest.startsWith(ligature.first)) {
            out += ligature.second;
            return i + ligature.first.size();
        }
    }
    if (text.at(i) == QLatin1Char('\n'))
        return blankLine(text, i, out);
    out += escaped(text.mid(i, 1));
    return i + 1;
}

// A line break is a blank; an empty line ends the paragraph.
int Converter::blankLine(const QString& text, int i, QString& out)
{
    // A single line break gives a space, and any indentation after it is then handled as plain
    // text and collapsed later. Text, a line break, a line of only blanks, a further line break
    // and more text yield one blockBreak, and all whitespace after it is skipped.
    int j = i + 1;
    while (j < text.size() && text.at(j).isSpace() && text.at(j) != QLatin1Char('\n'))
        ++j;
    if (j >= text.size() || text.at(j) != QLatin1Char('\n')) {
        out += QLatin1Char(' ');
        return i + 1;
    }
    out += blockBreak;
    while (j < text.size() && text.at(j).isSpace())
        ++j;
    return j;
}

int Converter::dollarMath(const QString& text, int i, QString& out)
{
    const bool display = text.midRef(i, 2) == QLatin1String("$$");
    return delimitedMath(text, i, display ? QStringLiteral("$$") : QStringLiteral("$"), display,
                         out);
}

// A formula from its opening delimiter at i to close: kept as TeX (escaped
// for HTML) between dollars, for the page's renderer.
int Converter::delimitedMath(const QString& text, int i, const QString& close, bool display,
                             QString& out)
{
    // Skips the opening delimiter: one character for $, and two for $$, \( and \[.
    const int from = i + (close.size() == 1 ? 1 : 2);
    int end = from;
    for (;; ++end) {
        end = text.indexOf(close, end);
        // When the closing delimiter starts with $, a $ preceded by a backslash is skipped and the
        // search continues. For \) and \], the first match ends the formula.
        if (end < 0 || text.at(end - 1) != QLatin1Char('\\') || close.at(0) != QLatin1Char('$'))
            break;
    }
    if (end < 0) {
        // An opening that never closes is text.
        out += escaped(text.mid(i, from - i));
        return from;
    }
    const QString dollars = display ? QStringLiteral("$$") : QStringLiteral("$");
    // The body is only trimmed and HTML-escaped. \(x\) comes out as $x$, and \[x\] as $$x$$.
    out += dollars + escaped(text.mid(from, end - from).trimmed()) + dollars;
    return end + close.size();
}

int Converter::symbol(const QString& text, int i, QString& out)
{
    // The character after the backslash exists, because command() returns early when the backslash
    // is the last character.
    const QChar c = text.at(i + 1);
    switch (c.unicode()) {
    case '\\':
        out += QLatin1String("<br>");
        return i + 2;
    case '(':
        return delimitedMath(text, i, QStringLiteral("\\)"), false, out);
    case '[':
        return delimitedMath(text, i, QStringLiteral("\\]"), true, out);
    case '$':
        // In an element of its own, so the page never pairs it with another.
        out += QLatin1String("<span class=\"dollar\">$</span>");
        return i + 2;
    case ',':
        // \, gives a thin space.
        out += QChar(0x2009);
        return i + 2;
    case ' ':
    case ';':
    case ':':
    case '\n':
        out += QLatin1Char(' ');
        return i + 2;
    case '-':
    case '/':
    case '@':
        // \-, \/ and \@ produce nothing.
        return i + 2;
    case '"':
    case '\'':
    case '`':
    case '^':
    case '~':
    case '=':
    case '.':
        // Accent symbols such as \"o carry the symbol itself as the accent name.
        return accent(QString(c), text, i + 2, out);
    default:
        // Any other escaped symbol, such as \% or \&, stands for the character itself, escaped for
        // HTML.
        out += escaped(QString(c));
        return i + 2;
    }
}

int Converter::command(const QString& text, int i, QString& out)
{
    if (i + 1 >= text.size())
        return i + 1;
    if (!isLetter(text.at(i + 1)))
        return symbol(text, i, out);
    int end = i + 1;
    // For example, "\textbf*{x}" gives the name textbf, and named() starts at the "{" after the
    // star.
    while (end < text.size() && isLetter(text.at(end)))
        ++end;
    const QString name = text.mid(i + 1, end - i - 1);
    // A starred form is converted as the plain one.
    if (end < text.size() && text.at(end) == QLatin1Char('*'))
        ++end;
    return named(name, text, end, out);
}

bool Converter::simpleCommand(const QString& name, QString& out)
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("ldots"), QStringLiteral("\u2026")},
        {QStringLiteral("dots"), QStringLiteral("\u2026")},
        {QStringLiteral("textellipsis"), QStringLiteral("\u2026")},
        {QStringLiteral("newline"), QStringLiteral("<br>")},
        {QStringLiteral("linebreak"), QStringLiteral("<br>")},
        {QStringLiteral("par"), QString(blockBreak)},
        {QStringLiteral("quad"), QStringLiteral(" ")},
        {QStringLiteral("qquad"), QStringLiteral(" ")},
        {QStringLiteral("LaTeX"), QStringLiteral("LaTeX")},
        {QStringLiteral("TeX"), QStringLiteral("TeX")},
        {QStringLiteral("textasciitilde"), QStringLiteral("~")},
        {QStringLiteral("textbackslash"), QStringLiteral("\\")},
        {QStringLiteral("textless"), QStringLiteral("&lt;")},
        {QStringLiteral("textgreater"), QStringLiteral("&gt;")},
        {QStringLiteral("textbar"), QStringLiteral("|")},
        {QStringLiteral("ss"), QStringLiteral("\u00df")},
        {QStringLiteral("aa"), QStringLiteral("\u00e5")},
        {QStringLiteral("AA"), QStringLiteral("\u00c5")},
        {QStringLiteral("o"), QStringLiteral("\u00f8")},
        {QStringLiteral("O"), QStringLiteral("\u00d8")},
        {QStringLiteral("ae"), QStringLiteral("\u00e6")},
        {QStringLiteral("AE"), QStringLiteral("\u00c6")},
        {QStringLiteral("copyright"), QStringLiteral("\u00a9")},
    };
    // Layout only: nothing of them belongs on the page.
    static const QSet<QString> layout = {
        QStringLiteral("noindent"),  QStringLiteral("indent"),       QStringLiteral("medskip"),
        QStringLiteral("bigskip"),   QStringLiteral("smallskip"),    QStringLiteral("centering"),
        QStringLiteral("clearpage"), QStringLiteral("newpage"),      QStringLiteral("raggedright"),
        QStringLiteral("maketitle"), QStringLiteral("hfill"),        QStringLiteral("vfill"),
        QStringLiteral("small"),     QStringLiteral("footnotesize"), QStringLiteral("large"),
        QStringLiteral("Large"),     QStringLiteral("normalsize"),   QStringLiteral("bf"),
        QStringLiteral("it"),        QStringLiteral("tt"),           QStringLiteral("em"),
        QStringLiteral("hline"),     QStringLiteral("protect"),      QStringLiteral("relax")};
    // The result is true for symbols and for layout commands alike, and only the name is consumed.
    // Text that follows, as in \large{x}, is converted as an ordinary group.
    if (symbols.contains(name)) {
        out += symbols.value(name);
        return true;
    }
    return layout.contains(name);
}

int Converter::named(const QString& name, const QString& text, int pos, QString& out)
{
    if (simpleCommand(name, out))
        return pos;
    if (name == QLatin1String("begin"))
        return environment(text, pos, out);
    // An optional [label] becomes bold text after the item mark. list() splits at itemStart later,
    // and paragraphs() drops the mark outside lists.
    if (name == QLatin1String("item")) {
        QString label;
        const int end = optional(text, pos, &label);
        out += itemStart;
        if (end != pos)
            out += QLatin1String("<b>") + convert(label) + QLatin1String("</b> ");
        return end;
    }
    // The parts of the older problem class, as their headings.
    static const QHash<QString, int> parts = {
        {QStringLiteral("InputFile"), int(StatementPart::Input)},
        {QStringLiteral("OutputFile"), int(StatementPart::Output)},
        {QStringLiteral("Note"), int(StatementPart::Hint)},
        {QStringLiteral("Notes"), int(StatementPart::Hint)}};
    if (parts.contains(name)) {
        // Pending footnotes are emitted into the part that ends here, before the mark switches
        // parts.
        out += flushFootnotes() + partStart + QChar('0' + parts.value(name));
        return pos;
    }
    if (name == QLatin1String("Examples") || name == QLatin1String("Example"))
        return pos; // the samples come from the tests
    return commandWithArgument(name, text, pos, out);
}

int Converter::commandWithArgument(const QString& name, const QString& text, int pos, QString& out)
{
    // An empty pair keeps only the converted argument, as for \textsc and \caption.
    static const QHash<QString, QPair<QString, QString>> wrappers = {
        {QStringLiteral("emph"), {QStringLiteral("<em>"), QStringLiteral("</em>")}},
        {QStringLiteral("textit"), {QStringLiteral("<em>"), QStringLiteral("</em>")}},
        {QStringLiteral("textsl"), {QStringLiteral("<em>"), QStringLiteral("</em>")}},
        {QStringLiteral("textbf"), {QStringLiteral("<strong>"), QStringLiteral("</strong>")}},
        {QStringLiteral("texttt"), {QStringLiteral("<code>"), QStringLiteral("</code>")}},
        {QStringLiteral("underline"), {QStringLiteral("<u>"), QStringLiteral("</u>")}},
        {QStringLiteral("textsc"), {}},
        {QStringLiteral("textrm"), {}},
        {QStringLiteral("textsf"), {}},
        {QStringLiteral("textnormal"), {}},
        {QStringLiteral("textup"), {}},
        {QStringLiteral("mbox"), {}},
        {QStringLiteral("text"), {}},
        {QStringLiteral("caption"), {}}};
    // The argument of these commands is consumed and discarded.
    static const QSet<QString> dropped = {
        QStringLiteral("label"),        QStringLiteral("vspace"), QStringLiteral("hspace"),
        QStringLiteral("index"),        QStringLiteral("color"),  QStringLiteral("pagestyle"),
        QStringLiteral("thispagestyle")};
    QString arg;
    const int end = argument(text, pos, &arg);
    if (wrappers.contains(name)) {
        out += wrappers.value(name).first + convert(arg) + wrappers.value(name).second;
        return end;
    }
    if (dropped.contains(name))
        return end;
    if (name == QLatin1String("problemname")) {
        title = collapsed(convert(arg));
        return end;
    }
    // Headings that partOfHeading maps to a part vanish and become a part switch. All other
    // headings become h3 blocks between breaks.
    if (name == QLatin1String("section") || name == QLatin1String("subsection")
        || name == QLatin1String("subsubsection") || name == QLatin1String("paragraph")) {
        const std::optional<StatementPart> part = partOfHeading(arg);
        if (part)
            out += flushFootnotes() + partStart + QChar('0' + int(*part));
        else
            out += blockBreak + QLatin1String("<h3>") + convert(arg) + QLatin1String("</h3>")
                   + blockBreak;
        return end;
    }
    if (name == QLatin1String("footnote")) {
        // Footnotes are numbered across the statement, so the third \footnote gives a superscript
        // 3, while its text waits for flushFootnotes.
        m_pendingFootnotes.append(QLatin1String("<li>") + collapsed(convert(arg))
                                  + QLatin1String("</li>"));
        out += QStringLiteral("<sup>%1</sup>").arg(++m_footnotes);
        return end;
    }
    // Names that are neither wrappers nor known commands try accent(), which falls through to
    // unknown().
    return accent(name, text, pos, out);
}

// Accents (\"o, \'{e}, \r{a}, ...) as the letter with its combining mark.
int Converter::accent(const QString& name, const QString& text, int pos, QString& out)
{
    static const QHash<QString, QChar> marks = {
        {QStringLiteral("\""), QChar(0x0308)}, {QStringLiteral("'"), QChar(0x0301)},
        {QStringLiteral("`"), QChar(0x0300)},  {QStringLiteral("^"), QChar(0x0302)},
        {QStringLiteral("~"), QChar(0x0303)},  {QStringLiteral("="), QChar(0x0304)},
        {QStringLiteral("."), QChar(0x0307)},  {QStringLiteral("r"), QChar(0x030a)},
        {QStringLiteral("c"), QChar(0x0327)},  {QStringLiteral("v"), QChar(0x030c)},
        {QStringLiteral("u"), QChar(0x0306)},  {QStringLiteral("H"), QChar(0x030b)},
        {QStringLiteral("k"), QChar(0x0328)}};
    if (!marks.contains(name))
        return unknown(name, text, pos, out);
    QString letter;
    int end = argument(text, pos, &letter);
    // Without braces the accent takes the next letter, so \"o and \"{o} both give o with U+0308,
    // which NFC composes into one character.
    if (end == pos && pos < text.size() && text.at(pos).isLetter()) {
        letter = text.mid(pos, 1);
        end = pos + 1;
    }
    out += escaped((letter + marks.value(name)).normalized(QString::NormalizationForm_C));
    return end;
}

// A command this converter does not know: its arguments' text stays.
int Converter::unknown(const QString& name, const QString& text, int pos, QString& out)
{
    if (name == QLatin1String("url") || name == QLatin1String("href")) {
        QString target;
        QString label;
        int end = argument(text, pos, &target);
        if (name == QLatin1String("href"))
            end = argument(text, end, &label);
        out += QStringLiteral("<a href=\"%1\">%2</a>")
                   .arg(escaped(target), label.isEmpty() ? escaped(target) : convert(label));
        return end;
    }
    // \illustration reads an optional argument and one argument, both discarded, then a file and a
    // caption, and becomes a figure. \includegraphics reads the optional argument and the file,
    // and becomes an inline image.
    if (name == QLatin1String("illustration") || name == QLatin1String("includegraphics")) {
        QString skipped;
        QString file;
        QString caption;
        int end = optional(text, pos, &skipped);
        if (name == QLatin1String("illustration"))
            end = argument(text, end, &skipped);
        end = argument(text, end, &file);
        if (name == QLatin1String("illustration"))
            end = argument(text, end, &caption);
        out += image(file.trimmed(), caption, name == QLatin1String("illustration"));
        return end;
    }
    // Any other command is recorded once. The converted content of each following [...] or {...}
    // is then output until none follows, so \foo{a}[b]{c} outputs "abc".
    miss(QLatin1Char('\\') + name);
    int end = pos;
    for (;;) {
        QString content;
        int next = optional(text, end, &content);
        if (next == end)
            next = argument(text, end, &content);
        if (next == end)
            return end;
        out += convert(content);
        end = next;
    }
}

QString Converter::image(const QString& name, const QString& caption, bool block)
{
    // An empty lookup function counts as no image found.
    const QString file = m_images ? m_images(name) : QString();
    if (file.isEmpty()) {
        miss(QStringLiteral("the image \"%1\"").arg(name));
        // A missing image keeps only its caption's text, as a paragraph of its own.
        return caption.isEmpty() ? QString() : blockBreak + convert(caption) + blockBreak;
    }
    const QString img = QStringLiteral("<img src=\"%1\" alt=\"\">").arg(escaped(file));
    if (!block)
        return img;
    QString html = QLatin1String("<figure class=\"illustration\">") + img;
    if (!caption.trimmed().isEmpty())
        html += QLatin1String("<figcaption>") + convert(caption) + QLatin1String("</figcaption>");
    return blockBreak + html + QLatin1String("</figure>") + blockBreak;
}

// Nesting is tracked by counting only \begin and \end of the same name. For example, an itemize
// inside an itemize closes at the second \end{itemize}.
int Converter::environment(const QString& text, int pos, QString& out)
{
    QString name;
    const int bodyStart = argument(text, pos, &name);
    name = name.trimmed();
    const QString open = QStringLiteral("\\begin{%1}").arg(name);
    const QString close = QStringLiteral("\\end{%1}").arg(name);
    int depth = 1;
    int at = bodyStart;
    int end = -1;
    while (depth > 0) {
        const int nextOpen = text.indexOf(open, at);
        end = text.indexOf(close, at);
        if (end < 0)
            break;
        if (nextOpen >= 0 && nextOpen < end) {
            ++depth;
            at = nextOpen + open.size();
        } else {
            --depth;
            at = end + close.size();
        }
    }
    // Without a closing, the environment is recorded as unconverted, and the scan resumes at the
    // body, which is converted as ordinary text.
    if (end < 0) {
        miss(open);
        return bodyStart;
    }
    QString envTitle;
    out += environmentHtml(name, text.mid(bodyStart, end - bodyStart), &envTitle);
    // The environment's title is taken only when no title exists yet.
    if (title.isEmpty())
        title = envTitle;
    return end + close.size();
}

QString Converter::environmentHtml(const QString& name, const QString& body, QString* envTitle)
{
    static const QSet<QString> displayMath = {
        QStringLiteral("equation"), QStringLiteral("equation*"), QStringLiteral("displaymath")};
    static const QSet<QString> alignedMath = {
        QStringLiteral("align"),   QStringLiteral("align*"),   QStringLiteral("gather"),
        QStringLiteral("gather*"), QStringLiteral("multline"), QStringLiteral("multline*"),
        QStringLiteral("alignat"), QStringLiteral("alignat*"), QStringLiteral("flalign*")};
    if (name == QLatin1String("itemize") || name == QLatin1String("enumerate")
        || name == QLatin1String("description"))
        return list(body, name == QLatin1String("enumerate") ? QStringLiteral("ol")
                                                             : QStringLiteral("ul"));
    // Math bodies are escaped but not converted, so the page's renderer receives the TeX.
    if (displayMath.contains(name))
        return QLatin1String("$$") + escaped(body.trimmed()) + QLatin1String("$$");
    if (name == QLatin1String("math"))
        return QLatin1Char('$') + escaped(body.trimmed()) + QLatin1Char('$');
    // Aligned environments keep their own \begin and \end inside $$, so the renderer still sees
    // the alignment.
    if (alignedMath.contains(name))
        return QStringLiteral("$$\\begin{%1}%2\\end{%1}$$").arg(name, escaped(body));
    // One leading line break, the one after \begin, is dropped. paragraphs() keeps the pre block's
    // lines as they are.
    if (name == QLatin1String("verbatim") || name == QLatin1String("lstlisting"))
        return blockBreak + QLatin1String("<pre>")
               + escaped(body.startsWith(QLatin1Char('\n')) ? body.mid(1) : body)
               + QLatin1String("</pre>") + blockBreak;
    if (name == QLatin1String("center") || name == QLatin1String("flushleft")
        || name == QLatin1String("flushright") || name == QLatin1String("minipage"))
        return blockBreak + QLatin1String("<div>") + paragraphs(convert(body))
               + QLatin1String("</div>") + blockBreak;
    if (name == QLatin1String("quote") || name == QLatin1String("quotation"))
        return blockBreak + QLatin1String("<blockquote>") + paragraphs(convert(body))
               + QLatin1String("</blockquote>") + blockBreak;
    if (name == QLatin1String("tabular"))
        return table(body);
    if (name == QLatin1String("problem")) {
        // \begin{problem}{title}{input}{output}{time}: the title counts.
        const int end = argument(body, 0, envTitle);
        *envTitle = collapsed(convert(*envTitle));
        QString skipped;
        int from = end;
        // The three arguments after the title are skipped, and the rest is the problem body.
        for (int i = 0; i < 3; ++i)
            from = argument(body, from, &skipped);
        return convert(body.mid(from));
    }
    // figure and table are unwrapped silently. Any other unknown environment is recorded, but its
    // body is still converted after an optional [...] is dropped.
    if (name != QLatin1String("figure") && name != QLatin1String("table"))
        miss(QStringLiteral("\\begin{%1}").arg(name));
    QString placement;
    return convert(body.mid(optional(body, 0, &placement)));
}

QString Converter::list(const QString& body, const QString& tag)
{
    // Items are the pieces after each itemStart, and text before the first one is dropped. A
    // nested list has already become HTML during convert(), so its items do not split the outer
    // ones.
    const QStringList items = convert(body).split(itemStart);
    QString html = QLatin1Char('<') + tag + QLatin1Char('>');
    // What stands before the first item is no item.
    for (int i = 1; i < items.size(); ++i) {
        QString item = items.at(i);
        // Block breaks inside an item become spaces, so each item stays one li element.
        item.replace(blockBreak, QLatin1Char(' '));
        html += QLatin1String("<li>") + collapsed(item) + QLatin1String("</li>");
    }
    return blockBreak + html + QLatin1String("</") + tag + QLatin1Char('>') + blockBreak;
}

QString Converter::table(const QString& body)
{
    QString columns;
    const int from = argument(body, 0, &columns);
    QString html = QLatin1String("<table>");
    for (const QString& row : splitTopLevel(body.mid(from), QStringLiteral("\\\\"))) {
        if (row.trimmed().isEmpty() || row.trimmed() == QLatin1String("\\hline"))
            continue;
        html += QLatin1String("<tr>");
        for (const QString& cell : splitTopLevel(row, QStringLiteral("&"))) {
            QString content = convert(cell);
            content.replace(blockBreak, QLatin1Char(' '));
            html += QLatin1String("<td>") + collapsed(content) + QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    return blockBreak + html + QLatin1String("</table>") + blockBreak;
}

QString Converter::flushFootnotes()
{
    if (m_pendingFootnotes.isEmpty())
        return QString();
    // first is the number of the oldest pending footnote. For example, with 5 footnotes so far and
    // 2 pending, the list starts at 4.
    const int first = m_footnotes - m_pendingFootnotes.size() + 1;
    const QString html = QStringLiteral("%1<ol class=\"footnotes\" start=\"%2\">%3</ol>%1")
                             .arg(blockBreak)
                             .arg(first)
                             .arg(m_pendingFootnotes.join(QString()));
    m_pendingFootnotes.clear();
    return html;
}

} // namespace

LatexStatement convertLatex(const QString& tex, const LatexImageLookup& images)
{
    Converter converter(images);
    // Footnotes still pending at the end go after the last part.
    const QString converted = converter.convert(tex) + converter.flushFootnotes();
    std::array<QString, 4> parts;
    // Text before any part mark belongs to the description.
    int current = int(StatementPart::Description);
    const QStringList pieces = converted.split(partStart);
    for (int i = 0; i < pieces.size(); ++i) {
        QString piece = pieces.at(i);
        // Only pieces after a mark begin with a part digit. qBound keeps the index within the four
        // array slots, and an empty piece leaves the current part unchanged.
        if (i > 0 && !piece.isEmpty()) {
            current = qBound(0, piece.at(0).unicode() - '0', 3);
            piece.remove(0, 1);
        }
        // Pieces accumulate per part, each ended by a break. A part that appears twice, such as a
        // second input heading, is appended to rather than replaced.
        parts[current] += piece + blockBreak;
    }
    LatexStatement result;
    result.title = converter.title;
    result.description = paragraphs(parts[int(StatementPart::Description)]);
    result.input = paragraphs(parts[int(StatementPart::Input)]);
    result.output = paragraphs(parts[int(StatementPart::Output)]);
    result.hint = paragraphs(parts[int(StatementPart::Hint)]);
    result.unconverted = converter.unconverted;
    return result;
}
