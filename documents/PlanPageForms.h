#pragma once
// The two text files of the management-plan print window, in the data root: paf_form.txt (the
// captions of the six models and of their eleven pages, read only) and paf_form_prnt.txt (the
// pages checked for "Toutes les pages", one "O" or "N" line per page).
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/SharedFile.h"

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
// The eleven checks: true where the line is exactly "O"; a missing file checks nothing. stamp
// notes what was read.
bool readChecks(const QString& path, QVector<bool>* checks, QString* error, SharedFile::Stamp* stamp = nullptr);
// Writes eleven lines "O"/"N" while the file is as read noted it (SharedFile; without read, over
// the file as it is); false with the reason when the file cannot be written or another
// workstation saved it since.
bool writeChecks(const QString& path, const QVector<bool>& checks, SharedFile::Stamp* read, QString* error);

} // namespace PlanPageForms
