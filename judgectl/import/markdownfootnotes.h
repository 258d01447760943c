#ifndef JUDGECTL_MARKDOWNFOOTNOTES_H
#define JUDGECTL_MARKDOWNFOOTNOTES_H

#include <QString>

// Footnotes as Markdown statements write them (md4c has none): a
// reference "[^label]" in the text and a definition "[^label]: text" on a
// line of its own, continued by indented lines. References become numbered
// superscripts linking to their note; the notes become a numbered list at
// the end of the section (up to the next heading) that first refers to
// them, so each lands in the part of the page it belongs to. Definitions
// nothing refers to are listed at the end. Fenced code is left alone.
namespace MarkdownFootnotes {

QString resolve(const QString& markdown);

} // namespace MarkdownFootnotes

#endif // JUDGECTL_MARKDOWNFOOTNOTES_H
