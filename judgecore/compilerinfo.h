#ifndef JUDGECORE_COMPILERINFO_H
#define JUDGECORE_COMPILERINFO_H

#include <QString>

// One compiler (language) entry of the judging program's settings. The
// pages only show `name`; the rest is kept so the record mirrors the store.
struct CompilerInfo
{
    int type = 0;
    QString name;
    QString sourceExtension;
    QString location;
    QString arguments;
    QString locationPath;     // directory part of location
    QString locationFileName; // last path component of location
};

#endif // JUDGECORE_COMPILERINFO_H
