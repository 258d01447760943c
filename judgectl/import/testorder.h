#ifndef JUDGECTL_TESTORDER_H
#define JUDGECTL_TESTORDER_H

#include "testdataarchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PackageDir;

// order.txt of the own folder format: the order tests run in and their
// weights, when the natural name order and equal weights do not fit. One
// test per line, named by its path without ".in" ("samples/1",
// "tests/big/03"), optionally followed by a weight; "#" starts a comment.
// Every test of the folder must be listed exactly once.
namespace TestOrder {

inline const char* const fileName = "order.txt";

struct Entry
{
    QString name;
    int weight = 1;
    int line = 0;
};

bool read(const PackageDir& dir, QList<Entry>* entries, QString* error);
QByteArray write(const QList<TestCase>& tests);

} // namespace TestOrder

#endif // JUDGECTL_TESTORDER_H
