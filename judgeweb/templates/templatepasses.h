#ifndef TEMPLATES_TEMPLATEPASSES_H
#define TEMPLATES_TEMPLATEPASSES_H

#include <QString>
#include <QStringRef>

#include <functional>

namespace tarnvik {

// The filling operations as passes over the whole text: the reference
// algorithm of the template language. Every operation searches the current
// text from its start and rewrites it in place, so each one costs the length
// of the page. Template uses it whenever its compiled form cannot give the
// same result (a value or name with a brace, a loop), and the differential
// fuzz target compares Template against it.
//
// Tags are matched literally and case-sensitively:
//   {name}                         variable
//   {if name} ... {else name} ... {end name}
//   {ifnot name} ... {else name} ... {end name}
//   {loop name} ... {else name} ... {end name}
// Inside a loop body, tags that continue with "name." are renumbered per
// repetition ({row.v} becomes {row0.v}, {row1.v}, ...).
class TemplatePasses
{
public:
    // Where a condition's work stands: which of its two passes ({if name},
    // then {ifnot name}) and where in the text the search goes on.
    struct ConditionProgress
    {
        bool inIfNotPass = false;
        int from = 0;
        int count = 0;
    };

    TemplatePasses(const QString& text, const QString& sourceName);

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // Replaces every "{name}" by value; returns the number of replacements.
    int setVariable(const QString& name, const QString& value);

    // Resolves the {if name} and {ifnot name} blocks; returns how many.
    int setCondition(const QString& name, bool value);

    // Finishes a condition begun elsewhere: the rest of the pass at
    // progress, then the {ifnot name} pass if it has not run yet.
    int resumeCondition(const QString& name, bool value, ConditionProgress progress);

    // Expands the {loop name} blocks with the given number of items; returns how many.
    int loop(const QString& name, int repetitions);

    // Finishes a loop begun elsewhere, from text position from on, with
    // count blocks expanded so far.
    int resumeLoop(const QString& name, int repetitions, int from, int count);

    void enableWarnings(bool enable) { m_warnings = enable; }
    bool warningsEnabled() const { return m_warnings; }
    const QString& sourceName() const { return m_sourceName; }

    // The messages of the operations, shared with Template's compiled path.
    void warnMissingVariable(const QString& name) const;
    void warnMissingConditionEnd(const QString& name) const;
    void warnMissingCondition(const QString& name) const;
    void warnMissingLoopEnd(const QString& name) const;
    void warnMissingLoop(const QString& name) const;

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

    PassResult replaceBlocks(const BlockTags& tags, const BlockReplacer& replacer, int from,
                             int* count);
    int placeBefore(int blockEnd, const QString& replacement, int finished);

    QString m_text;
    QString m_sourceName;
    bool m_warnings = false;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATEPASSES_H
