#ifndef TEMPLATES_TEMPLATE_H
#define TEMPLATES_TEMPLATE_H

#include "compiledtemplate.h"
#include "templatepasses.h"

#include <QString>

#include <optional>

namespace tarnvik {

// The text of one page being filled.
//
// The language and the result of every operation are those of the passes
// over the whole text (TemplatePasses): the order in which a controller
// calls them matters (expand a loop before setting the numbered variables
// inside it), a value is never searched again by its own operation but is
// by later ones, the first end tag closes a block.
//
// Tags are matched literally and case-sensitively:
//   {name}                         variable
//   {if name} ... {else name} ... {end name}
//   {ifnot name} ... {else name} ... {end name}
//   {loop name} ... {else name} ... {end name}
// Inside a loop body, tags that continue with "name." are renumbered per
// repetition ({row.v} becomes {row0.v}, {row1.v}, ...).
//
// A page of r rows with f fields each would cost r × f passes over the
// page, so variables and conditions whose name and value hold no brace go
// through a compiled form instead (CompiledTemplate: each touches only its
// own tags). Anything else (a brace in a name or value, a loop, text joined
// into a new tag) is done by the passes on the text, and the compiled form
// is rebuilt when it is next of use. Both ways give the same text, counts
// and warnings; the differential fuzz target fuzz_template_compiled checks it.
//
// A Template is a value used by one thread at a time; it has no lock.
class Template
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

    // The page as filled so far.
    const QString& text() const;
    // True for an empty text (a template that was not found loads empty).
    bool isEmpty() const { return text().isEmpty(); }
    operator const QString&() const { return text(); }

private:
    TemplatePasses& passes();
    CompiledTemplate& compiled();

    // The text and the reference passes over it; current unless the
    // compiled form holds newer work (m_textCurrent false).
    mutable TemplatePasses m_passes;
    mutable bool m_textCurrent = true;
    std::optional<CompiledTemplate> m_compiled;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATE_H
