/*
 * Parses statement HTML with libxml2's HTML parser into a document the HtmlFragment owns, then
 * works on that tree in place. Every public operation starts from topNodes, so the html/head/body
 * wrapper the parser adds never reaches the output. rewriteImages and restoreFormulas edit the
 * tree and must run before toHtml, sections or toText, which only read it. The StatementHtml
 * helpers each parse a fresh fragment; inlineImages and withFormulasAsTex hand back the input
 * string when nothing was edited, and toText and withFormulasAsTex hand it back when parsing
 * fails.
 */
#include "htmlfragment.h"

#include <QRegularExpression>
#include <QSet>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xmlsave.h>

namespace {

// A null pointer gives a null QString, so a missing attribute or empty content reads as empty.
QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Lowercased, so every name comparison below holds whatever case the HTML used.
QString nameOf(const xmlNode* node)
{
    return fromXml(node->name).toLower();
}

// Only h1 to h4 open a section; h5 and h6 stay in the html of the section before them.
bool isHeading(const xmlNode* node)
{
    static const QSet<QString> headings = {QStringLiteral("h1"), QStringLiteral("h2"),
                                           QStringLiteral("h3"), QStringLiteral("h4")};
    return node->type == XML_ELEMENT_NODE && headings.contains(nameOf(node));
}

QString textContent(xmlNode* node)
{
    // The returned copy holds the text of all descendants and is freed once converted.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = fromXml(content);
    xmlFree(content);
    return text;
}

// Depth-first, so images come in document order; the pointers stay valid because rewriteImages
// only changes attributes.
void collectImages(xmlNode* node, QList<xmlNode*>* images)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (nameOf(node) == QLatin1String("img"))
        images->append(node);
    for (xmlNode* child = node->children; child; child = child->next)
        collectImages(child, images);
}

// Splits at plain spaces only: class="katex x" matches "katex", but "katex-display" alone does
// not.
bool hasClass(const xmlNode* node, const QString& name)
{
    if (node->type != XML_ELEMENT_NODE)
        return false;
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>("class"));
    const QStringList classes = fromXml(value).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    xmlFree(value);
    return classes.contains(name);
}

QString attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    const QString text = fromXml(value);
    xmlFree(value);
    return text;
}

// The TeX of a rendered formula: its MathML's TeX annotation.
bool texAnnotation(xmlNode* node, QString* tex)
{
    // Depth-first; the first annotation whose encoding contains "tex" in any case, such as
    // "application/x-tex", wins and ends the search.
    if (node->type != XML_ELEMENT_NODE)
        return false;
    if (nameOf(node) == QLatin1String("annotation")
        && attribute(node, "encoding").contains(QLatin1String("tex"), Qt::CaseInsensitive)) {
        *tex = textContent(node).trimmed();
        return true;
    }
    for (xmlNode* child = node->children; child; child = child->next) {
        if (texAnnotation(child, tex))
            return true;
    }
    return false;
}

// One formula a site rendered: the node that holds all of its renderings.
struct RenderedFormula
{
    xmlNode* node = nullptr;
    // True for block formulas, which restoreFormulas wraps in $$ instead of $.
    bool display = false;
    bool script = false; // MathJax's <script type="math/tex">, its renderings before it
};

// A matched node is never descended into, so each formula is collected once: <span
// class="katex-display"><span class="katex">…</span></span> yields one display formula, and the
// inner span is not collected separately. This also means no collected node lies inside another,
// which replaceByText relies on.
void collectFormulas(xmlNode* node, QList<RenderedFormula>* formulas)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    const QString name = nameOf(node);
    if (hasClass(node, QStringLiteral("katex-display"))) {
        formulas->append(RenderedFormula{node, true, false});
        return;
    }
    if (hasClass(node, QStringLiteral("katex")) || name == QLatin1String("mjx-container")) {
        formulas->append(
            RenderedFormula{node, attribute(node, "display") == QLatin1String("true"), false});
        return;
    }
    if (name == QLatin1String("math")) {
        formulas->append(
            RenderedFormula{node, attribute(node, "display") == QLatin1String("block"), false});
        return;
    }
    // "math/tex; mode=display" marks a display formula, plain "math/tex" an inline one.
    if (name == QLatin1String("script")
        && attribute(node, "type").startsWith(QLatin1String("math/tex"))) {
        formulas->append(RenderedFormula{
            node, attribute(node, "type").contains(QLatin1String("display")), true});
        return;
    }
    for (xmlNode* child = node->children; child; child = child->next)
        collectFormulas(child, formulas);
}

// The old node and its whole subtree are freed, so any pointer into it is invalid afterwards.
void replaceByText(xmlNode* node, const QString& text)
{
    xmlNode* replacement = xmlNewText(reinterpret_cast<const xmlChar*>(text.toUtf8().constData()));
    xmlReplaceNode(node, replacement);
    xmlFreeNode(node);
}

// MathJax puts its preview and its rendering before the script that holds
// the TeX.
void removeMathJaxRenderings(xmlNode* script)
{
    // Walks backwards over the script's earlier siblings, freeing elements whose class starts with
    // "MathJax" and skipping whitespace-only text; any other node stops the walk, so content
    // before the formula is kept.
    xmlNode* previous = script->prev;
    while (previous) {
        // Saved first because freeing `previous` loses its prev link.
        xmlNode* before = previous->prev;
        const QString classes = attribute(previous, "class");
        if (previous->type == XML_ELEMENT_NODE && classes.startsWith(QLatin1String("MathJax"))) {
            xmlUnlinkNode(previous);
            xmlFreeNode(previous);
        } else if (previous->type != XML_TEXT_NODE || !textContent(previous).trimmed().isEmpty()) {
            break;
        }
        previous = before;
    }
}

// A formula without its TeX keeps what the reader saw: KaTeX's HTML
// rendering, not the MathML beside it.
void keepVisibleRendering(xmlNode* node)
{
    for (xmlNode* child = node->children; child;) {
        // Saved first because the child may be freed below.
        xmlNode* next = child->next;
        // Dropping the hidden MathML copies keeps the later textContent from repeating the
        // formula's text.
        if (hasClass(child, QStringLiteral("katex-mathml"))
            || nameOf(child) == QLatin1String("mjx-assistive-mml")) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else {
            keepVisibleRendering(child);
        }
        child = next;
    }
}

// Turns a node tree into text: the state of the text being written.
class TextWriter
{
public:
    void write(const xmlNode* node, bool preformatted);
    void writeChildren(const xmlNode* node, bool preformatted);
    QString result() const;
    int images() const { return m_images; }

private:
    void element(const xmlNode* node, bool preformatted);
    void text(const QString& content, bool preformatted);
    void breakLine(int newlines);

    QString m_text;
    int m_images = 0;
};

// Blocks set apart by a blank line before and after.
const QSet<QString>& paragraphElements()
{
    static const QSet<QString> names = {
        QStringLiteral("p"),  QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"), QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("pre"),        QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("blockquote"), QStringLiteral("table"),
        QStringLiteral("dl"), QStringLiteral("figure"),     QStringLiteral("hr")};
    return names;
}

// Blocks that only need a line of their own.
const QSet<QString>& lineElements()
{
    static const QSet<QString> names = {QStringLiteral("div"),     QStringLiteral("li"),
                                        QStringLiteral("tr"),      QStringLiteral("dt"),
                                        QStringLiteral("dd"),      QStringLiteral("section"),
                                        QStringLiteral("article"), QStringLiteral("caption")};
    return names;
}

// Tops up the trailing newlines to the count asked for: text ending "a\n" with newlines 2 gets one
// more, "a\n\n" gets none. At the very start nothing is added, so output never opens with blank
// lines.
void TextWriter::breakLine(int newlines)
{
    while (m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    if (m_text.isEmpty())
        return;
    int present = 0;
    while (present < m_text.size() && m_text.at(m_text.size() - 1 - present) == QLatin1Char('\n'))
        ++present;
    for (int i = present; i < newlines; ++i)
        m_text += QLatin1Char('\n');
}

void TextWriter::text(const QString& content, bool preformatted)
{
    // Preformatted text is appended as it stands.
    if (preformatted) {
        m_text += content;
        return;
    }
    QString collapsed = content;
    // Otherwise every run of whitespace becomes one space, and a leading space is dropped at a
    // line start or after a space: "  foo\n bar " after "x " appends "foo bar ".
    collapsed.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    if (m_text.isEmpty() || m_text.endsWith(QLatin1Char('\n')) || m_text.endsWith(QLatin1Char(' ')))
        while (collapsed.startsWith(QLatin1Char(' ')))
            collapsed.remove(0, 1);
    m_text += collapsed;
}

void TextWriter::element(const xmlNode* node, bool preformatted)
{
    const QString name = nameOf(node);
    // Their content is never text to read, including an unrestored MathJax script.
    if (name == QLatin1String("script") || name == QLatin1String("style"))
        return;
    if (name == QLatin1String("br")) {
        // Appended directly, not through breakLine, so consecutive <br>s give blank lines.
        m_text += QLatin1Char('\n');
        return;
    }
    if (name == QLatin1String("img")) {
        xmlChar* alt = xmlGetProp(node, reinterpret_cast<const xmlChar*>("alt"));
        text(fromXml(alt), preformatted);
        xmlFree(alt);
        // Counted whether or not the image has alt text.
        ++m_images;
        return;
    }
    const bool paragraph = paragraphElements().contains(name);
    const bool line = lineElements().contains(name);
    if (paragraph || line)
        breakLine(paragraph ? 2 : 1);
    if (name == QLatin1String("li"))
        m_text += QLatin1String("- ");
    // Cells after the first in a row are separated by a tab; a cell at a line start gets none.
    if ((name == QLatin1String("td") || name == QLatin1String("th")) && !m_text.isEmpty()
        && !m_text.endsWith(QLatin1Char('\n')))
        m_text += QLatin1Char('\t');
    // Once inside <pre>, every descendant is written preformatted.
    writeChildren(node, preformatted || name == QLatin1String("pre"));
    if (paragraph || line)
        breakLine(paragraph ? 2 : 1);
}

void TextWriter::write(const xmlNode* node, bool preformatted)
{
    // Comments and other node types write nothing.
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
        text(fromXml(node->content), preformatted);
    else if (node->type == XML_ELEMENT_NODE)
        element(node, preformatted);
}

void TextWriter::writeChildren(const xmlNode* node, bool preformatted)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        write(child, preformatted);
}

QString TextWriter::result() const
{
    // Trailing spaces and tabs are stripped from every line.
    QStringList lines = m_text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')))
            line.chop(1);
    }
    QString text = lines.join(QLatin1Char('\n'));
    // Three or more newlines become one blank line, and leading and trailing newlines go: "a
    // \n\n\n\nb\n" becomes "a\n\nb".
    text.replace(QRegularExpression(QStringLiteral("\n{3,}")), QStringLiteral("\n\n"));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

void HtmlFragment::DocDeleter::operator()(_xmlDoc* doc) const
{
    // Frees the whole tree, so every node pointer from topNodes dies with the fragment or the next
    // parse.
    xmlFreeDoc(doc);
}

HtmlFragment::HtmlFragment() = default;
HtmlFragment::~HtmlFragment() = default;

bool HtmlFragment::parse(const QString& html, QString* error)
{
    const QByteArray bytes = html.toUtf8();
    // Errors and warnings are silenced and network access is refused; a second parse replaces the
    // earlier document.
    m_doc.reset(htmlReadMemory(bytes.constData(), bytes.size(), nullptr, "UTF-8",
                               HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    // Empty or blank input may give no document; that still succeeds, with no top nodes.
    if (!m_doc && !html.trimmed().isEmpty()) {
        *error = QStringLiteral("cannot read the HTML");
        return false;
    }
    return true;
}

// The children of <head> (where the parser moves a leading <style>) and
// of <body>, in order: the statement's own nodes.
QList<xmlNode*> HtmlFragment::topNodes() const
{
    QList<xmlNode*> nodes;
    xmlNode* root = m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr;
    if (!root)
        return nodes;
    for (xmlNode* part = root->children; part; part = part->next) {
        const QString name = nameOf(part);
        if (part->type == XML_ELEMENT_NODE
            && (name == QLatin1String("head") || name == QLatin1String("body"))) {
            for (xmlNode* node = part->children; node; node = node->next)
                nodes.append(node);
        } else {
            // Nodes outside head and body, such as comments at the root, are kept as they stand.
            nodes.append(part);
        }
    }
    return nodes;
}

QString HtmlFragment::serialise(xmlNode* node) const
{
    // No encoder: the buffer keeps libxml2's own UTF-8.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    // Format 0 adds no indentation.
    htmlNodeDumpFormatOutput(buffer, m_doc.get(), node, "UTF-8", 0);
    xmlOutputBufferFlush(buffer);
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                          int(xmlOutputBufferGetSize(buffer)));
    xmlOutputBufferClose(buffer);
    return html;
}

// All images are collected before any is changed. The first resolver failure returns false with
// its error, leaving images already rewritten in the tree; `rewritten` counts only images given a
// non-empty replacement.
bool HtmlFragment::rewriteImages(const ImageResolver& resolver, int* rewritten, QString* error)
{
    *rewritten = 0;
    QList<xmlNode*> images;
    for (xmlNode* node : topNodes())
        collectImages(node, &images);
    const xmlChar* srcName = reinterpret_cast<const xmlChar*>("src");
    for (xmlNode* image : qAsConst(images)) {
        xmlChar* src = xmlGetProp(image, srcName);
        const QString source = fromXml(src);
        xmlFree(src);
        QString replacement;
        if (!resolver(source, &replacement, error))
            return false;
        if (replacement.isEmpty())
            continue;
        xmlSetProp(image, srcName,
                   reinterpret_cast<const xmlChar*>(replacement.toUtf8().constData()));
        ++*rewritten;
    }
    return true;
}

int HtmlFragment::restoreFormulas(int* withoutTex)
{
    *withoutTex = 0;
    QList<RenderedFormula> formulas;
    for (xmlNode* node : topNodes())
        collectFormulas(node, &formulas);
    int restored = 0;
    for (const RenderedFormula& formula : qAsConst(formulas)) {
        QString tex;
        // A MathJax script's own text is its TeX.
        if (formula.script)
            tex = textContent(formula.node).trimmed();
        else if (!texAnnotation(formula.node, &tex)) {
            ++*withoutTex;
            // No TeX: the hidden MathML copies go first, then the node becomes its visible text.
            keepVisibleRendering(formula.node);
            replaceByText(formula.node, textContent(formula.node));
            continue;
        }
        if (formula.script)
            removeMathJaxRenderings(formula.node);
        const QString dollars = formula.display ? QStringLiteral("$$") : QStringLiteral("$");
        replaceByText(formula.node, dollars + tex + dollars);
        ++restored;
    }
    return restored;
}

QString HtmlFragment::toHtml() const
{
    QString html;
    for (xmlNode* node : topNodes())
        html += serialise(node);
    return html;
}

QList<HtmlFragment::Section> HtmlFragment::sections() const
{
    // Starts with one empty-headed section so nodes before the first heading have a place; the
    // list is never empty.
    QList<Section> sections{Section()};
    for (xmlNode* node : topNodes()) {
        if (isHeading(node)) {
            sections.append(Section{textContent(node).simplified(), serialise(node), QString()});
            continue;
        }
        sections.last().html += serialise(node);
    }
    return sections;
}

QString HtmlFragment::toText(int* images) const
{
    TextWriter writer;
    for (xmlNode* node : topNodes())
        writer.write(node, false);
    *images = writer.images();
    return writer.result();
}

// Keeps the original text when no image was rewritten, since serialising is not byte for byte. A
// parse or resolver failure returns false and leaves *result unset.
bool StatementHtml::inlineImages(const QString& html, const HtmlFragment::ImageResolver& resolver,
                                 QString* result, QString* error)
{
    HtmlFragment fragment;
    int rewritten = 0;
    if (!fragment.parse(html, error) || !fragment.rewriteImages(resolver, &rewritten, error))
        return false;
    *result = rewritten > 0 ? fragment.toHtml() : html;
    return true;
}

QString StatementHtml::toText(const QString& html, int* images)
{
    HtmlFragment fragment;
    QString error;
    *images = 0;
    // Unparsable HTML is returned as the text, with images 0.
    if (!fragment.parse(html, &error))
        return html;
    return fragment.toText(images);
}

QString StatementHtml::fromText(const QString& text)
{
    QString html;
    // Blocks split at blank lines, where a line of only spaces or tabs counts as blank:
    // "a\nb\n\nc<" gives "<p>a<br>\nb</p>\n<p>c&lt;</p>\n"; empty input gives "".
    const QStringList blocks = text.trimmed().split(
        QRegularExpression(QStringLiteral("\\n[ \\t]*\\n")), Qt::SkipEmptyParts);
    for (const QString& block : blocks) {
        html +=
            QLatin1String("<p>")
            + block.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>\n"))
            + QLatin1String("</p>\n");
    }
    return html;
}

QString StatementHtml::withFormulasAsTex(const QString& html, int* formulas, int* withoutTex)
{
    HtmlFragment fragment;
    QString error;
    *formulas = 0;
    *withoutTex = 0;
    // A substring check spares parsing HTML with no sign of a rendered formula.
    if (!html.contains(QLatin1String("katex")) && !html.contains(QLatin1String("<math"))
        && !html.contains(QLatin1String("math/tex")) && !html.contains(QLatin1String("mjx-")))
        return html;
    if (!fragment.parse(html, &error))
        return html;
    *formulas = fragment.restoreFormulas(withoutTex);
    // Serialised only when some formula was replaced.
    return *formulas > 0 || *withoutTex > 0 ? fragment.toHtml() : html;
}
