#pragma once
// The windows of the running program that carry a command of their own, driven as a user does:
// opened from the main window's menus (docked over the map), their lists chosen with the mouse,
// their command's button clicked. Each command answers what it says it did as a read another
// workstation makes: what must be in the database from then on.
#include <QString>
#include <QVariantMap>

class RunningProgram;

namespace CommandWindows {

struct Done {
    QString sql;
    QVariantMap values;
    QString expected;     // the rows another workstation reads once the command is done
    bool quotes = false;  // read in the quote database
};
QString readBack(RunningProgram& p, const Done& done);

// "Nouvelle facture de travaux" or "Nouvel envoi de prescription": the window docked over the map.
void openInvoicing(bool dispatch);
// The agency row (its code and programme) clicked: the list and the number proposed follow it.
void chooseAgency(const QString& code, const QString& programme);
// The number the window proposes, then "Facturer" or "Inclure dans l'envoi" clicked.
QString commitListed();

// "Transfert de facture/prescription": the window docked over the map, the invoice chosen in its
// drop-down; then an envelope clicked and "Changer ..." (the loaded invoice's lines take it).
void openTransfer(const QString& invoice);
void changeEnvelope(const QString& envelope);

// "Devis d'opération": the window docked over the map, the owner chosen; then the first works
// line clicked, a remark typed and "Enregistrer". Answers the line's key (Banque_t ID).
void openQuotes(const QString& owner);
qlonglong saveRemark(const QString& remark);

// The administrator password typed in the main window's box, then Return.
void typePassword(const QString& password);

// Closes the window docked over the map (its X), whichever it is.
void closeDocked();

} // namespace CommandWindows
