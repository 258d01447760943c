#ifndef JUDGECORE_NATURALORDER_H
#define JUDGECORE_NATURALORDER_H

#include <QString>

// The order tests run in when nothing else gives one: names compare
// character by character, except that runs of digits compare by value, so
// "test2" comes before "test10". Shared by the test data archive (an
// archive without a manifest) and the organiser's tool (a problem folder
// without an explicit test order), so both agree.
bool naturalLess(const QString& a, const QString& b);

#endif // JUDGECORE_NATURALORDER_H
