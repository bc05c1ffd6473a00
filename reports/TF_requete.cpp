/*
 * Hosts the query generator dialog: a grid of the fields a view offers, a list of their possible
 * values, a condition editor with operator buttons, an order list, and a file list that switches
 * between report templates and saved queries. Each click first copies the editor's text into
 * builder_ through syncCondition, lets QueryBuilder change the condition or the order, then writes
 * both back with showCondition, so typed edits and button edits merge. Saved queries go through
 * QueryFiles with a SharedFile stamp noted at load or save. prepare(Choix_vue) resets the builder
 * and reloads the fields and templates, and RechercherClick closes the condition and hands the
 * request to start.
 */
#include "reports/TF_requete.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Questions.h"
#include "reports/QueryFiles.h"
#include "reports/TRapports.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

TF_requete* F_requete = nullptr;

TF_requete::TF_requete(QWidget* parent, const QSqlDatabase& db) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("F_requete"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Générateur de requêtes"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!db_.isValid() && DataModule1) db_ = DataModule1->ADOConnection_kaldo();

    auto* layout = new QHBoxLayout(this);

    // Fields: the alias shows; NOM, REF_SQL, TYPE and LARGEUR ride hidden in columns 1 to 4.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Champs"), this));
    // Five columns: the visible alias, then NOM, REF_SQL, TYPE and LARGEUR, which fieldAt reads
    // back.
    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("Choix_champs"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int c = 1; c < 5; ++c) grid_->setColumnHidden(c, true);
    left->addWidget(grid_);
    valueSearch_ = new QCheckBox(QStringLiteral("Recherche de valeurs possibles"), this);
    valueSearch_->setObjectName(QStringLiteral("Recherche_valeur"));
    valueSearch_->setChecked(true);
    left->addWidget(valueSearch_);
    left->addWidget(new QLabel(QStringLiteral("Valeurs possibles"), this));
    // A model, not an item each: a column may have a hundred thousand values.
    values_ = new QStringListModel(this);
    valueList_ = new QListView(this);
    valueList_->setObjectName(QStringLiteral("List_choix"));
    valueList_->setModel(values_);
    valueList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes let the view skip measuring each of possibly many rows.
    valueList_->setUniformItemSizes(true);
    left->addWidget(valueList_);
    layout->addLayout(left, 2);

    // The condition and its buttons.
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("Requête"), this));
    condition_ = new QPlainTextEdit(this);
    condition_->setObjectName(QStringLiteral("Requete"));
    middle->addWidget(condition_, 1);
    auto* operators = new QGridLayout;
    const QStringList captions{"=", "<>", ">", ">=", "<", "<=", "X", "Compris dans", "Est vide", "et", "ou"};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("Operateur_") + QString::number(i));
        if (captions[i] == QLatin1String("X")) b->setToolTip(QStringLiteral("Négation (NOT)"));
        // Six buttons per row: "=" lands at (0,0), "Compris dans" (index 7) at (1,1) and "ou"
        // (index 10) at (1,4).
        operators->addWidget(b, i / 6, i % 6);
        // The caption is captured by value and passed to clickOperator as the button's text, for
        // example "X".
        connect(b, &QPushButton::clicked, this, [this, c = captions[i]] { operatorClick(c); });
    }
    middle->addLayout(operators);
    auto* actions = new QHBoxLayout;
    auto button = [&](const QString& caption, const QString& name, void (TF_requete::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        actions->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(QStringLiteral("Nouvelle requête"), QStringLiteral("Nouvelle"), &TF_requete::NouvelleClick);
    button(QStringLiteral("Sauver la requête"), QStringLiteral("Sauver"), &TF_requete::SauverClick);
    button(QStringLiteral("Charger une requête"), QStringLiteral("Charger"), &TF_requete::ChargerClick);
    button(QStringLiteral("Rechercher"), QStringLiteral("Rechercher"), &TF_requete::RechercherClick);
    middle->addLayout(actions);
    layout->addLayout(middle, 3);

    // Order, templates, map.
    auto* right = new QVBoxLayout;
    orderCheck_ = new QCheckBox(QStringLiteral("En ordre de"), this);
    orderCheck_->setObjectName(QStringLiteral("Check_ordre"));
    right->addWidget(orderCheck_);
    orderList_ = new QListWidget(this);
    orderList_->setObjectName(QStringLiteral("Choix_ordre"));
    right->addWidget(orderList_, 1);
    filesLabel_ = new QLabel(QStringLiteral("Autre format de rapport ....."), this);
    right->addWidget(filesLabel_);
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("FileListBox_rtm"));
    right->addWidget(files_, 2);
    map_ = new QCheckBox(QStringLiteral("Résultat sur la carte"), this);
    map_->setObjectName(QStringLiteral("CheckBox1"));
    right->addWidget(map_);
    layout->addLayout(right, 2);
    resize(1100, 620);

    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { Choix_champsClick(row); });
    connect(valueList_, &QListView::clicked, this, [this](const QModelIndex& i) { List_choixClick(i.row()); });
    connect(files_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { FileListBox_rtmClick(files_->row(i)); });
    // The global follows the box at once, and RechercherClick sets it again before starting.
    connect(map_, &QCheckBox::toggled, this, [](bool on) { Global_v::Resultat_carte = on; });

    start = [this](const CatalogueRequest& r) {
        Rapports = new TRapports(this);
        Rapports->InitRapports(this, r.Choix_rap, r.Mrequete, r.Mtravaux, r.Mtitre, r.Mordre, r.Metat, r.Mprog,
                               r.Menv_b, r.Ok_archive, r.Autre_rtm);
    };
    askName = [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, windowTitle(), QStringLiteral("Entrer le nom de la requête"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancel gives an empty name, and SauverClick then writes nothing.
        return ok ? name : QString();
    };
}

void TF_requete::InitRequete(QObject*, int Choix_vue)
{
    prepare(Choix_vue);
    exec();
}

void TF_requete::prepare(int Choix_vue)
{
    // A new builder per view drops the condition and order of an earlier view.
    builder_ = QueryBuilder(Choix_vue);
    showCondition();
    values_->setStringList({});
    grid_->setRowCount(0);
    try {
        const QList<QueryField> fields = QueryBuilder::fields(db_, Choix_vue);
        // The row count is set only after the fields are read, so on an error the grid stays
        // empty.
        grid_->setRowCount(fields.size());
        for (int row = 0; row < fields.size(); ++row) {
            const QueryField& f = fields[row];
            const QStringList cells{f.alias, f.nom, f.refSql, f.type, f.largeur};
            for (int c = 0; c < cells.size(); ++c) grid_->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La liste des champs des requêtes ne peut pas être lue : ") + e.text);
    }
    showFiles(Global_v::Path_geomatique + QStringLiteral("/RTM"), QStringLiteral("rtm"));
}

QueryField TF_requete::fieldAt(int row) const
{
    // A missing cell reads as an empty string.
    auto cell = [&](int c) { return grid_->item(row, c) ? grid_->item(row, c)->text() : QString(); };
    return QueryField{cell(0), cell(1), cell(2), cell(3), cell(4)};
}

void TF_requete::syncCondition() { builder_.condition = condition_->toPlainText(); }

void TF_requete::showCondition()
{
    condition_->setPlainText(builder_.condition);
    // The cursor goes to the end, so typing continues after the inserted text.
    condition_->moveCursor(QTextCursor::End);
    orderList_->clear();
    orderList_->addItems(builder_.order);
}

void TF_requete::Choix_champsClick(int row)
{
    if (row < 0 || row >= grid_->rowCount()) return;
    syncCondition();
    QString error;
    const QueryField f = fieldAt(row);
    // The result says whether possible values should be listed. On an error the condition on
    // screen is left as typed.
    const bool list = builder_.clickField(row, f, orderCheck_->isChecked(), valueSearch_->isChecked(), &error);
    if (!error.isEmpty()) {
        Messages::show(error);
        return;
    }
    if (list) {
        // The wait cursor is restored on both paths, and before the message box on the error path.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            values_->setStringList(QueryBuilder::proposedValues(db_, f));
        } catch (const DatasetError& e) {
            values_->setStringList({});
            QApplication::restoreOverrideCursor();
            Messages::show(QStringLiteral("Les valeurs possibles ne peuvent pas être lues : ") + e.text);
            showCondition();
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    showCondition();
}

void TF_requete::List_choixClick(int row)
{
    // Rows outside the value list are ignored.
    if (row < 0 || row >= values_->rowCount()) return;
    syncCondition();
    builder_.clickValue(values_->index(row).data().toString());
    showCondition();
}

void TF_requete::operatorClick(const QString& caption)
{
    syncCondition();
    builder_.clickOperator(caption);
    showCondition();
}

void TF_requete::NouvelleClick()
{
    // A new condition is no longer the query loaded or saved before: saving it under that
    // name asks like any other existing name.
    queryPath_.clear();
    // The stamp is reset along with the path, so the next save takes a fresh stamp.
    queryRead_ = SharedFile::Stamp();
    builder_.clear();
    showCondition();
}

void TF_requete::RechercherClick()
{
    syncCondition();
    // The closed form is written back first, so the screen shows what is searched.
    builder_.condition = QueryBuilder::closed(builder_.condition);
    showCondition();
    QString templatePath;
    // A template counts only while the list shows templates and its current item is selected.
    // showFiles clears both, so a template must be clicked after each switch.
    if (!showingQueries_ && files_->currentItem() && files_->currentItem()->isSelected())
        templatePath = files_->currentItem()->data(Qt::UserRole).toString();
    Global_v::Resultat_carte = map_->isChecked();
    if (start) start(builder_.request(templatePath));
}

void TF_requete::SauverClick()
{
    syncCondition();
    const QString name = askName ? askName() : QString();
    if (name.isEmpty()) return; // cancelled: nothing written
    QString error;
    const QString path = QueryFiles::pathOf(Global_v::Path_geomatique, name, &error);
    if (path.isEmpty()) {
        Messages::show(error);
        return;
    }
    // Another name than the condition loaded or saved here: a file under it is another query,
    // replaced only when the user says so, knowing when it was saved. The file is noted before
    // the question: a save made elsewhere while it is open is not written over.
    SharedFile::Stamp read = path == queryPath_ ? queryRead_ : SharedFile::stamp(path);
    // The question is asked only for another, existing file, and names it with its trimmed name,
    // native path and last modification time.
    if (path != queryPath_ && read.exists) {
        if (!Questions::yes(Questions::Id::ReplaceQuery, {name.trimmed(), QDir::toNativeSeparators(path),
                                                           Formats::messageDateTime(read.modified)}))
            return;
    }
    if (!QueryFiles::save(Global_v::Path_geomatique, name, builder_.condition, &read, &error)) {
        Messages::show(error);
        return;
    }
    // Path and stamp are kept only after a successful save, with the stamp as the save left it.
    queryPath_ = path;
    queryRead_ = read;
}

// Switches the list to the .req files of the data root.
void TF_requete::ChargerClick() { showFiles(Global_v::Path_geomatique, QStringLiteral("req")); }

void TF_requete::FileListBox_rtmClick(int row)
{
    QListWidgetItem* item = files_->item(row);
    if (!item) return;
    // In template mode a click only makes the item current.
    if (!showingQueries_) {
        files_->setCurrentItem(item);
        return;
    }
    QString text, error;
    const QString path = item->data(Qt::UserRole).toString();
    SharedFile::Stamp read;
    if (!QueryFiles::load(path, &text, &error, &read)) {
        Messages::show(error);
        return;
    }
    // The path is rebuilt from the data root and the file name, to be compared with the path
    // SauverClick gets from QueryFiles::pathOf.
    queryPath_ = QDir(Global_v::Path_geomatique).filePath(QFileInfo(path).fileName());
    queryRead_ = read;
    builder_.condition = text;
    showCondition();
    // After a load the list goes back to the templates.
    showFiles(Global_v::Path_geomatique + QStringLiteral("/RTM"), QStringLiteral("rtm"));
}

void TF_requete::showFiles(const QString& folder, const QString& suffix)
{
    showingQueries_ = suffix == QLatin1String("req");
    filesLabel_->setText(showingQueries_ ? QStringLiteral("Requêtes enregistrées")
                                         : QStringLiteral("Autre format de rapport ....."));
    files_->clear();
    for (const QString& path : QueryFiles::list(folder, suffix)) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), files_);
        item->setData(Qt::UserRole, path);
    }
    // With no current or selected item, no template is used until one is clicked.
    files_->setCurrentRow(-1);
    files_->clearSelection();
}
