#pragma once
// The works report dialog's choices turned into the report catalogue's request: the engine code of
// the report kind and the argument texts as the dialog has always written them. The window only
// collects the choices; everything the engine receives is built here.
//
// Items are written as "<text>", (a double quote inside an item doubled, so that a description
// holding one cannot break the clause the catalogue binds); the titles are fixed-width items of 13
// characters read by position, so they are never escaped.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "reports/CatalogueRequest.h"

struct WorksReportChoices {
    int kind = -1;             // the main menu's report kind (0 programming, 1 follow-up, …)
    QStringList states;        // chosen items of "Etat d'évolution" (the five states; their first 2 characters count)
    QStringList envelopes;     // descriptions of "Env. budgétaire" (first 10 characters)
    QStringList tenures;       // "Choix de tenure" (first 3)
    QStringList programmes;    // "Programmation" (first 6)
    QStringList executants;    // "Exécuté par" (first 20)
    QStringList sectors;       // "Secteur" (first 2)
    struct Work {
        QString codeInt, codeAct, codeTrav;
    };
    QList<Work> works;         // chosen works, in the order the user picked them
    int order = -1;            // index in "En ordre de", -1 when none
    bool archive = false;      // "Archiver"
    QString otherTemplate;     // full name of the template chosen in the file list, empty when none
};

namespace WorksReportRequest {

// The engine code of a kind ("PRG", "RT1", …), empty for a kind that starts nothing.
QString engineCode(int kind);

// Whether the kind shows "Exécuté par" once states are chosen (and hides it when "PS" is chosen).
bool showsExecutants(int kind, const QStringList& chosenStates);

// What the kind needs and the choices lack, in French (the list to choose it in); empty when
// nothing is missing. The comparative follow-up compares chosen programmes with what was done of
// them: without a programme it would print an empty page.
QString missingChoice(const WorksReportChoices& choices);

// The request of "Démarrer". askYear is called only when the states hold "XX" (invoiced in a past
// year): it answers the 2-digit year, or an empty text when the user cancelled ("99" is kept then).
CatalogueRequest build(const WorksReportChoices& choices, const std::function<QString()>& askYear);

// One item of a list argument: "<first width characters>", with a double quote inside doubled.
QString item(const QString& text, int width);
// One title item: the activity code padded or cut to 4 characters, the works code to 6.
QString titleItem(const QString& codeAct, const QString& codeTrav);

} // namespace WorksReportRequest
