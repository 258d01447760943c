#include "template.h"

#include <QStringList>
#include <QStringMatcher>
#include <QtGlobal>

#include <algorithm>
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

} // namespace

Template::Template(const QString& source, const QString& sourceName)
    : QString(source),
      sourceName(sourceName),
      warnings(false)
{
}

void Template::enableWarnings(bool enable)
{
    warnings = enable;
}

QString Template::getSourceName() const
{
    return sourceName;
}

bool Template::warningsEnabled() const
{
    return warnings;
}

int Template::setVariable(const QString& name, const QString& value)
{
    const QString variable = QLatin1Char('{') + name + QLatin1Char('}');
    const QStringMatcher matcher(variable);
    const int varLength = variable.size();
    const int valueLength = value.size();

    // Matches are collected on the unchanged text: searching continues behind
    // each inserted value, which is the same as searching the original text
    // behind the replaced variable, so values are never searched again.
    std::vector<int> matches;
    for (int at = matcher.indexIn(*this, 0); at >= 0; at = matcher.indexIn(*this, at + varLength))
        matches.push_back(at);

    const int count = int(matches.size());
    if (count == 0) {
        if (warnings)
            qWarning("Template: missing variable %s in %s", qUtf8Printable(variable),
                     qUtf8Printable(sourceName));
        return 0;
    }

    // Rewrite in place: shrinking values are compacted from the left,
    // growing ones spread from the right, so every character moves once.
    const int oldSize = size();
    if (valueLength <= varLength) {
        QChar* d = data();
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
        resize(written + oldSize - read);
    } else {
        resize(oldSize + count * (valueLength - varLength));
        QChar* d = data();
        int readEnd = oldSize;
        int writeEnd = size();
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

int Template::setCondition(const QString& name, bool value)
{
    const QString elseTag = QLatin1String("{else ") + name + QLatin1Char('}');
    const QString endTag = QLatin1String("{end ") + name + QLatin1Char('}');
    const BlockTags ifTags{QLatin1String("{if ") + name + QLatin1Char('}'), elseTag, endTag};
    const BlockTags ifNotTags{QLatin1String("{ifnot ") + name + QLatin1Char('}'), elseTag, endTag};

    // The first part of a block is kept when keepFirst holds, otherwise the
    // else part (or nothing when there is none).
    const auto keeping = [](bool keepFirst) {
        return [keepFirst](const QStringRef& body, const QStringRef& elsePart, bool hasElse) {
            if (keepFirst)
                return body.toString();
            return hasElse ? elsePart.toString() : QString();
        };
    };

    int count = 0;
    if (replaceBlocks(ifTags, keeping(value), &count) == PassResult::MissingEnd
        || replaceBlocks(ifNotTags, keeping(!value), &count) == PassResult::MissingEnd) {
        qWarning("Template: missing condition end %s in %s", qUtf8Printable(endTag),
                 qUtf8Printable(sourceName));
        return count;
    }
    if (count == 0 && warnings)
        qWarning("Template: missing condition %s or %s in %s", qUtf8Printable(ifTags.start),
                 qUtf8Printable(ifNotTags.start), qUtf8Printable(sourceName));
    return count;
}

int Template::loop(const QString& name, int repetitions)
{
    const BlockTags tags{QLatin1String("{loop ") + name + QLatin1Char('}'),
                         QLatin1String("{else ") + name + QLatin1Char('}'),
                         QLatin1String("{end ") + name + QLatin1Char('}')};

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

    int count = 0;
    if (replaceBlocks(tags, expand, &count) == PassResult::MissingEnd) {
        qWarning("Template: missing loop end %s in %s", qUtf8Printable(tags.end),
                 qUtf8Printable(sourceName));
        return count;
    }
    if (count == 0 && warnings)
        qWarning("Template: missing loop %s in %s", qUtf8Printable(tags.start),
                 qUtf8Printable(sourceName));
    return count;
}

Template::PassResult Template::replaceBlocks(const BlockTags& tags, const BlockReplacer& replacer,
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
    int start = startMatcher.indexIn(*this, 0);
    while (start >= 0) {
        const int bodyFrom = start + tags.start.size();
        const int end = endMatcher.indexIn(*this, bodyFrom);
        if (end < 0) {
            result = PassResult::MissingEnd;
            break;
        }
        ++*count;
        const int els = indexBefore(elseMatcher, *this, bodyFrom, end);
        const bool hasElse = els >= 0;
        const QStringRef body = clippedRef(*this, bodyFrom, hasElse ? els : end);
        const QStringRef elsePart =
            hasElse ? clippedRef(*this, els + tags.otherwise.size(), end) : QStringRef();
        const QString replacement = replacer(body, elsePart, hasElse);

        moveChars(data(), finished, pending, start - pending);
        finished += start - pending;
        pending = placeBefore(end + tags.end.size(), replacement, finished);
        start = startMatcher.indexIn(constData(), size(), pending);
    }
    if (finished != pending) {
        const int rest = size() - pending;
        moveChars(data(), finished, pending, rest);
        resize(finished + rest);
    }
    return result;
}

int Template::placeBefore(int blockEnd, const QString& replacement, int finished)
{
    const int length = replacement.size();
    if (blockEnd - finished >= length) {
        copyChars(data(), blockEnd - length, replacement);
        return blockEnd - length;
    }
    // Not enough room in the gap: start over in a buffer of twice the size,
    // the slack in front of the pending text keeps repeated growth linear.
    const int rest = size() - blockEnd;
    const int slack = finished + length + rest;
    QString grown(finished + slack + length + rest, Qt::Uninitialized);
    QChar* d = grown.data();
    std::memcpy(d, constData(), sizeof(QChar) * size_t(finished));
    copyChars(d, finished + slack, replacement);
    std::memcpy(d + finished + slack + length, constData() + blockEnd,
                sizeof(QChar) * size_t(rest));
    QString::swap(grown);
    return finished + slack;
}

} // namespace tarnvik
