#pragma once
// The prescription sheet's commands, without a screen: works of the lot's management plan taken
// into the prescription, deleted or given a programmed area (tab "Paf"), the change of the
// prescription's number with its rows and map parcels, the move to another lot, and the rows a
// cancelled new prescription leaves behind. Each command is one transaction: all or nothing.
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class DatasetCatalogue;

class PrescriptionCommands {
public:
    explicit PrescriptionCommands(DatasetCatalogue& data);

    // Re-keys the map parcels of a layer (field equal to oldKey becomes newKey) and saves the
    // layer; false when it could not (the map has said why). Unset: no map to re-key.
    std::function<bool(const QString& layer, const QString& oldKey, const QString& newKey, const QString& field)>
        modifCle;

    // ---- Management plan ("Paf") ----
    struct PlanItem {
        qlonglong id = 0;  // the works line (ID of Banque_t)
        QString text;      // "<No_peup> <Nom_p> <Code_trav, 7 characters> <Superf_p>"
    };
    // The planned works ("PG") of the lot whose stand exists, in line order.
    QVector<PlanItem> loadPlan(const QString& idProp) const;
    // Gives the ticked planned works (in list order) to the prescription: its number, state "PS",
    // no envelope; the prescription's lines are then numbered 1, 2, … (its own lines first, in
    // their order) and posted through the works-line rules. An item that is no longer a planned
    // work of the lot is skipped and said. More than 9 lines, or the prescription not being edited
    // (the lines go with its Save or Cancel): refused. False when refused.
    bool transfer(const QString& noPresc, const QString& idProp, const QVector<qlonglong>& ids);
    // Deletes the ticked planned works (stale items skipped and said).
    bool erase(const QString& idProp, const QVector<qlonglong>& ids);
    // Sets SUPERF_P to area and PROGRAM to "M" + the year on the ticked planned works; an empty
    // area changes nothing, a non-numeric one is refused with a message.
    bool setProgrammedArea(const QString& idProp, const QVector<qlonglong>& ids, const QString& area,
                           const QDate& today = QDate::currentDate());

    // A new prescription was cancelled: the rows left under its number (text row, works lines,
    // plant requests, species) go, and the planned works it took go back to the plan with their
    // former envelope and line. Nothing is done while a prescription of that number exists.
    void giveBack(const QString& noPresc);

    // ---- Number ----
    // Changes the number of the data module's current prescription (lot, municipality and
    // cadastral unit on their current rows): guards, question, new number from the agency or
    // sector counter, the nine tables and the map parcels, all in one transaction. Answers the
    // new number, empty when refused (a sent prescription outside administrator mode among the
    // refusals) or declined (nothing changed then, counters included).
    QString renumber();

    // ---- Move to another lot ----
    // Whether the current prescription may move: saved, not sent (outside administrator mode),
    // and without an execution report.
    bool canMove() const;
    // Gives the current prescription the lot newIdProp (no provincial validation on this post).
    bool move(const QString& newIdProp);

private:
    QSqlDatabase db() const;
    DatasetCatalogue& data_;
    struct Former {
        QString noPresc;
        QVariant envelope, line;
    };
    QHash<qlonglong, Former> taken_;  // planned works taken by a prescription, by line ID
};
