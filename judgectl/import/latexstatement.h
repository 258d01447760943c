#ifndef JUDGECTL_LATEXSTATEMENT_H
#define JUDGECTL_LATEXSTATEMENT_H

#include "importedproblem.h"

#include <QString>

// The plain-text fallback for a statement that exists only as LaTeX: the
// tool does not typeset LaTeX, so the text is kept as written (formulas in
// $…$ survive for the page's formula renderer), cut at \section{Input},
// \section{Output} and \section{Notes}, comments removed. The caller tells
// the organiser that this happened.
struct LatexStatement
{
    QString title; // from \problemname{...}; empty when absent
    Statement statement;
};

LatexStatement latexFallback(const QString& tex);

#endif // JUDGECTL_LATEXSTATEMENT_H
