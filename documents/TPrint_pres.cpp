/*
 * Builds the dialog that lists prescriptions and execution reports in two read-only grids over the
 * given list datasets and prints the rows chosen in them. The two search buttons refill both
 * datasets through TechnicalSearch, by state and responsible person or by prescription number,
 * then clear both selections. Each print button turns its grid's selected rows into numbers read
 * from the dataset and clears that selection. It then hands the numbers, with the chosen agency,
 * to a TechnicalBatch that reaches reports through reportCaller when set, otherwise through a
 * WindowReportCaller made for that click.
 */
#include "documents/TPrint_pres.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "documents/ReportCaller.h"
#include "documents/TechnicalSearch.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Messages.h"
#include "shell/PickLists.h"
#include "platform/WaitCursor.h"

// Set by the main window while the dialog runs and reset to null after it.
TPrint_pres* Print_pres = nullptr;

namespace {

struct Column {
    const char* field;
    int width;  // in characters
    const char* title;
};

// Buttons fill the grid row by row, `columns` per row. Ids equal list positions, so checkedId()
// gives the chosen item's index, or -1 when none is checked.
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& items, int columns)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), box);
        group->addButton(button, i);
        // With 5 items and 2 columns, the fifth button lands at row 2, column 0.
        layout->addWidget(button, i / columns, i % columns);
    }
    return group;
}

QTableView* grid(QWidget* parent, const QString& name, Dataset* ds, const QList<Column>& columns)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // Without a dataset the grid stays empty and gets no model.
    if (!ds) return view;
    auto* model = new DatasetModel(ds, view);
    model->setReadOnly(true);
    QStringList names;
    for (const Column& c : columns) {
        names << QString::fromLatin1(c.field);
        // Titles are UTF-8 literals such as "Numéro", while field names are plain ASCII.
        model->setHeaderCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
    }
    model->setColumns(names);
    model->attachView(view);
    // A column is as wide as its characters, never narrower than its title.
    const QFontMetrics metrics = view->fontMetrics();
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, std::max(metrics.averageCharWidth() * columns.at(i).width,
                                         metrics.horizontalAdvance(QString::fromUtf8(columns.at(i).title))) + 16);
    return view;
}

QToolButton* printButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("Imprimer"));
    // Falls back to the style's save icon when the theme has no print icon.
    button->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                     parent->style()->standardIcon(QStyle::SP_DialogSaveButton)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

TPrint_pres::TPrint_pres(const Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Print_pres"));
    setWindowTitle(QStringLiteral("Kaldo forestier - Impression des rapports techniques"));

    RadioGroup1 = new QGroupBox(QStringLiteral("État des rapports techniques"), this);
    RadioGroup1Items = radioGroup(RadioGroup1, {QStringLiteral("Imprimé(e)s"), QStringLiteral("Non imprimé(e)s")}, 2);
    // "Non imprimé(e)s" is checked at start. No agency is checked, so the agency id starts at -1.
    RadioGroup1Items->button(1)->setChecked(true);
    RadioGroup2 = new QGroupBox(QStringLiteral("Choix de l'agence"), this);
    RadioGroup2Items = radioGroup(
        RadioGroup2, {QStringLiteral("Agence 1"), QStringLiteral("Agence 2"), QStringLiteral("Agence 3")}, 3);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setMinimumWidth(220);
    // A failed read of the RESP list shows a message and leaves the list empty; the dialog still
    // opens.
    try {
        ComboBox1->addItems(PickLists::descriptions(settings_.db, QStringLiteral("RESP")));
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La liste des personnes responsables n'a pas pu être lue : %1").arg(e.text));
    }
    // The editable combo starts with no person chosen or typed.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    Button1 = new QPushButton(QStringLiteral("Rechercher"), this);
    Edit1 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral("Rechercher"), this);

    wwDBGrid1 = grid(this, QStringLiteral("wwDBGrid1"), settings_.prescriptions,
                     {{"NO_PRESC", 16, "Numéro"}, {"DATE_PRESC", 12, "Date"}, {"PNO_PARC", 3, "No.parcelle"}});
    wwDBGrid2 = grid(this, QStringLiteral("wwDBGrid2"), settings_.reports,
                     {{"NO_PRESC", 13, "No. de prescription"}, {"NO_RAP", 1, "No. rapport"},
                      {"DATE_EXC", 10, "Date du rapport"}});
    SpeedButton1 = printButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton2 = printButton(this, QStringLiteral("SpeedButton2"));

    auto* choices = new QVBoxLayout;
    choices->addWidget(RadioGroup1);
    choices->addWidget(RadioGroup2);
    auto* searches = new QGridLayout;
    searches->addWidget(new QLabel(QStringLiteral("Personne responsable"), this), 0, 0);
    searches->addWidget(ComboBox1, 1, 0);
    searches->addWidget(Button1, 1, 1);
    searches->addWidget(new QLabel(QStringLiteral("No. de prescription"), this), 2, 0);
    searches->addWidget(Edit1, 3, 0);
    searches->addWidget(Button2, 3, 1);
    searches->setRowStretch(4, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(choices);
    top->addLayout(searches);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Prescriptions sylvicoles"), this));
    left->addWidget(wwDBGrid1, 1);
    left->addWidget(SpeedButton1, 0, Qt::AlignLeft);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Rapports d'exécution"), this));
    right->addWidget(wwDBGrid2, 1);
    right->addWidget(SpeedButton2, 0, Qt::AlignLeft);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    resize(780, 560);

    connect(Button1, &QPushButton::clicked, this, &TPrint_pres::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPrint_pres::Button2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TPrint_pres::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TPrint_pres::SpeedButton2Click);
}

void TPrint_pres::Button1Click()
{
    // Both list datasets are needed; without either one, the search does nothing.
    if (!settings_.prescriptions || !settings_.reports) return;
    WaitCursor wait;
    // The state is 0 for printed, 1 for not printed, or -1 when neither is checked.
    TechnicalSearch::byStateAndPerson(*settings_.prescriptions, *settings_.reports, RadioGroup1Items->checkedId(),
                                      ComboBox1->currentText());
    clearSelections();
}

void TPrint_pres::Button2Click()
{
    if (!settings_.prescriptions || !settings_.reports) return;
    WaitCursor wait;
    TechnicalSearch::byNumber(*settings_.prescriptions, *settings_.reports, Edit1->text());
    clearSelections();
}

void TPrint_pres::clearSelections()
{
    // A new list starts with nothing chosen: the current row is not a choice to print.
    wwDBGrid1->clearSelection();
    wwDBGrid2->clearSelection();
}

QList<int> TPrint_pres::selectedRows(const QTableView* grid) const
{
    QList<int> rows;
    if (!grid->selectionModel()) return rows;
    // The selection's ranges come in the order they were made: Ctrl adds at the end.
    for (const QItemSelectionRange& range : grid->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!rows.contains(row)) rows << row;
    return rows;
}

QStringList TPrint_pres::selectedPrescriptions() const
{
    QStringList numbers;
    const Dataset* ds = settings_.prescriptions;
    if (!ds || !ds->active()) return numbers;
    const int column = ds->fieldIndex(QStringLiteral("NO_PRESC"));
    // Grid row numbers index the dataset directly through valueAt, and the list keeps the order in
    // which the rows were selected.
    for (int row : selectedRows(wwDBGrid1)) numbers << ds->valueAt(row, column).toString();
    return numbers;
}

QList<TechnicalBatch::ReportNumber> TPrint_pres::selectedReports() const
{
    QList<TechnicalBatch::ReportNumber> reports;
    const Dataset* ds = settings_.reports;
    if (!ds || !ds->active()) return reports;
    const int presc = ds->fieldIndex(QStringLiteral("NO_PRESC")), rap = ds->fieldIndex(QStringLiteral("NO_RAP"));
    for (int row : selectedRows(wwDBGrid2))
        reports.append({ds->valueAt(row, presc).toString(), ds->valueAt(row, rap).toString()});
    return reports;
}

void TPrint_pres::SpeedButton1Click()
{
    // Without a reportCaller, a window caller is made for this click and freed when the click
    // returns.
    std::unique_ptr<WindowReportCaller> window;
    if (!reportCaller) window = std::make_unique<WindowReportCaller>(this, settings_.db);
    TechnicalBatch batch(settings_.db, reportCaller ? *reportCaller : *window);
    const QStringList selection = selectedPrescriptions();
    // Clearing before printing means the same rows are not still chosen for a later click.
    if (!selection.isEmpty()) wwDBGrid1->clearSelection();
    // An empty selection is passed on as well, with the agency id, which may be -1.
    batch.printPrescriptions(selection, RadioGroup2Items->checkedId(), this);
}

void TPrint_pres::SpeedButton2Click()
{
    std::unique_ptr<WindowReportCaller> window;
    if (!reportCaller) window = std::make_unique<WindowReportCaller>(this, settings_.db);
    TechnicalBatch batch(settings_.db, reportCaller ? *reportCaller : *window);
    const QList<TechnicalBatch::ReportNumber> selection = selectedReports();
    // As for prescriptions, the report selection is cleared before the batch runs.
    if (!selection.isEmpty()) wwDBGrid2->clearSelection();
    batch.printReports(selection, RadioGroup2Items->checkedId(), this);
}
