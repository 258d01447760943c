#include "template.h"

namespace tarnvik {

Template::Template(const QString& source, const QString& sourceName)
    : m_passes(source, sourceName)
{
}

void Template::enableWarnings(bool enable)
{
    m_passes.enableWarnings(enable);
}

QString Template::getSourceName() const
{
    return m_passes.sourceName();
}

bool Template::warningsEnabled() const
{
    return m_passes.warningsEnabled();
}

const QString& Template::text() const
{
    if (!m_textCurrent) {
        m_passes.setText(m_compiled->text());
        m_textCurrent = true;
    }
    return m_passes.text();
}

// The passes work on the text; the compiled form no longer matches it.
TemplatePasses& Template::passes()
{
    text();
    m_compiled.reset();
    return m_passes;
}

// The compiled form, made from the text when the last operation went
// through the passes. Whatever is done to it is not in the text yet.
CompiledTemplate& Template::compiled()
{
    if (!m_compiled)
        m_compiled.emplace(m_passes.text());
    m_textCurrent = false;
    return *m_compiled;
}

int Template::setVariable(const QString& name, const QString& value)
{
    if (!CompiledTemplate::isBraceFree(name) || !CompiledTemplate::isBraceFree(value))
        return passes().setVariable(name, value);
    const int count = compiled().setVariable(name, value);
    if (!m_compiled->isCanonical())
        passes(); // the text is right, the tags are stale: cut it again when needed
    if (count == 0)
        m_passes.warnMissingVariable(name);
    return count;
}

int Template::setCondition(const QString& name, bool value)
{
    if (!CompiledTemplate::isBraceFree(name))
        return passes().setCondition(name, value);
    int count = 0;
    switch (compiled().setCondition(name, value, &count)) {
    case CompiledTemplate::Outcome::Handover: {
        // Text joined into a new tag that the rest of the work may have to
        // find: the passes take over where the compiled form stopped.
        const TemplatePasses::ConditionProgress progress{m_compiled->handoverInIfNotPass(),
                                                         m_compiled->handoverAt(), count};
        return passes().resumeCondition(name, value, progress);
    }
    case CompiledTemplate::Outcome::MissingEnd:
        m_passes.warnMissingConditionEnd(name);
        break;
    case CompiledTemplate::Outcome::Completed:
        if (count == 0)
            m_passes.warnMissingCondition(name);
        break;
    }
    return count;
}

int Template::loop(const QString& name, int repetitions)
{
    if (!CompiledTemplate::isBraceFree(name))
        return passes().loop(name, repetitions);
    int count = 0;
    switch (compiled().loop(name, repetitions, &count)) {
    case CompiledTemplate::Outcome::Handover: {
        // A body with a brace outside its tags, or text joined into a new tag.
        const int from = m_compiled->handoverAt();
        return passes().resumeLoop(name, repetitions, from, count);
    }
    case CompiledTemplate::Outcome::MissingEnd:
        m_passes.warnMissingLoopEnd(name);
        break;
    case CompiledTemplate::Outcome::Completed:
        if (count == 0)
            m_passes.warnMissingLoop(name);
        break;
    }
    return count;
}

} // namespace tarnvik
