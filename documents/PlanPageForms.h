#pragma once
// The two text files of the management-plan print window, in the data root: paf_form.txt (the
// captions of the six models and of their eleven pages, read only) and paf_form_prnt.txt (the
// pages checked for "Toutes les pages", one "O" or "N" line per page).
#include <QString>
#include <QStringList>
#include <QVector>

namespace PlanPageForms {

constexpr int Models = 6;
constexpr int Pages = 11;

struct Captions {
    QStringList tabs;            // "Modèle 1" … "Modèle 6"
    QVector<QStringList> pages;  // per model, the eleven page captions ("Toutes les pages" apart)
};
Captions defaults();

QString captionsFile(const QString& dataRoot);  // <data root>/paf_form.txt
QString checksFile(const QString& dataRoot);    // <data root>/paf_form_prnt.txt

// Replaces the captions by the file's 72 lines (a shorter file gives empty captions for the
// missing lines). Windows western text; UTF-8 accepted. A missing file changes nothing; a file
// that cannot be read answers false with the reason.
bool readCaptions(const QString& path, Captions* captions, QString* error);
// The eleven checks: true where the line is exactly "O"; a missing file checks nothing.
bool readChecks(const QString& path, QVector<bool>* checks, QString* error);
// Writes eleven lines "O"/"N"; false with the reason when the file cannot be written.
bool writeChecks(const QString& path, const QVector<bool>& checks, QString* error);

} // namespace PlanPageForms
