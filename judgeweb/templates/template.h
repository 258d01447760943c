#ifndef TEMPLATES_TEMPLATE_H
#define TEMPLATES_TEMPLATE_H

#include <QString>
#include <QStringRef>

#include <functional>

namespace tarnvik {

// The text of one page being filled.
//
// A Template is the page text itself: every filling operation is a
// search-and-replace pass over the whole current text, so the order in which
// a controller calls them matters (expand a loop before setting the numbered
// variables inside it).
//
// Tags are matched literally and case-sensitively:
//   {name}                         variable
//   {if name} ... {else name} ... {end name}
//   {ifnot name} ... {else name} ... {end name}
//   {loop name} ... {else name} ... {end name}
// Inside a loop body, tags that continue with "name." are renumbered per
// repetition ({row.v} becomes {row0.v}, {row1.v}, ...).
//
// A Template is a value used by one thread at a time; it has no lock.
class Template : public QString
{
public:
    Template(const QString& source, const QString& sourceName);

    // Replaces every "{name}" by value; returns the number of replacements.
    int setVariable(const QString& name, const QString& value);

    // Resolves the {if name} and {ifnot name} blocks; returns how many.
    int setCondition(const QString& name, bool value);

    // Expands the {loop name} blocks with the given number of items; returns how many.
    int loop(const QString& name, int repetitions);

    // Switches the warnings about tags that were not found.
    void enableWarnings(bool enable = true);

    QString getSourceName() const;
    bool warningsEnabled() const;

private:
    struct BlockTags
    {
        QString start;
        QString otherwise;
        QString end;
    };
    // Builds the text that replaces one block from its two alternatives.
    using BlockReplacer =
        std::function<QString(const QStringRef& body, const QStringRef& elsePart, bool hasElse)>;
    enum class PassResult { Completed, MissingEnd };

    PassResult replaceBlocks(const BlockTags& tags, const BlockReplacer& replacer, int* count);
    int placeBefore(int blockEnd, const QString& replacement, int finished);

    QString sourceName;
    bool warnings;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATE_H
