/*
 * Maintenance window over DataModule1's datasets. Rap_sql_tmp lists the lots not yet matched and
 * feeds wwDBGrid1; SIGGA_lot holds the provincial lots of the selected lot's owner in wwDBGrid2,
 * with the three menu commands; wwAgence lists the agencies in wwDBGrid3. An afterScroll hook set
 * in FormCreate makes each list move refresh the owner labels and wwDBGrid2. Every command runs
 * inside busy, which freezes the window and shows any DatasetError, and then reruns the list
 * through reopenList. release runs once, on close or destruction, closing the datasets and the
 * validation connection, and closes the agencies only if this window opened them.
 */
#include "exchange/TMaj_Sigga.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include "exchange/LotReference.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetSql.h"
#include "platform/Questions.h"
#include "reports/ReportRenderer.h"
#include "shell/TDataModule1.h"
#include "shell/reference/ReferenceReports.h"

TMaj_Sigga* Maj_Sigga = nullptr;

namespace {

using Columns = QList<QPair<const char*, const char*>>;

// Each pair is a field name and its header caption; the list order is the column order in the
// grid.
const Columns lotColumns = {{"NO_ACT", "No.act"},   {"MUNICIP", "Ville"},     {"UNITE_C", "Cadastre"},
                            {"RANG", "Rang"},       {"LOT", "Lot"},           {"NO_PROP", "No.prop."},
                            {"TENURE", "Tenure"},   {"DATE_PSG", "date Paf"}, {"NO_PLAN_G", "No. paf"},
                            {"U_EVAL", "Matricule"}};
const Columns provincialColumns = {
    {"UNITE", "Unité"},     {"VILLE", "Ville"},       {"CANTON", "Cadastre"},      {"RANG", "Rang"},
    {"LOT", "Lot"},         {"PARTLOT", "P.lot"},     {"MATRICULE", "Mat."},       {"DATE_EXP", "Expir."},
    {"FIN_ENR", "Fin enr."}, {"PLAN_S", "PAF"},       {"MEMBRE_OGC", "OGC"},       {"NO_CADAS_N", "Ref.cadast."},
    {"DEBUT_ENR", "Début enreg."}};
const Columns agencyColumns = {{"NO_AGENCE", "No. officiel de l'agence"}, {"CODE", "Code KALDO"},
                               {"NOM_AGENCE", "Nom"},  {"CONS_FOR", "No.cons."},
                               {"PROGRAMME", "Prog."}, {"CHEMIN_MRN", "Chemin SIGGA"}};

// Single-row selection, 20-pixel rows, no row header.
QTableView* grid(const char* name, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->hide();
    return view;
}

void bind(Dataset* ds, QTableView* view, const Columns& columns, bool readOnly, QObject* owner)
{
    // The model is parented to owner, so it is deleted with the window rather than with the
    // dataset.
    auto* model = new DatasetModel(ds, owner);
    QStringList names;
    for (const auto& c : columns) {
        names << QLatin1String(c.first);
        // Captions are UTF-8 literals, so accented headers such as "Unité" keep their accents.
        model->setHeaderCaption(QLatin1String(c.first), QString::fromUtf8(c.second));
    }
    model->setColumns(names);
    model->setReadOnly(readOnly);
    model->attachView(view);
}

// Hourglass and frozen grids while a job runs; any failure is told with the database's message.
template <typename Work>
void busy(QWidget* window, Work work)
{
    // The cursor and the enabled state are restored on both the normal path and the DatasetError
    // path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window->setEnabled(false);
    try {
        work();
    } catch (const DatasetError& e) {
        window->setEnabled(true);
        QApplication::restoreOverrideCursor();
        Messages::show(e.text);
        return;
    }
    window->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

} // namespace

TMaj_Sigga::TMaj_Sigga(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Maj_Sigga"));
    setWindowTitle(QStringLiteral("Maintenance SIGGA"));
    resize(1100, 720);
    auto* layout = new QVBoxLayout(this);

    auto* kaldo = new QGroupBox(QStringLiteral("Données du KALDO FORESTIER"), this);
    auto* kaldoLayout = new QVBoxLayout(kaldo);
    auto* ownerRow = new QHBoxLayout;
    NomProd = new QLabel(kaldo);
    NoProd = new QLabel(kaldo);
    SpeedButton1 = new QPushButton(QStringLiteral("Imprimer"), kaldo);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Liste des lots non associés aux SIGGA"));
    ownerRow->addWidget(NomProd, 1);
    ownerRow->addWidget(NoProd);
    ownerRow->addWidget(SpeedButton1);
    kaldoLayout->addLayout(ownerRow);
    wwDBGrid1 = grid("wwDBGrid1", kaldo);
    kaldoLayout->addWidget(wwDBGrid1);
    layout->addWidget(kaldo, 3);

    auto* sigga = new QGroupBox(QStringLiteral("Données du SIGGA"), this);
    auto* siggaLayout = new QVBoxLayout(sigga);
    wwDBGrid2 = grid("wwDBGrid2", sigga);
    siggaLayout->addWidget(wwDBGrid2);
    layout->addWidget(sigga, 2);
    PopupMenu1 = new QMenu(this);
    // The menu opens only on wwDBGrid2, so its three commands act on the provincial lot selected
    // there.
    PopupMenu1->addAction(QStringLiteral("Associer ...."), this, &TMaj_Sigga::Associer1Click);
    PopupMenu1->addAction(QStringLiteral("Aucun lot dans la liste ..."), this, &TMaj_Sigga::Annuler1Click);
    PopupMenu1->addAction(QStringLiteral("Jamais présent dans SIGGA..."), this, &TMaj_Sigga::JamaisprsentdansSIGGA1Click);
    wwDBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wwDBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(wwDBGrid2->viewport()->mapToGlobal(at)); });

    auto* agencies = new QGroupBox(QStringLiteral("Liste des agences"), this);
    auto* agencyLayout = new QVBoxLayout(agencies);
    wwDBGrid3 = grid("wwDBGrid3", agencies);
    agencyLayout->addWidget(wwDBGrid3);
    layout->addWidget(agencies, 2);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Préparation initiale"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Synchronisation des fichiers de SIGGA"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TMaj_Sigga::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMaj_Sigga::Button2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TMaj_Sigga::SpeedButton1Click);
    // Runs last because it binds the grids built above.
    FormCreate();
}

TMaj_Sigga::~TMaj_Sigga()
{
    release();
    // Clears the global only when it points to this window.
    if (Maj_Sigga == this) Maj_Sigga = nullptr;
}

void TMaj_Sigga::FormCreate()
{
    // Without a data module the grids stay unbound and empty.
    if (!DataModule1) return;
    try {
        if (!DataModule1->wwAgence->active()) {
            DataModule1->wwAgence->open();
            // Remembered so that release closes the agencies only if this window opened them.
            openedAgencies_ = true;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        // On failure the grids stay unbound, and the afterScroll hook is never installed.
        return;
    }
    bind(DataModule1->wwAgence, wwDBGrid3, agencyColumns, true, this);
    bind(DataModule1->Rap_sql_tmp, wwDBGrid1, lotColumns, true, this);
    bind(DataModule1->SIGGA_lot, wwDBGrid2, provincialColumns, false, this);
    // The lot list stays closed, and so empty, until a preparation reruns it through reopenList.
    DataModule1->Rap_sql_tmp->close();
    // Each move in the list refreshes the owner labels and the provincial grid.
    DataModule1->Rap_sql_tmp->afterScroll = [this](Dataset&) { wwDBGrid1RowChanged(); };
}

void TMaj_Sigga::closeEvent(QCloseEvent* event)
{
    release();
    event->accept();
}

void TMaj_Sigga::release()
{
    // Both closeEvent and the destructor call this; the flag makes the second call do nothing.
    if (!DataModule1 || released_) return;
    released_ = true;
    // Unhooked before closing, so closing the list does not call back into this window.
    DataModule1->Rap_sql_tmp->afterScroll = nullptr;
    DataModule1->Rap_sql_tmp->close();
    DataModule1->SIGGA_lot->close();
    DataModule1->closeSigga();
    if (openedAgencies_) DataModule1->wwAgence->close();
}

bool TMaj_Sigga::siggaOpen() const { return DataModule1 && DataModule1->ADOConnection_SIGGA().isOpen(); }

QString TMaj_Sigga::selectedLot() const
{
    Dataset* list = DataModule1 ? DataModule1->Rap_sql_tmp : nullptr;
    // An empty result means no lot is selected, and the callers then do nothing.
    if (!list || !list->active() || list->eof()) return QString();
    return list->field(QStringLiteral("ID_PROP")).asString();
}

void TMaj_Sigga::reopenList()
{
    Dataset* list = DataModule1->Rap_sql_tmp;
    list->close();
    list->setSql(LotReference::unmatchedLotsStatement());
    list->open();
    // Called directly so the owner pane follows the reopened list's current row.
    wwDBGrid1RowChanged();
}

void TMaj_Sigga::Button1Click()
{
    Dataset* agency = DataModule1 ? DataModule1->wwAgence : nullptr;
    // Needs a current agency row; its CHEMIN_MRN folder and CODE drive the preparation.
    if (!agency || !agency->active() || agency->eof()) return;
    const QString folder = agency->field(QStringLiteral("CHEMIN_MRN")).asString();
    const QString code = agency->field(QStringLiteral("CODE")).asString();
    if (!Questions::yes(Questions::Id::PrepareValidation, {folder})) return;
    bool done = false;
    LotReference::Preparation outcome;
    busy(this, [&] {
        // Turned into a DatasetError so busy shows the message and done stays false.
        if (!DataModule1->openSigga(folder)) throw DatasetError(DataModule1->lastError());
        outcome = LotReference::prepare(DataModule1->ADOConnection_kaldo(), DataModule1->ADOConnection_SIGGA(), code);
        reopenList();
        done = true;
    });
    // The summary is shown only when every step inside busy completed.
    if (done) Messages::show(LotReference::preparationMessage(outcome));
}

void TMaj_Sigga::wwDBGrid1RowChanged()
{
    Dataset* list = DataModule1 ? DataModule1->Rap_sql_tmp : nullptr;
    if (!list || !list->active()) return;
    NomProd->clear();
    NoProd->clear();
    // Cleared and closed before the checks below, so a row without an owner shows blank labels and
    // an empty grid.
    DataModule1->SIGGA_lot->close();
    if (list->eof()) return;
    // The owner read apart: the owner sheet's record stays where the user left it.
    const QString noAct = list->field(QStringLiteral("NO_ACT")).asString();
    QSqlQuery owner(DataModule1->ADOConnection_kaldo());
    try {
        DatasetSql::run(owner, QStringLiteral("SELECT NOM_PROD, NO_PROD FROM Inf_prod WHERE NO_ACT = :a"),
                        {{QStringLiteral("a"), noAct}});
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return;
    }
    // No matching owner leaves both labels empty and the provincial grid closed.
    if (!owner.next()) return;
    NomProd->setText(owner.value(0).toString());
    const QVariant noProd = owner.value(1);
    NoProd->setText(noProd.toString());
    // The provincial lots load only once the validation connection is open, after a preparation or
    // a refresh opened it.
    if (!siggaOpen()) return;
    try {
        DataModule1->SIGGA_lot->setSql(LotReference::ownerLotsStatement());
        DataModule1->SIGGA_lot->setParam(QStringLiteral("statut"), noProd.toString());
        DataModule1->SIGGA_lot->open();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TMaj_Sigga::Associer1Click()
{
    const QString lot = selectedLot();
    Dataset* provincial = DataModule1 ? DataModule1->SIGGA_lot : nullptr;
    // Needs both a selected lot and a current provincial row.
    if (lot.isEmpty() || !provincial || !provincial->active() || provincial->eof()) return;
    const auto chosen =
        LotReference::ProvincialLot::from([&](const QString& name) { return provincial->field(name).value(); });
    busy(this, [&] {
        LotReference::associate(DataModule1->ADOConnection_kaldo(), DataModule1->ADOConnection_SIGGA(), lot, chosen);
        // The owner sheet is refreshed to show the association, except while it is being edited.
        if (DataModule1->wwInf_prod->active() && !DataModule1->wwInf_prod->isEditing()) DataModule1->wwInf_prod->refresh();
        reopenList();
    });
}

void TMaj_Sigga::markSelected(const QString& flag)
{
    const QString lot = selectedLot();
    if (lot.isEmpty()) return;
    busy(this, [&] {
        LotReference::mark(DataModule1->ADOConnection_kaldo(), lot, flag);
        reopenList();
    });
}

// Both menu commands mark the selected lot with a flag and rerun the list.
void TMaj_Sigga::Annuler1Click() { markSelected(LotReference::NoneInList); }

void TMaj_Sigga::JamaisprsentdansSIGGA1Click() { markSelected(LotReference::NeverPresent); }

void TMaj_Sigga::SpeedButton1Click()
{
    if (!DataModule1) return;
    const QSqlDatabase main = DataModule1->ADOConnection_kaldo();
    // wwDBGrid2 is disabled while the preview is built, then enabled again whether or not a
    // preview came back.
    wwDBGrid2->setEnabled(false);
    auto* preview = ReferenceReportPreview::create(
        [main](QString* error) -> std::unique_ptr<RenderedReport> {
            try {
                return ReferenceReports::renderList(LotReference::UnmatchedReportLayout,
                                                    LotReference::unmatchedReportColumns(),
                                                    LotReference::unmatchedReportRows(main), error);
            } catch (const DatasetError& e) {
                *error = e.text;
                return nullptr;
            }
        },
        this);
    wwDBGrid2->setEnabled(true);
    // A null preview means there is nothing to show.
    if (!preview) return;
    // The preview deletes itself when closed, since nothing else keeps it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

void TMaj_Sigga::Button2Click()
{
    if (!DataModule1) return;
    bool done = false;
    busy(this, [&] {
        // Closed first, since refreshAll reopens the validation connection once per folder.
        DataModule1->SIGGA_lot->close();
        const auto open = [](const QString& folder) {
            // Every folder that fails to open throws, so busy shows the error and done stays
            // false.
            if (!DataModule1->openSigga(folder)) throw DatasetError(DataModule1->lastError());
            return DataModule1->ADOConnection_SIGGA();
        };
        const auto progress = [this](const QString& folder) {
            // The title names the folder being worked on; user input is excluded so the frozen
            // window ignores clicks.
            setWindowTitle(QStringLiteral("Maintenance SIGGA - %1").arg(folder));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        LotReference::refreshAll(DataModule1->ADOConnection_kaldo(), open, [](const QString& n) { Messages::show(n); },
                                 progress);
        done = true;
    });
    // The plain title comes back whether the refresh succeeded or failed.
    setWindowTitle(QStringLiteral("Maintenance SIGGA"));
    if (done) Messages::show(QStringLiteral("Mise à jour terminée"));
}
