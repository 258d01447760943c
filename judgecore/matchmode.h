#ifndef JUDGECORE_MATCHMODE_H
#define JUDGECORE_MATCHMODE_H

// The match mode of the judge settings ("match_mode"): how a match is
// scored, judged and shown. Any other value is scored by the sum of the
// best scores, like a training session.
namespace MatchMode {

// Accepted-or-not contest: a submission is judged until its first failing
// test; the status list shows "+1"/"-1" and the standings count solved
// problems with their failed attempts.
constexpr int Acm = 2;

// Olympiad contest: while a match runs, contestants see neither results
// nor statistics; every test is judged for the partial score.
constexpr int Noi = 3;

// The mode the judge settings give when none is stored.
constexpr int Default = Acm;

} // namespace MatchMode

#endif // JUDGECORE_MATCHMODE_H
