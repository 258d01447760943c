#ifndef JUDGECTL_HTMLFRAGMENT_H
#define JUDGECTL_HTMLFRAGMENT_H

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct _xmlDoc;
struct _xmlNode;

// A piece of statement HTML parsed with libxml2's HTML parser: its images
// can be rewritten, it can be cut at its headings, and turned into text.
// Serialising gives HTML equal in meaning, not byte for byte, so callers
// keep the original text when nothing was changed.
class HtmlFragment
{
public:
    // Given an image's src, sets the replacement (empty: keep it); false
    // with a reason when the image cannot be had.
    using ImageResolver =
        std::function<bool(const QString& src, QString* replacement, QString* error)>;

    // The nodes between two top-level headings.
    struct Section
    {
        QString heading;     // the text of the heading that opens it; empty for the first
        QString headingHtml; // that heading as HTML
        QString html;        // the nodes after it
    };

    HtmlFragment();
    ~HtmlFragment();
    HtmlFragment(const HtmlFragment&) = delete;
    HtmlFragment& operator=(const HtmlFragment&) = delete;

    bool parse(const QString& html, QString* error);

    bool rewriteImages(const ImageResolver& resolver, int* rewritten, QString* error);
    // Formulas a site rendered before exporting (KaTeX's HTML beside its
    // MathML, MathML with a TeX annotation, MathJax's scripts) become their
    // TeX between dollars again, for the page's renderer: one formula, not
    // its two or three renderings. A rendering without its TeX keeps its
    // visible text only; `withoutTex` counts those.
    int restoreFormulas(int* withoutTex);
    QString toHtml() const;
    // Cut before every top-level h1 … h4.
    QList<Section> sections() const;
    // Paragraphs separated by blank lines, list items as "- " lines, <pre>
    // kept as it is; counts the images that had to be left out.
    QString toText(int* images) const;

private:
    QList<_xmlNode*> topNodes() const;
    QString serialise(_xmlNode* node) const;

    struct DocDeleter
    {
        void operator()(_xmlDoc* doc) const;
    };
    std::unique_ptr<_xmlDoc, DocDeleter> m_doc;
};

// Statement HTML as the import stores it.
namespace StatementHtml {

// The HTML with every image the resolver replaces rewritten; the text
// itself when no image needed it.
bool inlineImages(const QString& html, const HtmlFragment::ImageResolver& resolver, QString* result,
                  QString* error);

// The text of an HTML statement part (the pages show input, output and
// hints as text).
QString toText(const QString& html, int* images);

// HTML for a plain-text description: escaped, a paragraph per block of
// lines, line breaks kept.
QString fromText(const QString& text);

// The HTML with its pre-rendered formulas as TeX (HtmlFragment::
// restoreFormulas); the text itself when it has none.
QString withFormulasAsTex(const QString& html, int* formulas, int* withoutTex);

} // namespace StatementHtml

#endif // JUDGECTL_HTMLFRAGMENT_H
