#pragma once
// One request to the report catalogue: the report code and the texts the calling dialog built, as
// the dialogs have always written them, and what the catalogue needs of the program around it.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "reports/MapResult.h"

struct CatalogueRequest {
    QString Choix_rap;  // report code: "RT1", "P1", "HP1", …
    QString Mrequete;   // condition appended to the statement's WHERE part
    QString Mtravaux;   // chosen works codes, items of 6 characters: "AB ",
    QString Mtitre;     // their column titles, items of 13 characters: "ACTIV CODE  ",
    QString Mordre;     // works lists: "-1" to "4"; lists: an ORDER BY list; empty: no order
    QString Metat;      // chosen works-line states: "PS","PE",
    QString Mprog;      // chosen programmes
    QString Menv_b;     // chosen budget envelopes
    bool Ok_archive = false;
    QString Autre_rtm;  // another template file, replacing the code's own
};

struct CatalogueSettings {
    QSqlDatabase db;            // the main database
    QString dataRoot;           // templates under <dataRoot>/RTM, the archive <dataRoot>/qzarchive.raf
    QString imagesRoot;         // lot pictures under <imagesRoot>/JPG_PAF
    bool administrator = false; // the designer opens instead of printing
    bool mapResult = false;     // the calling dialog asked for the map result
    QString selectionKey;       // the run's key of the multiple-selection rows (Sel_mult), for HP1
    MapResult::Layers layers;
};

namespace CatalogueArgs {

// The works codes of Mtravaux: item i is the 3 characters from position 6 x i + 1 (from 0); the
// number of items is the whole number nearest to the text's length divided by 6.
QStringList worksCodes(const QString& Mtravaux);
// Titles of column n (1 based) of pass p, with perPass columns a pass: the activity code
// (characters 2 to 5 of the item) and the catalogue's works code (characters 6 to 11); empty
// beyond the end of Mtitre.
struct Title {
    QString activity, works;
};
Title title(const QString& Mtitre, int pass, int column, int perPass);
// The code key of a works line: Code_int padded on the right with blanks to 3 characters.
QString codeKey(const QString& codeInt);

} // namespace CatalogueArgs
