#ifndef JUDGECTL_LATEXSTATEMENT_H
#define JUDGECTL_LATEXSTATEMENT_H

#include <QString>
#include <QStringList>

#include <functional>

// A statement written in LaTeX, as ICPC/Kattis packages write them,
// converted for the common subset into the HTML of the page's parts:
// \problemname; \section{Input}, \section*{Output}, \section*{Notes} (and
// their Swedish and other names) cut the parts, other sections become
// headings; paragraphs; itemize, enumerate and description lists; \emph,
// \textit, \textbf, \texttt, \underline; formulas ($…$, $$…$$, \(…\),
// \[…\], equation and align environments) kept as TeX for the page's
// formula renderer; quotes ``…'' and `…', dashes, ~, \\ and accents;
// \illustration and \includegraphics; \url, \href, footnotes, verbatim,
// center and quote, simple tabulars. Everything else keeps its text and is
// named in `unconverted`, so the organiser hears what was lost.
struct LatexStatement
{
    QString title;       // from \problemname{...} (or \begin{problem}{...}); empty when absent
    QString description; // HTML each; images by their package file names
    QString input;
    QString output;
    QString hint;
    QStringList unconverted; // commands and environments, each once: "\foo", "\begin{bar}"
};

// Given an image name as the statement writes it (often without its
// extension), the package file to show, or empty when there is none the
// page can show.
using LatexImageLookup = std::function<QString(const QString& name)>;

LatexStatement convertLatex(const QString& tex, const LatexImageLookup& images);

#endif // JUDGECTL_LATEXSTATEMENT_H
