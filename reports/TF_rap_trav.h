#pragma once
// The works report dialog: which works, states, envelopes, tenures, programmes, executants and
// sectors a works report or plant list covers. A thin window: WorksReportRequest builds what the
// catalogue receives. The dialog stays open for another report and frees itself when closed.
//
//   auto* dialog = new TF_rap_trav(this);
//   F_rap_trav = dialog;
//   dialog->InitRap_trav(this, 1);   // "Suivi des travaux"; returns when the dialog closes
#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <functional>

#include "reports/WorksReportRequest.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class WorksGridModel;

class TF_rap_trav : public QDialog {
    Q_OBJECT
public:
    explicit TF_rap_trav(QWidget* parent = nullptr, const QSqlDatabase& db = QSqlDatabase());

    // Stores the kind and shows the dialog modally.
    void InitRap_trav(QObject* Sender, int Choix_rap);
    // The preparation alone (InitRap_trav without showing).
    void prepare(int Choix_rap);

    // The choices as they stand on the screen.
    WorksReportChoices choices() const;

    // Handlers, callable without a screen.
    void Button1Click();        // "Sélectionner tous les travaux"
    void Edit1Exit();           // "Groupe": selects the works of the group typed
    void ListBox4MouseUp();     // "Exécuté par" shown for kinds 1 and 4 unless "PS" is chosen
    void SpeedButton1Click();   // "Démarrer"
    // "Rechercher le no. d'activité": marks the first work whose code starts with the text and
    // makes it the current row; Return (pickFound) adds it to the chosen works.
    void searchActivity(const QString& text);
    void pickFound();

    // Where the request goes; by default a new report catalogue window owned by the dialog.
    std::function<void(const CatalogueRequest&)> start;
    // The year of "XX - TRAVAUX FACTURÉ EN 20XX"; by default a prompt.
    std::function<QString()> askYear;

    QTableView* worksGrid() const { return grid_; }
    QListWidget* list(const QString& name) const;
    QLineEdit* groupEdit() const { return group_; }
    QLineEdit* searchEdit() const { return search_; }

private:
    void fill();
    void fillDictionary(QListWidget* list, const QString& dictionary);
    void selectionChanged();

    QSqlDatabase db_;
    int kind_ = -1;
    WorksGridModel* works_ = nullptr;
    QTableView* grid_ = nullptr;
    QList<int> picked_;  // chosen rows in the order the user picked them
    QLineEdit* group_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget *states_ = nullptr, *envelopes_ = nullptr, *tenures_ = nullptr, *programmes_ = nullptr,
                *executants_ = nullptr, *sectors_ = nullptr, *order_ = nullptr, *templates_ = nullptr;
    QLabel *programmesLabel_ = nullptr, *executantsLabel_ = nullptr;
    QCheckBox *archive_ = nullptr, *map_ = nullptr;
};

extern TF_rap_trav* F_rap_trav;
