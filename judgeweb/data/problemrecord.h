#ifndef DATA_PROBLEMRECORD_H
#define DATA_PROBLEMRECORD_H

#include <QByteArray>
#include <QList>

// One sample as the page places it inside <pre> (stored escaped).
struct ProblemSample
{
    QByteArray input;
    QByteArray output;
};

// One problem as the pages show it; a default record stands for a problem
// that does not exist.
struct ProblemRecord
{
    int id = 0;
    QByteArray title;
    QByteArray desc;
    QByteArray input;
    QByteArray output;
    QByteArray sampleinput;
    QByteArray sampleoutput;
    QList<ProblemSample> samples; // every sample, the first included
    QByteArray tips;
    int memoryLimit = 0;
    int timeLimit = 0;
    int acceptedCount = 0;
    int submitCount = 0;
    // The SHA-256 (hex) of a statement given as PDF; empty: none. The bytes
    // stay in the database until the file itself is asked for.
    QByteArray pdfDigest;
};

#endif // DATA_PROBLEMRECORD_H
