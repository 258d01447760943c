/*
 * Compares runs of digits by numeric value and everything else by UTF-16 unit. When one name is a
 * prefix of the other, the shorter name comes first.
 */
#include "naturalorder.h"

bool naturalLess(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int endA = i;
            int endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            QStringRef digitsA = a.midRef(i, endA - i);
            QStringRef digitsB = b.midRef(j, endB - j);
            // Leading zeros are stripped, but one digit is always kept. "007" therefore compares
            // as "7", and "000" as "0".
            while (digitsA.size() > 1 && digitsA.startsWith(QLatin1Char('0')))
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.startsWith(QLatin1Char('0')))
                digitsB = digitsB.mid(1);
            // Once leading zeros are gone, more digits means a larger value. For example, "10"
            // beats "9" before any digit is compared.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            if (const int c = digitsA.compare(digitsB))
                return c < 0;
            // Equal values such as "07" and "7" count as the same and move on, even though the
            // runs differ in length.
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // True only when a has fewer characters left over than b. Two names that match all the way
    // compare as not less.
    return a.size() - i < b.size() - j;
}
