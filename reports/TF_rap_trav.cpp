/*
 * Shows the works report dialog: a grid of active works on the left, and on the right lists of
 * states, envelopes, tenures, programmes, sectors and executants, plus an order list and a
 * template list. fill() loads the dictionary lists, the sectors from Municipa and the grid from
 * Travaux. The grid's model shows ACTIF as a check box and tints the row the activity search
 * found. selectionChanged keeps picked_ in the user's picking order, and choices() gathers the
 * screen into WorksReportChoices. SpeedButton1Click checks and builds the request through
 * WorksReportRequest before handing it to start. Until prepare runs, kind_ stays -1 and the lists
 * stay empty.
 */
#include "reports/TF_rap_trav.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "reports/TRapports.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

// Set by the caller, as in the header's example.
TF_rap_trav* F_rap_trav = nullptr;

namespace {

QListWidget* multiList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Each click toggles its item without clearing the others.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

// Texts come in list order, not in the order they were clicked.
QStringList chosen(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) texts << list->item(i)->text();
    return texts;
}

} // namespace

// The works of the grid: "Actif" as a check box, and the row that the search found marked.
class WorksGridModel : public QSqlQueryModel {
public:
    // ACTIF is the fifth column of the SELECT in fill().
    static constexpr int ActiveColumn = 4;
    using QSqlQueryModel::QSqlQueryModel;

    // Only the old and new rows are repainted. A value of -1 or a row out of range is skipped.
    // Moving from 3 to 7 emits dataChanged for rows 3 and 7, with the background role only.
    void setFound(int row)
    {
        const int was = found_;
        found_ = row;
        for (int r : {was, row})
            if (r >= 0 && r < rowCount()) emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::BackgroundRole});
    }
    int found() const { return found_; }

    QVariant data(const QModelIndex& item, int role) const override
    {
        if (item.column() == ActiveColumn && (role == Qt::DisplayRole || role == Qt::CheckStateRole)) {
            // The 0/1 text is suppressed so that only the box shows. flags() is not overridden, so
            // the box displays ACTIF but cannot be toggled. A null value shows as unchecked.
            if (role == Qt::DisplayRole) return {};
            const QVariant v = QSqlQueryModel::data(item, Qt::DisplayRole);
            return v.isNull() || !v.toBool() ? Qt::Unchecked : Qt::Checked;
        }
        // Every column of the found row gets the tint.
        if (role == Qt::BackgroundRole && item.row() == found_) return QBrush(QColor(255, 236, 150));
        return QSqlQueryModel::data(item, role);
    }

private:
    // -1 means no row is found.
    int found_ = -1;
};

TF_rap_trav::TF_rap_trav(QWidget* parent, const QSqlDatabase& db) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("F_rap_trav"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Rapports de travaux"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a valid connection, the shared one from DataModule1 is used when that exists.
    if (!db_.isValid() && DataModule1) db_ = DataModule1->ADOConnection_kaldo();

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Rechercher le no. d'activité :"), this));
    search_ = new QLineEdit(this);
    search->addWidget(search_);
    search->addWidget(new QLabel(QStringLiteral("Groupe"), this));
    group_ = new QLineEdit(this);
    group_->setObjectName(QStringLiteral("Edit1"));
    group_->setMaximumWidth(60);
    search->addWidget(group_);
    auto* all = new QPushButton(QStringLiteral("Sélectionner tous les travaux"), this);
    search->addWidget(all);
    left->addLayout(search);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("wwDBGrid1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::MultiSelection);
    grid_->verticalHeader()->hide();
    works_ = new WorksGridModel(this);
    grid_->setModel(works_);
    left->addWidget(grid_);
    layout->addLayout(left, 3);

    auto* right = new QGridLayout;
    // Each pair takes two grid rows: the caption at row*2 and the list at row*2+1. The four
    // pair-rows therefore fill grid rows 0 to 7, which is why the check boxes sit at 8 and the
    // button at 9.
    auto add = [&](int row, int column, const QString& caption, QListWidget* list, QLabel** label = nullptr) {
        auto* l = new QLabel(caption, this);
        if (label) *label = l;
        right->addWidget(l, row * 2, column);
        right->addWidget(list, row * 2 + 1, column);
    };
    states_ = multiList(this, QStringLiteral("ListBox4"));
    // The sixth, empty entry is never read as a state, because choices() reads only the first five
    // items.
    states_->addItems({QStringLiteral("PS - TRAVAUX PRESCRITS"), QStringLiteral("PE - TRAVAUX EXÉCUTÉS ET FACTURABLE"),
                       QStringLiteral("PF - TRAVAUX FACTURÉ DANS L'ANNÉE EN COURS"),
                       QStringLiteral("XX - TRAVAUX FACTURÉ EN 20XX"),
                       QStringLiteral("99 - TRAVAUX FACTURÉ DEPUIS LE DÉBUT"), QString()});
    envelopes_ = multiList(this, QStringLiteral("ListBox1"));
    tenures_ = multiList(this, QStringLiteral("ListBox2"));
    programmes_ = multiList(this, QStringLiteral("ListBox5"));
    executants_ = multiList(this, QStringLiteral("ListBox6"));
    sectors_ = multiList(this, QStringLiteral("ListBox7"));
    // Sectors are kept sorted by their text.
    sectors_->setSortingEnabled(true);
    order_ = new QListWidget(this);
    order_->setObjectName(QStringLiteral("List_ordre"));
    order_->addItems({QStringLiteral("Nom de propriétaire"), QStringLiteral("Unité cadastrale"),
                      QStringLiteral("Municipalité"), QStringLiteral("Numéro de prescription"),
                      QStringLiteral("Technicien responsable")});
    templates_ = new QListWidget(this);
    templates_->setObjectName(QStringLiteral("FileListBox_rtm"));
    add(0, 0, QStringLiteral("Etat d'évolution"), states_);
    add(0, 1, QStringLiteral("Env. budgétaire"), envelopes_);
    add(1, 0, QStringLiteral("Choix de tenure"), tenures_);
    add(1, 1, QStringLiteral("Programmation"), programmes_, &programmesLabel_);
    add(2, 0, QStringLiteral("Secteur"), sectors_);
    add(2, 1, QStringLiteral("Exécuté par"), executants_, &executantsLabel_);
    add(3, 0, QStringLiteral("En ordre de"), order_);
    add(3, 1, QStringLiteral("Autre format de rapport ....."), templates_);
    archive_ = new QCheckBox(QStringLiteral("Archiver"), this);
    map_ = new QCheckBox(QStringLiteral("Résultat sur la carte"), this);
    auto* startButton = new QPushButton(QStringLiteral("Démarrer"), this);
    startButton->setObjectName(QStringLiteral("SpeedButton1"));
    // Return in the search or group field acts there only: no button of the dialog is a default.
    for (QPushButton* b : {all, startButton}) b->setAutoDefault(false);
    right->addWidget(archive_, 8, 0);
    right->addWidget(map_, 8, 1);
    right->addWidget(startButton, 9, 1);
    layout->addLayout(right, 2);
    // Hidden until ListBox4MouseUp shows them.
    executants_->hide();
    executantsLabel_->hide();
    resize(1180, 700);

    connect(all, &QPushButton::clicked, this, &TF_rap_trav::Button1Click);
    connect(group_, &QLineEdit::editingFinished, this, &TF_rap_trav::Edit1Exit);
    connect(states_, &QListWidget::itemSelectionChanged, this, &TF_rap_trav::ListBox4MouseUp);
    connect(startButton, &QPushButton::clicked, this, &TF_rap_trav::SpeedButton1Click);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TF_rap_trav::selectionChanged);
    connect(search_, &QLineEdit::textChanged, this, &TF_rap_trav::searchActivity);
    connect(search_, &QLineEdit::returnPressed, this, &TF_rap_trav::pickFound);

    // Replaceable. By default each start creates a TRapports owned by the dialog and stores it in
    // the global Rapports.
    start = [this](const CatalogueRequest& r) {
        Rapports = new TRapports(this);
        Rapports->InitRapports(this, r.Choix_rap, r.Mrequete, r.Mtravaux, r.Mtitre, r.Mordre, r.Metat, r.Mprog,
                               r.Menv_b, r.Ok_archive, r.Autre_rtm);
    };
    askYear = [this] {
        bool ok = false;
        const QString year = QInputDialog::getText(this, QStringLiteral("Facturé en "), QStringLiteral("Année :"),
                                                   QLineEdit::Normal, QStringLiteral("99"), &ok);
        // The field is prefilled with "99". Cancel gives an empty string.
        return ok ? year : QString();
    };
}

QListWidget* TF_rap_trav::list(const QString& name) const { return findChild<QListWidget*>(name); }

void TF_rap_trav::InitRap_trav(QObject*, int Choix_rap)
{
    prepare(Choix_rap);
    exec();
}

void TF_rap_trav::prepare(int Choix_rap)
{
    kind_ = Choix_rap;
    // Kind 4 hides the programmes list and its caption. Every other kind shows them.
    programmesLabel_->setVisible(kind_ != 4);
    programmes_->setVisible(kind_ != 4);
    fill();
}

void TF_rap_trav::fillDictionary(QListWidget* list, const QString& dictionary)
{
    // Cleared first, so filling again does not duplicate entries.
    list->clear();
    QSqlQuery q(db_);
    DatasetSql::runPositional(q,
                              QStringLiteral("SELECT Description FROM Liste_choix_dict WHERE Dictionnaire = ? "
                                             "ORDER BY Description " NAME_ORDER_COLLATE),
                              {dictionary});
    while (q.next()) list->addItem(q.value(0).toString());
}

void TF_rap_trav::fill()
{
    templates_->clear();
    // Each item keeps its full path in UserRole, which choices() passes on as the other template.
    // The names are sorted ignoring case.
    const QDir rtm(Global_v::Path_geomatique + QStringLiteral("/RTM"));
    for (const QFileInfo& f : rtm.entryInfoList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(f.fileName(), templates_);
        item->setData(Qt::UserRole, f.absoluteFilePath());
    }
    // A DatasetError stops the remaining loads. Lists filled before it keep their entries.
    try {
        fillDictionary(envelopes_, QStringLiteral("ENV_BUDG"));
        fillDictionary(tenures_, QStringLiteral("TENURE"));
        fillDictionary(programmes_, QStringLiteral("PROGRAM"));
        fillDictionary(executants_, QStringLiteral("EXECUTANT"));
        sectors_->clear();
        QSqlQuery q(db_);
        DatasetSql::runPositional(q, QStringLiteral("SELECT DISTINCT Secteur FROM Municipa ORDER BY Secteur"), {});
        while (q.next()) sectors_->addItem(q.value(0).toString());
        // Binding false to ACTIF <> ? keeps only works not marked inactive. A NULL ACTIF also
        // fails the comparison in SQL, so those rows are left out.
        DatasetSql::runPositional(q, QStringLiteral("SELECT CODE_ACT, GROUPE, TRAITEMENT, CODE_TRAV, ACTIF, CODE_INT "
                                                    "FROM Travaux WHERE ACTIF <> ? ORDER BY Code_act"),
                                  {false});
        works_->setQuery(q);
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les listes des rapports de travaux ne peuvent pas être lues : ") + e.text);
    }
    const QStringList titles{QStringLiteral("Code act."), QStringLiteral("Groupe"), QStringLiteral("Description"),
                             QStringLiteral("Code trav."), QStringLiteral("Actif")};
    // Titles cover the five visible columns. CODE_INT, in column 5, is hidden but still read by
    // choices().
    for (int i = 0; i < titles.size(); ++i) works_->setHeaderData(i, Qt::Horizontal, titles[i]);
    grid_->setColumnHidden(5, true);
    // The description takes the room; the codes and the check box keep their own width.
    if (works_->columnCount() > 4) {
        grid_->horizontalHeader()->setStretchLastSection(false);
        grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    }
    // The old row numbers refer to the previous query, so the picks and the found mark are
    // dropped.
    picked_.clear();
    works_->setFound(-1);
}

// Qt's selection model merges adjacent rows into ranges; the picking order is kept here.
void TF_rap_trav::selectionChanged()
{
    // Previously picked rows that are still selected keep their order, and newly selected rows are
    // appended in ascending row order. With picked_ = [5, 2], selecting 9 and deselecting 5 gives
    // [2, 9].
    QList<int> now;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) now << index.row();
    QList<int> kept;
    for (int row : picked_)
        if (now.contains(row)) kept << row;
    std::sort(now.begin(), now.end());
    for (int row : now)
        if (!kept.contains(row)) kept << row;
    picked_ = kept;
}

// The rows selected this way enter picked_ in row order.
void TF_rap_trav::Button1Click() { grid_->selectAll(); }

void TF_rap_trav::searchActivity(const QString& text)
{
    int found = -1;
    // The search matches a prefix of the activity code, ignoring case, and stops at the first hit.
    // Empty text clears the mark.
    if (!text.isEmpty())
        for (int row = 0; row < works_->rowCount() && found < 0; ++row)
            if (works_->index(row, 0).data().toString().startsWith(text, Qt::CaseInsensitive)) found = row;
    works_->setFound(found);
    if (found < 0) return;
    // The found row becomes the grid's current one without changing what the user has picked.
    const QModelIndex at = works_->index(found, 0);
    // NoUpdate moves the current index without touching the selection.
    grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    grid_->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void TF_rap_trav::pickFound()
{
    // Return does nothing when the search found no row.
    if (works_->found() < 0) return;
    grid_->selectionModel()->select(works_->index(works_->found(), 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TF_rap_trav::Edit1Exit()
{
    // The group replaces the selection: only rows whose GROUPE text equals the typed text stay
    // selected. Empty text selects the rows with an empty or NULL group.
    grid_->clearSelection();
    const QString group = group_->text();
    for (int row = 0; row < works_->rowCount(); ++row)
        if (works_->index(row, 1).data().toString() == group)
            grid_->selectionModel()->select(works_->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid_->scrollToTop();
}

void TF_rap_trav::ListBox4MouseUp()
{
    // For the other kinds the executants stay as they were, hidden from construction.
    if (kind_ != 1 && kind_ != 4) return;
    const bool show = WorksReportRequest::showsExecutants(kind_, chosen(states_));
    executants_->setVisible(show);
    executantsLabel_->setVisible(show);
}

WorksReportChoices TF_rap_trav::choices() const
{
    WorksReportChoices c;
    c.kind = kind_;
    // Only the five fixed states count.
    for (int i = 0; i < 5; ++i)
        if (states_->item(i)->isSelected()) c.states << states_->item(i)->text();
    c.envelopes = chosen(envelopes_);
    c.tenures = chosen(tenures_);
    c.programmes = chosen(programmes_);
    c.executants = chosen(executants_);
    c.sectors = chosen(sectors_);
    // Works are passed in picking order as CODE_INT, CODE_ACT and CODE_TRAV.
    for (int row : picked_)
        c.works.append({works_->index(row, 5).data().toString(), works_->index(row, 0).data().toString(),
                        works_->index(row, 3).data().toString()});
    c.order = order_->currentRow();
    // currentRow can be set without a selection, so an order counts only when an item is selected.
    // Otherwise the order is -1.
    if (order_->selectedItems().isEmpty()) c.order = -1;
    c.archive = archive_->isChecked();
    const auto selected = templates_->selectedItems();
    // Only the first selected template counts, passed as its full path.
    if (!selected.isEmpty()) c.otherTemplate = selected.first()->data(Qt::UserRole).toString();
    return c;
}

void TF_rap_trav::SpeedButton1Click()
{
    // The map flag is set before the check, so it stays set even when a choice is missing.
    Global_v::Resultat_carte = map_->isChecked();
    const WorksReportChoices c = choices();
    const QString missing = WorksReportRequest::missingChoice(c);
    if (!missing.isEmpty()) {
        Messages::show(missing);
        return;
    }
    const CatalogueRequest request = WorksReportRequest::build(c, askYear);
    // An empty report code means build produced no request, so nothing starts.
    if (request.Choix_rap.isEmpty()) return;
    if (start) start(request);
}
