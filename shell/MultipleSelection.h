#pragma once
// What the lot multiple-selection dialog does, without its window: the mode's controls, the owner
// filter, the owner's lots, the selection of properties in Sel_mult (this run's rows only, keyed
// by Global_v::Cle_session), the choices handed back through Global_v (No_act_transfert,
// Id_prop_rattache), the works in progress of mode "T" (Banque_r), and the label statements.
// It works on the data module's datasets: Select_inf_prod, Select_inf_prop, Sel_mult, Banque_r,
// ADODict_list, and in mode "T" wwTravaux and wwAgence (left open when they were open before).
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "reports/ReportRun.h"

class Dataset;
class DatasetCatalogue;

class MultipleSelection : public QObject {
    Q_OBJECT
public:
    // Controls a mode shows (the others are hidden).
    struct Controls {
        bool labels = true;        // SpeedButton1 "Étiquettes"
        bool folders = true;       // SpeedButton4 "Dossiers"
        bool lotGrids = true;      // wwDBGrid2, wwDBGrid3 and "Choix de lots"
        bool forms = true;         // BitBtn2 "Formulaires"
        bool attach = false;       // BitBtn3 "Rattacher"
        bool transfer = false;     // BitBtn4 "Transferrer"
        bool worksInProgress = false;  // GroupBox1 "Travaux en cours"
        bool operator==(const Controls& o) const
        {
            return labels == o.labels && folders == o.folders && lotGrids == o.lotGrids && forms == o.forms &&
                   attach == o.attach && transfer == o.transfer && worksInProgress == o.worksInProgress;
        }
    };
    static Controls controlsOf(const QString& mode);

    MultipleSelection(DatasetCatalogue& dm, const QSqlDatabase& db, QObject* parent = nullptr);
    ~MultipleSelection() override;

    // The opening: the mode's datasets, this run's selection emptied, the owners and their lots.
    void open(const QString& mode);
    QString mode() const { return mode_; }
    // Descriptions of the budget envelopes (pick list ENV_BUDG), for the envelope box.
    QStringList envelopes() const { return envelopes_; }

    // The owner-name filter: every change reopens the owners containing the text (case and
    // accents ignored); the lots follow the current owner.
    void filterOwners(const QString& text);
    void ownerChanged();

    // Adds the current lot's property to the selection; false, after "Sélection existante ",
    // when it is there already (or when there is no lot).
    bool addCurrentLot();
    // Mode "F": the current owner becomes No_act_transfert. Mode "M": the current selection
    // row's lot becomes Id_prop_rattache.
    void transfer();
    void attach();

    // Mode "T". A work chosen: its Banque_r row for the current selection row (created when
    // missing, "Activité ajoutée !!!!") with the envelope of the lot's agency. False, with a
    // message, before any property is chosen.
    bool chooseWork(const QString& codeInt);
    // "Accepter": the area added to the work's executed and to-invoice areas; false, with a
    // message and nothing posted, without a work or with a text that is not a number.
    bool accept(const QString& areaText);
    // "Épurer": the work rows of the current choice with nothing left to invoice are deleted.
    void purge();

    // Closing: Banque_r and the reference tables that the opening itself opened are closed;
    // the selection stays for the caller.
    void close();

    // The works envelope: the programme ("AI" for a tenure beginning with "4", else "AR"), made
    // "<programme>-<code>" by the first agency row whose code is the first two characters of
    // selectionAgency and whose programme matches, or "Prog.reg" when the agency table has a
    // single row.
    struct AgencyRow {
        QString code;
        QString programme;
    };
    static QString worksEnvelope(const QString& tenure, const QString& selectionAgency,
                                 const QVector<AgencyRow>& agencies);

    // The statements of the address labels and the folder labels (this run's selection bound as
    // :Cle_session).
    static QString labelsStatement();
    static QString foldersStatement();
    // What the label templates print for a statement: this run's rows, three labels across, on
    // letter paper.
    static ReportRun::TemplateRows labelRows(const QString& statement);
    // Why the labels of a statement would print a blank page (no lot chosen in this run, or none
    // whose labels the statement finds); "" when there are labels to print.
    static QString nothingToPrint(const QSqlDatabase& db, const QString& statement);

private:
    QVector<AgencyRow> agencyRows() const;

    DatasetCatalogue& dm_;
    QSqlDatabase db_;
    QString mode_;
    QStringList envelopes_;
    QString currentOwner_;
    bool openedTravaux_ = false;
    bool openedAgence_ = false;
};
