#include "statuslist.h"

#include "judgedatabase.h"
#include "resultcode.h"
#include "sharedresults.h"

namespace {

// Filters come from the address: one far longer than any user name or
// problem number is read directly rather than kept.
bool worthSharing(const StatusListFilter& filter)
{
    return filter.user.size() <= 64 && filter.problem.size() <= 16;
}

template<typename Value>
SharedResults<StatusListFilter, Value>& sharedBy(int capacity)
{
    static SharedResults<StatusListFilter, Value> results(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, capacity);
    return results;
}

int countOf(const StatusListFilter& filter)
{
    return JudgeDatabase::instance().countSubmissions(filter.user, filter.problem, filter.result,
                                                      filter.window);
}

QList<QByteArray> firstPageOf(const StatusListFilter& filter)
{
    QList<QByteArray> rows;
    JudgeDatabase::instance().loadStatusRows(statusPageSize, 1, rows, filter.user, filter.problem,
                                             filter.result, filter.window);
    return rows;
}

} // namespace

StatusListFilter StatusListFilter::of(const QByteArray& user, const QByteArray& problem,
                                      const QByteArray& result)
{
    const QByteArray accepted = QByteArray::number(ResultCode::Accepted);
    return StatusListFilter{user, problem, result == accepted ? accepted : QByteArray(), {}};
}

uint qHash(const StatusListFilter& filter, uint seed)
{
    return qHash(filter.user, seed) ^ qHash(filter.problem, seed + 1)
           ^ qHash(filter.result, seed + 2) ^ qHash(filter.window.from, seed + 3);
}

int sharedStatusCount(const StatusListFilter& filter)
{
    if (!worthSharing(filter))
        return countOf(filter);
    // Every user and problem filter in use during a contest fits.
    return sharedBy<int>(1024).get(filter, JudgeDatabase::instance().options().resultsMaxAgeMs,
                                   [&filter] { return countOf(filter); });
}

QList<QByteArray> sharedFirstPage(const StatusListFilter& filter)
{
    if (!worthSharing(filter))
        return firstPageOf(filter);
    // Forty short rows each: a few hundred filters in use fit easily.
    return sharedBy<QList<QByteArray>>(256).get(filter,
                                                JudgeDatabase::instance().options().resultsMaxAgeMs,
                                                [&filter] { return firstPageOf(filter); });
}
