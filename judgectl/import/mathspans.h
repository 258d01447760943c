#ifndef JUDGECTL_MATHSPANS_H
#define JUDGECTL_MATHSPANS_H

#include <QString>
#include <QStringList>

// Keeps formulas written as $…$ or $$…$$ out of the Markdown converter's
// reach: "$a_1 < b_1$" must reach the page as written (HTML-escaped), for
// the page's formula renderer, and not as emphasis or a broken tag.
//
// protect() replaces each formula outside code by a placeholder of letters
// and digits, which Markdown passes through unchanged; restore() puts the
// formulas back into the converted HTML, escaped the way the converter
// escapes text.
//
// A formula opens with "$" followed by a non-blank and closes with a "$"
// after a non-blank that no digit follows ("costs $5 and $6" stays text);
// "$$" opens and closes a display formula. Neither crosses a blank line.
// "\$" is an escaped dollar. Code spans and fenced code blocks are left
// alone.
class MathSpans
{
public:
    QString protect(const QString& markdown);
    QString restore(const QString& html) const;

    const QStringList& spans() const { return m_spans; }

private:
    QString placeholder(int index) const;
    void choosePrefix(const QString& text);

    QString m_prefix;
    QStringList m_spans;
};

#endif // JUDGECTL_MATHSPANS_H
