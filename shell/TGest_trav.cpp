/*
 * A modal dialog for the reference of sylvicultural works. It is built over the works dictionary
 * of a DatasetCatalogue: a works grid, a tab of rates and two description memos, and two pages of
 * prescription flag boxes. setMode picks the view: "P" shows only the flag pages, and any other
 * option shows the rates, the column button and the print button. Every move or change on a works
 * row calls dictionary_.follow(). An optional frozen first column is overlaid on the rates grid.
 * Saving and closing go through the dictionary, whose close may refuse and keep the dialog open.
 */
#include "shell/TGest_trav.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "shell/TDataModule1.h"
#include "shell/reference/ReferenceGrid.h"
#include "shell/reference/PrescriptionFlagBoxes.h"
#include "reports/ReportRenderer.h"
#include "shell/reference/ReferenceReports.h"

TGest_trav* Gest_trav = nullptr;

namespace {

// Button1Click toggles the button between these two labels as it shows or hides the frozen column.
const QString kFixText = QStringLiteral("Fixer une colonne  ");
const QString kReleaseText = QStringLiteral("Libérer la colonne");

} // namespace

TGest_trav::TGest_trav(QWidget* parent, DatasetCatalogue* catalogue)
    : QDialog(parent), dictionary_(*(catalogue ? catalogue : static_cast<DatasetCatalogue*>(DataModule1)))
{
    setObjectName(QStringLiteral("Gest_trav"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Gestion des travaux sylvicoles"));
    // Kept for InitGest_trav, which runs the dialog only when the dictionary opened.
    opened_ = dictionary_.open();

    auto* navigator = ReferenceGrid::navigator(this);
    navigator->setDataset(dictionary_.works());
    wwDBGrid1 = ReferenceGrid::create(this);
    worksModel_ = std::make_unique<DatasetModel>(dictionary_.works());
    worksModel_->attachView(wwDBGrid1);
    // Each entry names a works field, its width and its column heading.
    ReferenceGrid::setColumns(wwDBGrid1, worksModel_.get(),
                              {{"ACTIF", 4, "Actif"},
                               {"CONTRAT_I", 8, "Ass.oblig"},
                               {"CODE_ACT", 4, "Code act."},
                               {"CODE_TRAV", 8, "Code prod."},
                               {"GROUPE", 2, "Groupe"},
                               {"TRAITEMENT", 45, "Description"},
                               {"DESC_FACT", 45, "Description francaise - rapport de taxe"},
                               {"DESC_ANG", 45, "Description anglaise - rapport de taxe"},
                               {"TAUX", 10, "Taux AF"},
                               {"TAUX_INTRA", 10, "Taux SF"},
                               {"UNITE_TR", 10, "Unité"},
                               {"CONTRAT", 10, "Exception"}});
    // Moving to another work and editing the current one both reach dictionary_.follow().
    connect(dictionary_.works(), &Dataset::currentChanged, this, &TGest_trav::wwDataSource1DataChange);
    connect(dictionary_.works(), &Dataset::rowChanged, this, &TGest_trav::wwDataSource1DataChange);

    buildRatesNotebook();
    buildFlagsNotebook();

    Button1 = new QPushButton(kFixText, this);
    connect(Button1, &QPushButton::clicked, this, &TGest_trav::Button1Click);
    SpeedButton1 = new QPushButton(QStringLiteral("Imprimer la liste"), this);
    connect(SpeedButton1, &QPushButton::clicked, this, &TGest_trav::SpeedButton1Click);
    Button2 = new QPushButton(QStringLiteral("Sauvegarder"), this);
    connect(Button2, &QPushButton::clicked, this, &TGest_trav::Button2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(navigator);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(wwDBGrid1, 2);
    layout->addWidget(ratesNotebook, 2);
    layout->addWidget(flagsNotebook, 4);
    wwDBGrid1->setMinimumHeight(180);
    resize(1180, 740);
    // Starts in the rates view; InitGest_trav sets the mode asked for before running.
    setMode(QStringLiteral("T"));
}

TGest_trav::~TGest_trav() = default;

void TGest_trav::buildRatesNotebook()
{
    ratesNotebook = new QTabWidget(this);
    wwDBGrid2 = ReferenceGrid::create(ratesNotebook);
    ratesModel_ = std::make_unique<DatasetModel>(dictionary_.rates());
    ratesModel_->attachView(wwDBGrid2);
    ReferenceGrid::setColumns(wwDBGrid2, ratesModel_.get(),
                              {{"ENV_BUDGET", 10, "Env.Bug."},
                               {"TAUX_AR", 5, "Taux"},
                               {"TAUX_SUBV", 8, "Exec. Ag."},
                               {"TAUX_TECH", 7, "Tech.Ag"},
                               {"BUDGET_AR", 8, "Budget AR"},
                               {"BUDGET_AI", 8, "Budget AI"},
                               {"TAUX_EXEC_", 9, "Taux exec."},
                               {"TAUX_TECH_", 10, "Taux Tech"}});
    // ENV_BUDGET, column 0, is edited from the list of envelope names.
    wwDBGrid2->setItemDelegateForColumn(0, new PickListDelegate(dictionary_.envelopeNames(), wwDBGrid2, true));
    auto* ratesPage = new QWidget(ratesNotebook);
    auto* ratesLayout = new QVBoxLayout(ratesPage);
    auto* ratesNavigator = ReferenceGrid::navigator(ratesPage);
    ratesNavigator->setDataset(dictionary_.rates());
    ratesLayout->addWidget(ratesNavigator);
    ratesLayout->addWidget(wwDBGrid2);
    ratesNotebook->addTab(ratesPage, QStringLiteral("Taux"));
    for (const auto& [field, title] : {std::pair{"FRANCAIS", "Desciption française"}, std::pair{"ANGLAIS", "Description anglaise"}}) {
        auto* memo = new QPlainTextEdit(ratesNotebook);
        memo->setObjectName(QLatin1String(field));
        // Each memo is bound to one field of the texts dataset and gets its own tab.
        FieldLink::bind(memo, dictionary_.texts(), QLatin1String(field));
        ratesNotebook->addTab(memo, QString::fromUtf8(title));
    }

    // The fixed first column: a view of the same rows over the grid's left edge.
    frozenColumn = new QTableView(wwDBGrid2);
    frozenColumn->setModel(ratesModel_.get());
    frozenColumn->setItemDelegate(wwDBGrid2->itemDelegate());
    frozenColumn->setSelectionModel(wwDBGrid2->selectionModel());
    // The per-column picklist is set separately, since setItemDelegate does not carry column
    // delegates.
    frozenColumn->setItemDelegateForColumn(0, wwDBGrid2->itemDelegateForColumn(0));
    frozenColumn->verticalHeader()->hide();
    frozenColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenColumn->setFrameShape(QFrame::NoFrame);
    frozenColumn->setStyleSheet(QStringLiteral("QTableView { border-right: 2px solid #808080; }"));
    // The same row height keeps the overlay's rows level with the grid's.
    frozenColumn->verticalHeader()->setDefaultSectionSize(wwDBGrid2->verticalHeader()->defaultSectionSize());
    connect(frozenColumn->verticalScrollBar(), &QScrollBar::valueChanged, wwDBGrid2->verticalScrollBar(), &QScrollBar::setValue);
    connect(wwDBGrid2->verticalScrollBar(), &QScrollBar::valueChanged, frozenColumn->verticalScrollBar(), &QScrollBar::setValue);
    // A model reset can bring back the columns hidden in the overlay, so placing runs again.
    connect(ratesModel_.get(), &QAbstractItemModel::modelReset, this, &TGest_trav::placeFrozenColumn);
    wwDBGrid2->installEventFilter(this);
    frozenColumn->hide();
}

void TGest_trav::buildFlagsNotebook()
{
    flagsNotebook = new QTabWidget(this);
    const auto& boxes = PrescriptionFlagBoxes::boxes();
    // Half the boxes, rounded up, per page. Example: 35 boxes give 18 per page, so page 1 holds
    // boxes 0 to 17 and page 2 holds 18 to 34.
    const int perPage = (boxes.size() + 1) / 2;
    for (int page = 0; page < 2; ++page) {
        auto* pageWidget = new QWidget(flagsNotebook);
        auto* pageLayout = new QVBoxLayout(pageWidget);
        if (page == 0) {
            auto* agencies = new QGroupBox(QStringLiteral("Agence(s)"), pageWidget);
            auto* agencyLayout = new QHBoxLayout(agencies);
            RadioGroup1 = new QButtonGroup(agencies);
            const QStringList codes = WorksDictionary::agencies();
            for (int i = 0; i < codes.size(); ++i) {
                auto* radio = new QRadioButton(codes[i], agencies);
                // Button ids are indexes into WorksDictionary::agencies(), and RadioGroup1Click
                // maps them back through the same list.
                RadioGroup1->addButton(radio, i);
                agencyLayout->addWidget(radio);
            }
            // Checking in code emits no idClicked, so setAgency is not called here.
            RadioGroup1->button(0)->setChecked(true);
            connect(RadioGroup1, &QButtonGroup::idClicked, this, &TGest_trav::RadioGroup1Click);
            pageLayout->addWidget(agencies);
        }
        auto* group = new QGroupBox(page == 0 ? QStringLiteral("Fiche de prescription type") : QStringLiteral("Suite ...."),
                                    pageWidget);
        auto* grid = new QGridLayout(group);
        grid->setVerticalSpacing(2);
        const int first = page * perPage;
        const int last = qMin(boxes.size(), first + perPage);
        for (int i = first; i < last; ++i) {
            auto* box = new QCheckBox(QString::fromUtf8(boxes[i].caption), group);
            const QString field = QLatin1String(boxes[i].field);
            // A box without a field stays disabled and is named Libre followed by its index.
            if (field.isEmpty()) box->setEnabled(false);
            else FieldLink::bind(box, dictionary_.flags(), field);
            box->setObjectName(field.isEmpty() ? QStringLiteral("Libre%1").arg(i) : field);
            flagBoxes << box;
            const int index = i - first;
            // 17 boxes per column. Example: the 21st box of a page (index 20) goes to row 3 of
            // column 1.
            grid->addWidget(box, index % 17, index / 17);
        }
        // The boxes scroll when the screen is too small for them.
        auto* scroll = new QScrollArea(pageWidget);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(group);
        pageLayout->addWidget(scroll, 1);
        flagsNotebook->addTab(pageWidget, page == 0 ? QStringLiteral("Page 1") : QStringLiteral("Page 2"));
    }
}

void TGest_trav::setMode(const QString& Option)
{
    // Only exactly "P" selects the flags view.
    flagsMode_ = Option == QLatin1String("P");
    ratesNotebook->setVisible(!flagsMode_);
    Button1->setVisible(!flagsMode_);
    SpeedButton1->setVisible(!flagsMode_);
    flagsNotebook->setVisible(flagsMode_);
}

void TGest_trav::InitGest_trav(QObject*, const QString& Option)
{
    setMode(Option);
    // When the dictionary did not open, the call returns at once, with only the mode set.
    if (opened_) exec();
}

void TGest_trav::wwDataSource1DataChange() { dictionary_.follow(); }

void TGest_trav::RadioGroup1Click(int index)
{
    const QStringList codes = WorksDictionary::agencies();
    if (index < 0 || index >= codes.size()) return;
    // A refused agency puts the radio back on the dictionary's current agency, with signals
    // blocked so no new click is handled.
    if (!dictionary_.setAgency(codes[index])) {
        const QSignalBlocker quiet(RadioGroup1);
        RadioGroup1->button(codes.indexOf(dictionary_.agency()))->setChecked(true);
    }
}

void TGest_trav::Button1Click()
{
    if (frozenColumn->isHidden()) {
        // Shown first, then placed, since placement measures the grid as it is now.
        frozenColumn->show();
        placeFrozenColumn();
        Button1->setText(kReleaseText);
    } else {
        frozenColumn->hide();
        Button1->setText(kFixText);
    }
}

void TGest_trav::placeFrozenColumn()
{
    // The overlay shows only column 0, so every other column of the shared model is hidden.
    for (int c = 1; c < ratesModel_->columnCount(); ++c) frozenColumn->setColumnHidden(c, true);
    frozenColumn->setColumnWidth(0, wwDBGrid2->columnWidth(0));
    frozenColumn->horizontalHeader()->setFixedHeight(wwDBGrid2->horizontalHeader()->height());
    // Placed past the frame and the row header, with column 0's width and a height covering the
    // grid's header and visible rows.
    frozenColumn->setGeometry(wwDBGrid2->frameWidth() + wwDBGrid2->verticalHeader()->width(), wwDBGrid2->frameWidth(),
                              wwDBGrid2->columnWidth(0),
                              wwDBGrid2->viewport()->height() + wwDBGrid2->horizontalHeader()->height());
}

bool TGest_trav::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize of the rates grid, and only while the column is shown, moves the overlay.
    if (watched == wwDBGrid2 && event->type() == QEvent::Resize && !frozenColumn->isHidden()) placeFrozenColumn();
    // The event is passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}

// The save's result is not used here.
void TGest_trav::Button2Click() { dictionary_.save(); }

void TGest_trav::SpeedButton1Click()
{
    // The connection is captured by value, so the report is built on the works' own database.
    const QSqlDatabase db = dictionary_.works()->database();
    ReferenceReportPreview* preview = ReferenceReportPreview::create(
        [db](QString* error) { return ReferenceReports::worksList(db, error); }, this);
    if (!preview) return;
    // The preview deletes itself when closed; a preview that could not be created shows nothing.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->exec();
}

bool TGest_trav::FormClose()
{
    // The focused widget loses focus first, so whatever it does on focus loss happens before the
    // dictionary decides to close.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    return dictionary_.close();
}

void TGest_trav::reject()
{
    // Covers Escape and the title-bar close: a refused close keeps the dialog open.
    if (FormClose()) QDialog::reject();
}
