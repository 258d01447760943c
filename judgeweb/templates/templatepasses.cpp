#include "templatepasses.h"

#include <QStringList>
#include <QStringMatcher>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace tarnvik {

namespace {

void moveChars(QChar* data, int to, int from, int length)
{
    if (to != from && length > 0)
        std::memmove(data + to, data + from, sizeof(QChar) * size_t(length));
}

void copyChars(QChar* data, int to, const QString& source)
{
    if (!source.isEmpty())
        std::memcpy(data + to, source.constData(), sizeof(QChar) * size_t(source.size()));
}

// First match at or after from that starts before limit, or -1.
int indexBefore(const QStringMatcher& matcher, const QString& text, int from, int limit)
{
    const int searchEnd = qMin(text.size(), limit + matcher.pattern().size() - 1);
    if (searchEnd <= from)
        return -1;
    return matcher.indexIn(text.constData(), searchEnd, from);
}

QStringRef clippedRef(const QString& text, int from, int to)
{
    return text.midRef(from, qMax(0, to - from));
}

// The tag beginnings that make a tag relative to the item or loop name.
QStringList itemTagPatterns(const QString& name)
{
    // The renumbering passes run in this order.
    static const char* const prefixes[] = {"{", "{if ", "{ifnot ", "{else ", "{end ", "{loop "};
    QStringList patterns;
    patterns.reserve(int(sizeof(prefixes) / sizeof(prefixes[0])));
    for (const char* prefix : prefixes)
        patterns << QLatin1String(prefix) + name + QLatin1Char('.');
    return patterns;
}

QString renumberedCopy(const QStringRef& body, const QStringList& loopPatterns,
                       const QStringList& itemPatterns)
{
    QString copy = body.toString();
    for (int pass = 0; pass < loopPatterns.size(); ++pass) {
        if (copy.contains(loopPatterns.at(pass)))
            copy.replace(loopPatterns.at(pass), itemPatterns.at(pass));
    }
    return copy;
}

QString tagOf(const char* kind, const QString& name)
{
    return QLatin1Char('{') + QLatin1String(kind) + name + QLatin1Char('}');
}

} // namespace

TemplatePasses::TemplatePasses(const QString& text, const QString& sourceName)
    : m_text(text),
      m_sourceName(sourceName)
{
}

void TemplatePasses::warnMissingVariable(const QString& name) const
{
    if (m_warnings)
        qWarning("Template: missing variable %s in %s", qUtf8Printable(tagOf("", name)),
                 qUtf8Printable(m_sourceName));
}

void TemplatePasses::warnMissingConditionEnd(const QString& name) const
{
    // Written whether or not warnings are on: the page is broken.
    qWarning("Template: missing condition end %s in %s", qUtf8Printable(tagOf("end ", name)),
             qUtf8Printable(m_sourceName));
}

void TemplatePasses::warnMissingCondition(const QString& name) const
{
    if (m_warnings)
        qWarning("Template: missing condition %s or %s in %s", qUtf8Printable(tagOf("if ", name)),
                 qUtf8Printable(tagOf("ifnot ", name)), qUtf8Printable(m_sourceName));
}

void TemplatePasses::warnMissingLoopEnd(const QString& name) const
{
    qWarning("Template: missing loop end %s in %s", qUtf8Printable(tagOf("end ", name)),
             qUtf8Printable(m_sourceName));
}

void TemplatePasses::warnMissingLoop(const QString& name) const
{
    if (m_warnings)
        qWarning("Template: missing loop %s in %s", qUtf8Printable(tagOf("loop ", name)),
                 qUtf8Printable(m_sourceName));
}

int TemplatePasses::setVariable(const QString& name, const QString& value)
{
    const QString variable = tagOf("", name);
    const QStringMatcher matcher(variable);
    const int varLength = variable.size();
    const int valueLength = value.size();

    // Matches are collected on the unchanged text: searching continues behind
    // each inserted value, which is the same as searching the original text
    // behind the replaced variable, so values are never searched again.
    std::vector<int> matches;
    for (int at = matcher.indexIn(m_text, 0); at >= 0; at = matcher.indexIn(m_text, at + varLength))
        matches.push_back(at);

    const int count = int(matches.size());
    if (count == 0) {
        warnMissingVariable(name);
        return 0;
    }

    // Rewrite in place: shrinking values are compacted from the left,
    // growing ones spread from the right, so every character moves once.
    const int oldSize = m_text.size();
    if (valueLength <= varLength) {
        QChar* d = m_text.data();
        int written = 0;
        int read = 0;
        for (const int at : matches) {
            moveChars(d, written, read, at - read);
            written += at - read;
            copyChars(d, written, value);
            written += valueLength;
            read = at + varLength;
        }
        moveChars(d, written, read, oldSize - read);
        m_text.resize(written + oldSize - read);
    } else {
        m_text.resize(oldSize + count * (valueLength - varLength));
        QChar* d = m_text.data();
        int readEnd = oldSize;
        int writeEnd = m_text.size();
        for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
            const int tailFrom = *it + varLength;
            const int tailLength = readEnd - tailFrom;
            writeEnd -= tailLength;
            moveChars(d, writeEnd, tailFrom, tailLength);
            writeEnd -= valueLength;
            copyChars(d, writeEnd, value);
            readEnd = *it;
        }
    }
    return count;
}

int TemplatePasses::setCondition(const QString& name, bool value)
{
    return resumeCondition(name, value, ConditionProgress());
}

int TemplatePasses::resumeCondition(const QString& name, bool value, ConditionProgress progress)
{
    const QString elseTag = tagOf("else ", name);
    const QString endTag = tagOf("end ", name);
    const BlockTags ifTags{tagOf("if ", name), elseTag, endTag};
    const BlockTags ifNotTags{tagOf("ifnot ", name), elseTag, endTag};

    // The first part of a block is kept when keepFirst holds, otherwise the
    // else part (or nothing when there is none).
    const auto keeping = [](bool keepFirst) {
        return [keepFirst](const QStringRef& body, const QStringRef& elsePart, bool hasElse) {
            if (keepFirst)
                return body.toString();
            return hasElse ? elsePart.toString() : QString();
        };
    };

    int count = progress.count;
    const bool ifPassDone = progress.inIfNotPass;
    if ((!ifPassDone
         && replaceBlocks(ifTags, keeping(value), progress.from, &count) == PassResult::MissingEnd)
        || replaceBlocks(ifNotTags, keeping(!value), ifPassDone ? progress.from : 0, &count)
               == PassResult::MissingEnd) {
        warnMissingConditionEnd(name);
        return count;
    }
    if (count == 0)
        warnMissingCondition(name);
    return count;
}

int TemplatePasses::loop(const QString& name, int repetitions)
{
    return resumeLoop(name, repetitions, 0, 0);
}

int TemplatePasses::resumeLoop(const QString& name, int repetitions, int from, int count)
{
    const BlockTags tags{tagOf("loop ", name), tagOf("else ", name), tagOf("end ", name)};

    const QStringList itemPatterns = itemTagPatterns(name);
    const auto expand = [&itemPatterns, &name, repetitions](
                            const QStringRef& body, const QStringRef& elsePart, bool hasElse) {
        if (repetitions <= 0)
            return hasElse ? elsePart.toString() : QString();
        QString copies;
        copies.reserve(body.size() * repetitions + 16 * repetitions);
        for (int i = 0; i < repetitions; ++i)
            copies +=
                renumberedCopy(body, itemPatterns, itemTagPatterns(name + QString::number(i)));
        return copies;
    };

    if (replaceBlocks(tags, expand, from, &count) == PassResult::MissingEnd) {
        warnMissingLoopEnd(name);
        return count;
    }
    if (count == 0)
        warnMissingLoop(name);
    return count;
}

TemplatePasses::PassResult TemplatePasses::replaceBlocks(const BlockTags& tags,
                                                         const BlockReplacer& replacer, int from,
                                                         int* count)
{
    const QStringMatcher startMatcher(tags.start);
    const QStringMatcher elseMatcher(tags.otherwise);
    const QStringMatcher endMatcher(tags.end);

    // The text is rewritten in place as [finished | gap | pending]. Each step
    // searches the pending part only, like the search from the start of the
    // last replacement: nothing before it is looked at again, and the
    // replacement itself is searched for further blocks of the same name.
    int finished = 0;
    int pending = 0;
    PassResult result = PassResult::Completed;
    int start = startMatcher.indexIn(m_text, from);
    while (start >= 0) {
        const int bodyFrom = start + tags.start.size();
        const int end = endMatcher.indexIn(m_text, bodyFrom);
        if (end < 0) {
            result = PassResult::MissingEnd;
            break;
        }
        ++*count;
        const int els = indexBefore(elseMatcher, m_text, bodyFrom, end);
        const bool hasElse = els >= 0;
        const QStringRef body = clippedRef(m_text, bodyFrom, hasElse ? els : end);
        const QStringRef elsePart =
            hasElse ? clippedRef(m_text, els + tags.otherwise.size(), end) : QStringRef();
        const QString replacement = replacer(body, elsePart, hasElse);

        moveChars(m_text.data(), finished, pending, start - pending);
        finished += start - pending;
        pending = placeBefore(end + tags.end.size(), replacement, finished);
        start = startMatcher.indexIn(m_text.constData(), m_text.size(), pending);
    }
    if (finished != pending) {
        const int rest = m_text.size() - pending;
        moveChars(m_text.data(), finished, pending, rest);
        m_text.resize(finished + rest);
    }
    return result;
}

int TemplatePasses::placeBefore(int blockEnd, const QString& replacement, int finished)
{
    const int length = replacement.size();
    if (blockEnd - finished >= length) {
        copyChars(m_text.data(), blockEnd - length, replacement);
        return blockEnd - length;
    }
    // Not enough room in the gap: start over in a buffer of twice the size,
    // the slack in front of the pending text keeps repeated growth linear.
    const int rest = m_text.size() - blockEnd;
    const int slack = finished + length + rest;
    QString grown(finished + slack + length + rest, Qt::Uninitialized);
    QChar* d = grown.data();
    std::memcpy(d, m_text.constData(), sizeof(QChar) * size_t(finished));
    copyChars(d, finished + slack, replacement);
    std::memcpy(d + finished + slack + length, m_text.constData() + blockEnd,
                sizeof(QChar) * size_t(rest));
    m_text.swap(grown);
    return finished + slack;
}

} // namespace tarnvik
