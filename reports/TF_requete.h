#pragma once
// The list query builder window: the fields of a list, the condition built by clicks (or typed),
// the proposed values of a field, the order, saved conditions (.req) and another template. A thin
// window over QueryBuilder; "Rechercher" hands the request to a new report catalogue window.
//
//   auto* window = new TF_requete(this);
//   F_requete = window;
//   window->InitRequete(this, 21);   // "Liste des propriétés" > "Générales"; returns when closed
#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <functional>

#include "platform/SharedFile.h"
#include "reports/QueryBuilder.h"

class QCheckBox;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QStringListModel;
class QTableWidget;

class TF_requete : public QDialog {
    Q_OBJECT
public:
    explicit TF_requete(QWidget* parent = nullptr, const QSqlDatabase& db = QSqlDatabase());

    // Prepares the window for the list code and shows it modally.
    void InitRequete(QObject* Sender, int Choix_vue);
    // The preparation alone (InitRequete without showing).
    void prepare(int Choix_vue);

    // Handlers, callable without a screen.
    void Choix_champsClick(int row);       // a field of the grid
    void List_choixClick(int row);         // a proposed value
    void operatorClick(const QString& caption);
    void NouvelleClick();                  // "Nouvelle requête"
    void RechercherClick();                // "Rechercher"
    void SauverClick();                    // "Sauver la requête"
    void ChargerClick();                   // "Charger une requête"
    void FileListBox_rtmClick(int row);    // a file of the file list

    // Where the request goes; by default a new report catalogue window owned by this window.
    std::function<void(const CatalogueRequest&)> start;
    // The name of "Sauver la requête"; empty when cancelled. By default a prompt.
    std::function<QString()> askName;

    const QueryBuilder& builder() const { return builder_; }
    QTableWidget* fieldGrid() const { return grid_; }
    QPlainTextEdit* conditionEdit() const { return condition_; }
    QStringListModel* values() const { return values_; }
    QListWidget* fileList() const { return files_; }
    QCheckBox* orderCheck() const { return orderCheck_; }
    QCheckBox* valueSearch() const { return valueSearch_; }

private:
    void showFiles(const QString& folder, const QString& suffix);
    void syncCondition();   // the memo → the builder (the user may type in it)
    void showCondition();   // the builder → the memo and the order list
    QueryField fieldAt(int row) const;

    QSqlDatabase db_;
    QueryBuilder builder_{11};
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* condition_ = nullptr;
    QStringListModel* values_ = nullptr;
    QListView* valueList_ = nullptr;
    QCheckBox *valueSearch_ = nullptr, *orderCheck_ = nullptr, *map_ = nullptr;
    QListWidget *orderList_ = nullptr, *files_ = nullptr;
    QLabel* filesLabel_ = nullptr;
    bool showingQueries_ = false;
    // The saved condition last loaded or saved here, as read: saving it again over another
    // workstation's save of it is refused.
    QString queryPath_;
    SharedFile::Stamp queryRead_;
};

extern TF_requete* F_requete;
