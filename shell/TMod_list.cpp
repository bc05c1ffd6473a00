/*
 * Maintains the choice lists and runs one-off reference operations, on two tabbed pages. On the
 * first page, a tree of folders and lists comes from ChoiceLists. Picking a list asks the
 * ChoiceListEditor (over "ADODict_list" and "ADODict_list2") to load it, and then the grid model,
 * the navigator and, for keyword lists, the French and English memos and the print button are
 * rebuilt. The second page hands recoding, stock import and invoice renumbering to
 * ReferenceMaintenance, which first returns a question, then does the work after the user's yes.
 * FormClose puts the editor back on the "Statut" list and closes the datasets; reject closes only
 * when that succeeds.
 */
#include "shell/TMod_list.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Questions.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/reference/ReferenceGrid.h"
#include "shell/reference/ReferenceMaintenance.h"
#include "reports/ReportRenderer.h"
#include "shell/reference/ReferenceReports.h"

TMod_list* Mod_list = nullptr;

namespace {

// Item data role that holds the list code. Folder items carry 0, but itemOf searches only the
// items under a folder, so 0 never matches a folder.
constexpr int CodeRole = Qt::UserRole;
// Code of the "Statut" list, which FormClose returns to.
constexpr int StatusList = 101;

Dataset* datasetOf(DatasetCatalogue* catalogue, const char* name)
{
    return catalogue ? catalogue->dataset(QLatin1String(name)) : nullptr;
}

// A command that cannot be undone never runs from Return typed in a box of the window.
void notDefault(QPushButton* button)
{
    // Both flags are cleared. Otherwise a focused auto-default button would become the dialog's
    // default, and Return would run it.
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace

// The editor gets the two dictionary datasets, or null for any the catalogue lacks.
TMod_list::TMod_list(QWidget* parent, DatasetCatalogue* catalogue)
    : QDialog(parent), catalogue_(catalogue ? catalogue : DataModule1),
      editor_(datasetOf(catalogue_, "ADODict_list"), datasetOf(catalogue_, "ADODict_list2"))
{
    setObjectName(QStringLiteral("Mod_list"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Gestion des listes de choix"));
    pages = new QTabWidget(this);
    auto* listPage = new QWidget(pages);
    auto* operationsPage = new QWidget(pages);
    pages->addTab(listPage, QStringLiteral("Choix de liste"));
    pages->addTab(operationsPage, QStringLiteral("Opération spéciales"));
    buildListPage(listPage);
    buildOperationsPage(operationsPage);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    resize(1000, 640);
    // SpeedButton2Click gets its path only through this member: an empty string means nothing was
    // chosen. Assigning another function changes where the path comes from.
    chooseStockFile = [this] {
        // The unique_ptr deletes the dialog right after exec, even though it is parented to the
        // window.
        std::unique_ptr<QFileDialog> dialog(createStockDialog(this));
        return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty() ? dialog->selectedFiles().first()
                                                                                        : QString();
    };
    // Runs last, once the invoice combo exists, so the combo is filled from the start.
    FormCreate();
}

TMod_list::~TMod_list() = default;

// Read each time a dialog is made, so a change to the geomatics path takes effect on the next
// import.
QString TMod_list::stockDialogFolder() { return Global_v::Path_geomatique; }

QFileDialog* TMod_list::createStockDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Importer les codes de stock"), stockDialogFolder(),
                                   QStringLiteral("Fichier de Stock (Stock*.dbf)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDefaultSuffix(QStringLiteral("dbf"));
    // Only one existing file can be chosen. A typed name that does not exist is not accepted.
    dialog->setFileMode(QFileDialog::ExistingFile);
    // "STOCK98.DBF" written on another system is a stock file too.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    return dialog;
}

void TMod_list::buildListPage(QWidget* page)
{
    TreeView1 = new QTreeWidget(page);
    TreeView1->setHeaderHidden(true);
    // Each folder scans every node and keeps those whose folder string matches. A node whose
    // folder is not in folders() never appears in the tree.
    for (const QString& folder : ChoiceLists::folders()) {
        auto* folderItem = new QTreeWidgetItem(TreeView1, {folder});
        folderItem->setData(0, CodeRole, 0);
        for (const ChoiceLists::Node& node : ChoiceLists::nodes())
            if (QString::fromUtf8(node.folder) == folder) {
                auto* item = new QTreeWidgetItem(folderItem, {QString::fromUtf8(node.caption)});
                item->setData(0, CodeRole, node.code);
            }
    }
    TreeView1->expandAll();
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { TreeView1Click(item); });

    navigator_ = ReferenceGrid::navigator(page);
    wwDBGrid1 = ReferenceGrid::create(page);
    SpeedButton4 = new QPushButton(QStringLiteral("Imprimer la liste"), page);
    // Hidden until showLoadedList loads a keyword list. The memos below follow the same rule.
    SpeedButton4->setVisible(false);
    connect(SpeedButton4, &QPushButton::clicked, this, &TMod_list::SpeedButton4Click);
    memoFrancais = new QPlainTextEdit(page);
    memoAnglais = new QPlainTextEdit(page);
    memos_ = new QTabWidget(page);
    memos_->addTab(memoFrancais, QStringLiteral("Français"));
    memos_->addTab(memoAnglais, QStringLiteral("Anglais"));
    memos_->setVisible(false);

    auto* right = new QWidget(page);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(navigator_);
    bar->addStretch(1);
    bar->addWidget(SpeedButton4);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(wwDBGrid1, 3);
    rightLayout->addWidget(memos_, 2);
    auto* splitter = new QSplitter(page);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    splitter->setSizes({300, 700});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);
}

void TMod_list::buildOperationsPage(QWidget* page)
{
    auto* recoding = new QGroupBox(QStringLiteral("Modification"), page);
    auto* recodingLayout = new QVBoxLayout(recoding);
    Choix_de_modification = new QButtonGroup(recoding);
    const QStringList choices = ReferenceMaintenance::recodingChoices();
    for (int i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(choices[i], recoding);
        Choix_de_modification->addButton(radio, i);
        recodingLayout->addWidget(radio);
    }
    auto* codes = new QFormLayout;
    Ancien_code = new QLineEdit(recoding);
    Nouveau_code = new QLineEdit(recoding);
    codes->addRow(QStringLiteral("Ancien code"), Ancien_code);
    codes->addRow(QStringLiteral("Nouveau code"), Nouveau_code);
    recodingLayout->addLayout(codes);
    auto* modify = new QPushButton(QStringLiteral("Modifier"), recoding);
    notDefault(modify);
    connect(modify, &QPushButton::clicked, this, &TMod_list::SpeedButton1Click);
    recodingLayout->addWidget(modify);

    auto* stock = new QPushButton(QStringLiteral("Importer les codes de stock"), page);
    notDefault(stock);
    connect(stock, &QPushButton::clicked, this, &TMod_list::SpeedButton2Click);

    auto* invoices = new QGroupBox(QStringLiteral("Numéro de facture"), page);
    auto* invoiceLayout = new QFormLayout(invoices);
    wwDBLookupCombo1 = new QComboBox(invoices);
    // activated fires only on a user's pick, not on setCurrentIndex. Resetting the combo in
    // fillInvoices therefore never moves the invoice dataset.
    connect(wwDBLookupCombo1, QOverload<int>::of(&QComboBox::activated), this, &TMod_list::wwDBLookupCombo1CloseUp);
    Edit1 = new QLineEdit(invoices);
    Edit1->setMaxLength(ReferenceMaintenance::InvoiceNumberWidth);
    invoiceLayout->addRow(QStringLiteral("Facture à modifier"), wwDBLookupCombo1);
    invoiceLayout->addRow(QStringLiteral("Facture"), Edit1);
    auto* renumber = new QPushButton(QStringLiteral("Modifier le numéro de facture"), invoices);
    notDefault(renumber);
    connect(renumber, &QPushButton::clicked, this, &TMod_list::SpeedButton6Click);
    invoiceLayout->addRow(renumber);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(recoding);
    layout->addWidget(stock, 0, Qt::AlignLeft);
    layout->addWidget(invoices);
    layout->addStretch(1);
}

void TMod_list::FormCreate()
{
    // Opened only when its database is open. fillInvoices then leaves the combo empty if the table
    // is still inactive.
    Dataset* invoices = datasetOf(catalogue_, "wwFacture");
    if (invoices && invoices->database().isOpen()) {
        try {
            if (!invoices->active()) invoices->open();
        } catch (const DatasetError& e) {
            Messages::show(QStringLiteral("La liste des factures ne peut pas être lue.\n%1").arg(e.text));
        }
    }
    fillInvoices();
}

void TMod_list::fillInvoices()
{
    wwDBLookupCombo1->clear();
    Dataset* invoices = datasetOf(catalogue_, "wwFacture");
    if (!invoices || !invoices->active()) return;
    const int column = invoices->fieldIndex(QStringLiteral("NUMERO"));
    // Combo row r is record r of the dataset. wwDBLookupCombo1CloseUp relies on this when it
    // passes the combo index to setRecNo.
    for (int r = 0; r < invoices->recordCount(); ++r) wwDBLookupCombo1->addItem(invoices->valueAt(r, column).toString());
    // Starts with no selection. Until the user picks an invoice, SpeedButton6Click sends an empty
    // old number.
    wwDBLookupCombo1->setCurrentIndex(-1);
}

// Returns the first list item with this code, or null when no list has it.
QTreeWidgetItem* TMod_list::itemOf(int code) const
{
    for (int f = 0; f < TreeView1->topLevelItemCount(); ++f) {
        QTreeWidgetItem* folder = TreeView1->topLevelItem(f);
        for (int i = 0; i < folder->childCount(); ++i)
            if (folder->child(i)->data(0, CodeRole).toInt() == code) return folder->child(i);
    }
    return nullptr;
}

bool TMod_list::selectList(int code)
{
    QTreeWidgetItem* item = itemOf(code);
    if (!item) return false;
    // Making an item current when it already is emits no currentItemChanged, so the click is
    // replayed directly. The result is true when the editor ends on that list, either already
    // shown or just loaded.
    if (TreeView1->currentItem() == item) TreeView1Click(item);
    else TreeView1->setCurrentItem(item);
    return editor_.code() == code;
}

void TMod_list::TreeView1Click(QTreeWidgetItem* item)
{
    // Choosing the list already shown does not reload the editor.
    if (!item || item == shownItem_) return;
    const int code = item->data(0, CodeRole).toInt();
    const ChoiceListEditor::Result result = editor_.load(code);
    // Only Loaded changes shownItem_. On Refused, the tree goes back to the shown list with its
    // signals blocked, so this handler does not run again. If no list was shown yet, the tree
    // stays on the refused item.
    if (result == ChoiceListEditor::Result::Loaded) {
        shownItem_ = item;
        showLoadedList();
    } else if (result == ChoiceListEditor::Result::Refused && shownItem_) {
        // The tree shows the list still in the grid.
        const QSignalBlocker quiet(TreeView1);
        TreeView1->setCurrentItem(shownItem_);
    }
}

void TMod_list::showLoadedList()
{
    Dataset* list = editor_.list();
    // Each memo's link to the previous list is deleted and its text cleared. Links are made again
    // below, only for keyword lists.
    for (QPlainTextEdit* memo : {memoFrancais, memoAnglais}) {
        delete FieldLink::linkOf(memo);
        memo->clear();
    }
    auto model = std::make_unique<DatasetModel>(list);
    model->attachView(wwDBGrid1);
    ReferenceGrid::setColumns(wwDBGrid1, model.get(), editor_.columns());
    // The new model is attached to the grid before the move releases the old one, so the grid
    // never holds a released model.
    model_ = std::move(model);
    navigator_->setDataset(list);
    SpeedButton4->setVisible(editor_.keywords());
    memos_->setVisible(editor_.keywords());
    if (editor_.keywords()) {
        FieldLink::bind(memoFrancais, list, QStringLiteral("DESCRIP"));
        FieldLink::bind(memoAnglais, list, QStringLiteral("ANGLAIS"));
    }
    wwDBGrid1->viewport()->update();
}

void TMod_list::SpeedButton1Click()
{
    const QSqlDatabase db = DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase();
    // Is -1 when no radio button is checked.
    const int choice = Choix_de_modification->checkedId();
    // What cannot be done is said before the question; the recoding itself checks again.
    const ReferenceMaintenance::Outcome question =
        ReferenceMaintenance::recodingQuestion(db, choice, Ancien_code->text(), Nouveau_code->text());
    // When the question is not done, its message says why and nothing is changed.
    if (!question.done) return Messages::show(question.message);
    if (!Questions::yes(Questions::Id::RecodeReference, {question.message})) return;
    const ReferenceMaintenance::Outcome outcome =
        ReferenceMaintenance::recode(db, choice, Ancien_code->text(), Nouveau_code->text());
    // An empty message shows nothing.
    if (!outcome.message.isEmpty()) Messages::show(outcome.message);
}

void TMod_list::SpeedButton2Click()
{
    const QString path = chooseStockFile();
    if (path.isEmpty()) return;
    Dataset* stock = datasetOf(catalogue_, "wwStock");
    // The stock dataset is closed before the import and not reopened here, so its next opening
    // reads the imported codes.
    if (stock) stock->close();
    const QSqlDatabase db = stock ? stock->database() : QSqlDatabase();
    const bool showing = editor_.code() == 502; // the stock-code list
    const ReferenceMaintenance::Outcome outcome = ReferenceMaintenance::importStock(db, path);
    if (!outcome.message.isEmpty()) Messages::show(outcome.message);
    // When the stock-code list is the one shown and open, it is refreshed so the grid shows the
    // new codes.
    if (showing && editor_.list()->active()) editor_.list()->refresh();
}

void TMod_list::SpeedButton4Click()
{
    Dataset* list = editor_.list();
    // leave must succeed first, so pending edits are settled or refused before the report reads
    // the list.
    if (!list || !editor_.keywords() || !editor_.leave()) return;
    ReferenceReportPreview* preview = ReferenceReportPreview::create(
        [list](QString* error) { return ReferenceReports::keywordList(*list, error); }, this);
    if (!preview) return;
    // The preview deletes itself once it closes.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->exec();
}

void TMod_list::wwDBLookupCombo1CloseUp(int index)
{
    Dataset* invoices = datasetOf(catalogue_, "wwFacture");
    // Index -1 means no invoice was picked and is ignored.
    if (!invoices || !invoices->active() || index < 0) return;
    invoices->setRecNo(index);
    Edit1->setText(invoices->field(QStringLiteral("NUMERO")).asString());
}

void TMod_list::SpeedButton6Click()
{
    Dataset* invoices = datasetOf(catalogue_, "wwFacture");
    // The old number comes from the invoice record that the combo pick moved to. It is empty when
    // no invoice was picked.
    const QString oldNumber = invoices && invoices->active() && wwDBLookupCombo1->currentIndex() >= 0
                                  ? invoices->field(QStringLiteral("NUMERO")).asString()
                                  : QString();
    const QSqlDatabase db = invoices ? invoices->database() : QSqlDatabase();
    const ReferenceMaintenance::Outcome question = ReferenceMaintenance::renumberingQuestion(db, oldNumber, Edit1->text());
    if (!question.done) return Messages::show(question.message);
    if (!Questions::yes(Questions::Id::RenumberInvoice, {question.message})) return;
    const ReferenceMaintenance::Outcome outcome = ReferenceMaintenance::renumberInvoice(db, oldNumber, Edit1->text());
    // The message is shown whether or not the renumbering succeeded.
    Messages::show(outcome.message);
    if (!outcome.done) return;
    // The table is reopened so the combo lists the new number. fillInvoices runs even if reopening
    // fails; the combo then stays empty while the table is inactive.
    invoices->close();
    try {
        invoices->open();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La liste des factures ne peut pas être relue.\n%1").arg(e.text));
    }
    fillInvoices();
}

bool TMod_list::FormClose()
{
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // The list statement stays on "Statut" for whoever reads ADODict_list next.
    if (pages->currentIndex() == 0 && editor_.code() != StatusList && !selectList(StatusList)) return false;
    if (!editor_.leave()) return false;
    // The navigator and model are released before the list dataset closes.
    navigator_->setDataset(nullptr);
    model_.reset();
    if (editor_.list()) editor_.list()->close();
    if (Dataset* invoices = datasetOf(catalogue_, "wwFacture")) invoices->close();
    return true;
}

void TMod_list::reject()
{
    // When FormClose returns false, the dialog stays open.
    if (FormClose()) QDialog::reject();
}
