/*
 * Lets the user pick rows to invoice, or to send as a prescription dispatch, and then invoices,
 * delays or reassigns them; the choice of mode comes from the Option passed to InitFacture and
 * picks which Invoicing object is built. The constructor builds the widgets and then FormCreate
 * attaches the works and agency grids and the tenure and envelope lists; InitFacture must run next
 * to set the mode and show the window. Each filter control writes its part of filters_ and calls
 * RefreshSql, which reloads SQL_fact through invoicing_ and recomputes the total. The agency
 * choice proposes a date and number that Edit_dateChange and Button3Click keep in step through
 * proposed_. Closing closes only the datasets this window opened.
 */
#include "billing/TF_facturation.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "billing/InvoiceNumbering.h"
#include "platform/Dataset.h"
#include "platform/DatasetDelegate.h"
#include "platform/DatasetModel.h"
#include "platform/DateBox.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/TypedInput.h"
#include "shell/PickLists.h"
#include "shell/TDataModule1.h"

// The single open window, or null; the destructor and closeEvent reset it only while it still
// points to this window.
TF_facturation* F_facturation = nullptr;

namespace {

// The list grid: payee colours in invoice mode, and typed values through Invoicing::editLine.
class InvoiceListModel : public QIdentityProxyModel {
public:
    // The source supplies the rows and column names; invoicing_ is only read through this pointer,
    // and reload runs after every edit attempt so the grid shows what the database now holds.
    InvoiceListModel(DatasetModel* source, const Invoicing* invoicing, std::function<void()> reload, QObject* parent)
        : QIdentityProxyModel(parent), source_(source), invoicing_(invoicing), reload_(std::move(reload))
    {
        setSourceModel(source);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only invoice mode colours rows; the letters A, P and C give the same black, red and blue
        // as the payee legend built in build(), and any other value keeps the source's colour.
        if (role == Qt::ForegroundRole && invoicing_->mode() == Invoicing::Mode::Invoice) {
            const Dataset* ds = source_->dataset();
            const int payee = ds->fieldIndex(QStringLiteral("CHEQUE_C"));
            // A dataset without CHEQUE_C gives fieldIndex below zero, so the value is empty and no
            // colour applies.
            const QString value = payee >= 0 ? ds->valueAt(index.row(), payee).toString() : QString();
            if (value == QLatin1String("A")) return QColor(Qt::black);
            if (value == QLatin1String("P")) return QColor(Qt::red);
            if (value == QLatin1String("C")) return QColor(Qt::blue);
        }
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every cell starts read-only; only the columns Invoicing::editableColumns names, compared
        // upper-cased, become editable, and only in invoice mode.
        Qt::ItemFlags f = QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
        if (invoicing_->mode() == Invoicing::Mode::Invoice && Invoicing::editableColumns().contains(column(index)))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Other roles are refused without touching the database or reloading.
        if (role != Qt::EditRole) return false;
        const Dataset* ds = source_->dataset();
        // The identity proxy keeps row numbers, so the view row is the dataset row whose ID names
        // the line to change.
        const qlonglong id = ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("ID"))).toLongLong();
        QString problem;
        bool ok = false;
        // editLine can refuse with a reason in problem or throw a DatasetError; both end in the
        // same message.
        try {
            ok = invoicing_->editLine(id, column(index), value.toString(), &problem);
        } catch (const DatasetError& e) {
            problem = e.text;
        }
        if (!ok) Messages::show(problem);
        // Runs whether or not the edit took, so a refused value goes back to the stored one once
        // RefreshSql reloads.
        reload_();
        return ok;
    }

private:
    // The view column maps to the source's column list; a column beyond it gives an empty name,
    // which matches no editable column.
    QString column(const QModelIndex& index) const { return source_->columns().value(index.column()).toUpper(); }
    DatasetModel* source_;
    const Invoicing* invoicing_;
    std::function<void()> reload_;
};

// Builds a grid that selects whole rows, lets shift and ctrl extend the selection, uses 20-pixel
// rows and hides the row numbers.
QTableView* grid(QWidget* parent, const QString& name)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->hide();
    return view;
}

// Each pair is a field name and its header caption; the view shows the fields in the order of the
// list and no others.
DatasetModel* captioned(Dataset* ds, QObject* parent, const QList<QPair<QString, QString>>& columns)
{
    auto* model = new DatasetModel(ds, parent);
    QStringList names;
    for (const auto& c : columns) {
        names << c.first;
        model->setHeaderCaption(c.first, c.second);
    }
    model->setColumns(names);
    return model;
}

} // namespace

// build() must come first: FormCreate attaches models to the grids and lists it creates. With
// WA_DeleteOnClose, closing deletes the window.
TF_facturation::TF_facturation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_facturation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    build();
    FormCreate();
}

TF_facturation::~TF_facturation()
{
    // Leaves the global alone if a newer window has replaced it.
    if (F_facturation == this) F_facturation = nullptr;
}

void TF_facturation::build()
{
    auto* top = new QGroupBox(this);
    auto* topLayout = new QGridLayout(top);
    // The agencies take the room the other controls leave: the tenures over the envelopes, the
    // payee over its legend, so that a long agency name reads whole on two lines.
    wwDBGrid2 = grid(top, QStringLiteral("wwDBGrid2"));
    wwDBGrid2->setMinimumWidth(360);
    wwDBGrid2->setWordWrap(true);
    topLayout->addWidget(new QLabel(QStringLiteral("Agence"), top), 0, 0);
    // The agency grid spans four rows of column 0, beside the two lists and the boxes.
    topLayout->addWidget(wwDBGrid2, 1, 0, 4, 1);
    auto* lists = new QVBoxLayout;
    ListBox2 = new QListWidget(top);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
    lists->addWidget(new QLabel(QStringLiteral("Tenure(s)"), top));
    lists->addWidget(ListBox2);
    ListBox1 = new QListWidget(top);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    lists->addWidget(new QLabel(QStringLiteral("Env.Budg"), top));
    lists->addWidget(ListBox1);
    // The tenure and envelope lists share one column spanning the five rows.
    topLayout->addLayout(lists, 0, 1, 5, 1);

    auto* boxes = new QGridLayout;
    Edit_date = new DateBox(top, DateBox::Use::Unbound);
    Edit_numero = new QLineEdit(top);
    Edit_total = new QLineEdit(QStringLiteral("0"), top);
    Edit_total->setReadOnly(true);
    Edit_total->setStyleSheet(QStringLiteral("color: red;"));
    Edit_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the total of any agency, up to hundreds of millions.
    Edit_total->setMinimumWidth(Edit_total->fontMetrics().horizontalAdvance(Formats::currency(999999999.99)) + 16);
    Label_numero = new QLabel(QStringLiteral("# de la facture"), top);
    boxes->addWidget(new QLabel(QStringLiteral("Date "), top), 0, 0);
    boxes->addWidget(Edit_date, 0, 1);
    boxes->addWidget(Label_numero, 1, 0);
    boxes->addWidget(Edit_numero, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("$$$"), top), 2, 0);
    boxes->addWidget(Edit_total, 2, 1);
    Button3 = new QPushButton(QStringLiteral("Facturer"), top);
    Button1 = new QPushButton(QStringLiteral("Retardé"), top);
    Button2 = new QPushButton(QStringLiteral("Bénéficiaire"), top);
    boxes->addWidget(Button3, 3, 0, 1, 2);
    boxes->addWidget(Button1, 4, 0);
    boxes->addWidget(Button2, 4, 1);
    topLayout->addLayout(boxes, 0, 2, 5, 1);

    auto* payee = new QGroupBox(QStringLiteral("Bénéficiaire"), top);
    auto* payeeLayout = new QVBoxLayout(payee);
    // Button ids 0, 1 and 2 index the letters A, P and C in Button2Click, so the order of payees
    // must match them.
    RadioGroup_benef = new QButtonGroup(this);
    const QStringList payees{QStringLiteral("Agent livreur"), QStringLiteral("Propriétaire"), QStringLiteral("Conjoint")};
    const QStringList colours{QStringLiteral("black"), QStringLiteral("red"), QStringLiteral("blue")};
    for (int i = 0; i < payees.size(); ++i) {
        auto* radio = new QRadioButton(payees[i], payee);
        RadioGroup_benef->addButton(radio, i);
        payeeLayout->addWidget(radio);
    }
    // Agent livreur is checked by default, so Button2Click always finds a checked id unless this
    // changes.
    RadioGroup_benef->button(0)->setChecked(true);
    auto* payeeColumn = new QVBoxLayout;
    payeeColumn->addWidget(payee);
    // The legend repeats each payee in the colour its rows take in the list grid.
    for (int i = 0; i < payees.size(); ++i) {
        auto* label = new QLabel(payees[i], top);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colours[i]));
        payeeColumn->addWidget(label);
    }
    payeeColumn->addStretch();
    topLayout->addLayout(payeeColumn, 0, 3, 5, 1);
    auto* cancel = new QPushButton(QStringLiteral("X"), top);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setToolTip(QStringLiteral("Fermer"));
    cancel->setFixedWidth(32);
    topLayout->addWidget(cancel, 0, 4, 5, 1, Qt::AlignTop | Qt::AlignRight);
    // Column 0 takes the width the other columns leave, for the agency grid.
    topLayout->setColumnStretch(0, 3);

    auto* left = new QGroupBox(this);
    auto* leftLayout = new QVBoxLayout(left);
    Choix_facturer = new QRadioButton(QStringLiteral("Travaux à facturer"), left);
    Choix_exclure = new QRadioButton(QStringLiteral("Travaux à ne pas facturer"), left);
    Choix_facturer->setChecked(true);
    leftLayout->addWidget(Choix_facturer);
    leftLayout->addWidget(Choix_exclure);
    wwDBGrid1 = grid(left, QStringLiteral("wwDBGrid1"));
    leftLayout->addWidget(wwDBGrid1);
    left->setMaximumWidth(330);

    Facture = grid(this, QStringLiteral("Facture"));
    // Any key starts editing, but the proxy's flags keep all cells but the editable columns of
    // invoice mode read-only.
    Facture->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    auto* body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(Facture, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(top);
    layout->addLayout(body, 1);

    // Selection changes, from mouse or keyboard, rebuild the matching filter at once.
    connect(ListBox2, &QListWidget::itemSelectionChanged, this, &TF_facturation::ListBox2Click);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TF_facturation::ListBox1Click);
    // Both grids react to clicks, not to selection changes, so keyboard moves there change no
    // filter.
    connect(wwDBGrid1, &QTableView::clicked, this, &TF_facturation::wwDBGrid1MouseUp);
    connect(wwDBGrid2, &QTableView::clicked, this, &TF_facturation::wwDBGrid2MouseUp);
    connect(Choix_facturer, &QRadioButton::clicked, this, &TF_facturation::Choix_selectClick);
    connect(Choix_exclure, &QRadioButton::clicked, this, &TF_facturation::Choix_selectClick);
    // typed or picked in the calendar
    connect(Edit_date, &QLineEdit::textChanged, this, &TF_facturation::Edit_dateChange);
    connect(Button3, &QPushButton::clicked, this, &TF_facturation::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TF_facturation::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_facturation::Button2Click);
    connect(cancel, &QPushButton::clicked, this, &TF_facturation::BitBtn2Click);
}

// Runs work and turns a DatasetError or an InvoiceNumbering refusal into a message; other
// exceptions pass on. Only the DatasetError path drops the wait cursor, the one RefreshSql sets
// before a refresh can throw.
void TF_facturation::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DatasetError& e) {
        QApplication::restoreOverrideCursor();
        Messages::show(e.text);
    } catch (const InvoiceNumbering::Refused& r) {
        Messages::show(r.text);
    }
}

void TF_facturation::FormCreate()
{
    // Without DataModule1 a default database handle is used, so SQL_fact and invoicing_ still
    // exist for the handlers while the grids and lists stay empty.
    const QSqlDatabase db = DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase();
    SQL_fact = new Dataset(db, QStringLiteral("SQL_fact"), this);
    invoicing_ = std::make_unique<Invoicing>(db, Invoicing::Mode::Invoice);
    if (!DataModule1) return;
    guarded([&] {
        Dataset* works = DataModule1->wwtravaux_rap;
        Dataset* agencies = DataModule1->wwAgence;
        // Opens only what is closed and records it, so closeEvent closes only the datasets this
        // window opened.
        if (!works->active()) {
            works->open();
            openedWorks_ = true;
        }
        if (!agencies->active()) {
            agencies->open();
            openedAgencies_ = true;
        }
        auto* worksModel = captioned(works, this, {{"CODE_ACT", "Code act"}, {"CODE_TRAV", "Code trav"},
                                                   {"TRAITEMENT", "Description"}});
        worksModel->setReadOnly(true);
        worksModel->attachView(wwDBGrid1);
        auto* agencyModel = captioned(agencies, this, {{"CODE", "Code"}, {"NOM_AGENCE", "Nom"},
                                                       {"CONS_FOR", "# Cons."}, {"PROGRAMME", "Programme"}});
        agencyModel->setReadOnly(true);
        agencyModel->attachView(wwDBGrid2);
        // Every column in view: the name takes the room the code, adviser and programme leave,
        // so a click never scrolls the code away.
        QHeaderView* header = wwDBGrid2->horizontalHeader();
        // Columns fit their contents, except the agency name, which stretches.
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        wwDBGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        wwDBGrid2->setTextElideMode(Qt::ElideRight);
        // A name wider than its column goes on as many lines as it needs.
        wwDBGrid2->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Each list is filled from the pick-list descriptions of its dictionary: ENV_BUDG for
        // envelopes, TENURE for tenures.
        for (const auto& [list, dictionary] : {std::pair{ListBox1, "ENV_BUDG"}, {ListBox2, "TENURE"}}) {
            list->clear();
            list->addItems(PickLists::descriptions(db, QString::fromLatin1(dictionary)));
            // Each item whole ("2B1 Organisme de gestion en commun"), its scroll bar beside it.
            list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                                  list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
            // Five items in view: the two lists share the height of the agencies.
            const int row = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 2;
            list->setMaximumHeight(5 * row + 2 * list->frameWidth() + 2);
        }
    });
    // Column 0 is NO_PRESC, the column fitNumberColumn widens.
    listModel_ = captioned(SQL_fact, this,
                           {{"NO_PRESC", "No.presc."}, {"NOM_PROD", "Propriétaire"}, {"NO_PROP", "No.prop."},
                            {"MUNICIP", "Municipalité"}, {"UNITE_C", "Cadastre"}, {"RANG", "Rang"}, {"LOT", "Lot"},
                            {"NO_PROD", "No.producteur"}, {"TENURE", "Tenure"}, {"CODE_TRAV", "Code de travail"},
                            {"CODE_ACT", "Code activité"}, {"SUPERFICIE", "Superficie"},
                            {"ENV_BUDGET", "Env.budgetaire"}, {"TAUX_EXEC", "Taux E"}, {"TAUX_TECH", "Taux T"},
                            {"TEX_RED_E", "Red E"}, {"TEX_RED_T", "Red T"}});
    listModel_->setReadOnly(true);
    // The grid views the proxy, not listModel_, so colours, editable flags and edits go through
    // invoicing_.
    Facture->setModel(new InvoiceListModel(listModel_, invoicing_.get(), [this] { RefreshSql(); }, this));
    Facture->setItemDelegate(new DatasetDelegate(Facture));
    fitNumberColumn();
}

void TF_facturation::fitNumberColumn()
{
    // The prescription number's thirteen digits read whole.
    Facture->setColumnWidth(0, Facture->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
}

// Option picks the mode; invoicing_ is rebuilt on SQL_fact's database and the proxy is rebuilt
// with it, so the grid follows the new mode object. The first argument is not used.
void TF_facturation::InitFacture(QObject*, const QString& Option)
{
    mode_ = Option;
    const bool invoice = Invoicing::modeOf(Option) == Invoicing::Mode::Invoice;
    invoicing_ = std::make_unique<Invoicing>(SQL_fact->database(), Invoicing::modeOf(Option));
    if (listModel_) {
        Facture->setModel(new InvoiceListModel(listModel_, invoicing_.get(), [this] { RefreshSql(); }, this));
        fitNumberColumn();
    }
    setWindowTitle(invoice ? QStringLiteral("KALDO Forestier - Facturation des travaux")
                           : QStringLiteral("KALDO Forestier - Envoi de prescription"));
    Label_numero->setText(invoice ? QStringLiteral("# de la facture") : QStringLiteral("# d'envoi"));
    Button3->setText(invoice ? QStringLiteral("Facturer") : QStringLiteral("Inclure dans l'envoi"));
    // The rows of a dispatch name no works line: nothing for the payee to act on.
    Button2->setEnabled(invoice);
    // A failed prepare shows its message; the window still opens.
    guarded([&] { invoicing_->prepare(); });
    // Filters start empty for the new mode.
    filters_ = {};
    QApplication::restoreOverrideCursor();
    show();
}

void TF_facturation::RefreshSql()
{
    // The radio is read at each refresh; the other filter fields keep what their handlers last
    // wrote.
    filters_.excludeWorks = Choix_exclure->isChecked();
    guarded([&] {
        // The wait cursor stays only during the query; if refresh throws, guarded drops it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        invoicing_->refresh(*SQL_fact, filters_);
        QApplication::restoreOverrideCursor();
        // The total is taken from the rows just loaded, so it always matches the list shown.
        Edit_total->setText(Invoicing::totalText(invoicing_->total(*SQL_fact)));
        // Repaints at once, before the column resize that follows.
        Edit_total->repaint();
        Facture->resizeColumnsToContents();
    });
}

void TF_facturation::ListBox2Click()
{
    filters_.tenures.clear();
    // Only the first three characters go to the filter: "2B1 Organisme de gestion en commun" gives
    // "2B1".
    for (const QListWidgetItem* item : ListBox2->selectedItems()) filters_.tenures << item->text().left(3);
    RefreshSql();
}

void TF_facturation::ListBox1Click()
{
    filters_.envelopes.clear();
    // Envelopes go to the filter as their whole trimmed text.
    for (const QListWidgetItem* item : ListBox1->selectedItems()) filters_.envelopes << item->text().trimmed();
    RefreshSql();
}

void TF_facturation::wwDBGrid1MouseUp()
{
    // An empty selection leaves no works filter, so the list is not limited by works.
    filters_.works.clear();
    Dataset* works = DataModule1 ? DataModule1->wwtravaux_rap : nullptr;
    if (works && wwDBGrid1->selectionModel()) {
        const int code = works->fieldIndex(QStringLiteral("CODE_ACT"));
        // Each selected row gives its CODE_ACT, read from the dataset row with the same number.
        for (const QModelIndex& row : wwDBGrid1->selectionModel()->selectedRows())
            filters_.works << works->valueAt(row.row(), code).toString();
    }
    RefreshSql();
}

void TF_facturation::Choix_selectClick() { RefreshSql(); }

void TF_facturation::wwDBGrid2MouseUp()
{
    Dataset* agencies = DataModule1 ? DataModule1->wwAgence : nullptr;
    if (!agencies || agencies->isEmpty()) return;
    // selectedRows gives one index per row, so sorting orders them by row and last() is the
    // highest row.
    QModelIndexList rows = wwDBGrid2->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    // The last selected row is the agency: the list, the number and the commit all take it, also
    // when a shift-click ends on another row.
    if (!rows.isEmpty() && agencies->recNo() != rows.last().row()) agencies->setRecNo(rows.last().row());
    // The agency's ID and today's date give the proposed date and number, and any problem found.
    const Invoicing::AgencyChoice choice =
        invoicing_->chooseAgency(agencies->field(QStringLiteral("ID")).asInteger(), QDate::currentDate());
    // Any proposal Edit_dateChange makes while the date changes is overwritten by the choice's
    // number next.
    Edit_date->setDate(Formats::toDate(choice.date));
    Edit_numero->setText(choice.number);
    // Remembered so that Edit_dateChange and Button3Click can tell the proposal from a number
    // typed by hand.
    proposed_ = choice.number;
    if (!choice.problem.isEmpty()) Messages::show(choice.problem);
    // Without a selected row the agency filter keeps its previous value.
    if (!rows.isEmpty()) filters_.agency = agencies->field(QStringLiteral("CODE")).asString();
    RefreshSql();
}

void TF_facturation::Edit_dateChange()
{
    // The proposed number carries the year of the date: it follows the date as it is typed, until
    // the user types a number of his own.
    Dataset* agencies = DataModule1 ? DataModule1->wwAgence : nullptr;
    // An empty number box takes the proposal too: the first "Facturer" then has a number.
    const bool followed = Edit_numero->text().trimmed().isEmpty() || Edit_numero->text() == proposed_;
    if (!agencies || agencies->isEmpty() || !followed) return;
    // Only a date TypedInput accepts asks for a proposal, so a date half typed leaves the number
    // alone.
    if (!TypedInput::date(Edit_date->text())) return;
    guarded([&] {
        const QString next = invoicing_->proposal(agencies->field(QStringLiteral("ID")).asInteger(), Edit_date->text(), nullptr);
        // An empty proposal keeps the number already shown.
        if (next.isEmpty()) return;
        proposed_ = next;
        Edit_numero->setText(next);
    });
}

QVector<Invoicing::Line> TF_facturation::selectedLines() const
{
    // Lines are matched to selected rows by position; a row beyond the end of the lines is
    // skipped.
    const QVector<Invoicing::Line> all = invoicing_->lines(*SQL_fact);
    QVector<Invoicing::Line> chosen;
    if (!Facture->selectionModel()) return chosen;
    for (const QModelIndex& row : Facture->selectionModel()->selectedRows())
        if (row.row() < all.size()) chosen << all[row.row()];
    return chosen;
}

void TF_facturation::Button3Click()
{
    Dataset* agencies = DataModule1 ? DataModule1->wwAgence : nullptr;
    // An inactive SQL_fact means the list was never loaded, which the same message covers.
    if (!agencies || agencies->isEmpty() || !SQL_fact->active()) {
        Messages::show(QStringLiteral("Choisissez d'abord l'agence."));
        return;
    }
    // A date set without a number proposed for it (the number box emptied) gets one now.
    if (Edit_numero->text().trimmed().isEmpty()) Edit_dateChange();
    guarded([&] {
        Invoicing::CommitInput in;
        in.agencyId = agencies->field(QStringLiteral("ID")).asInteger();
        in.dateText = Edit_date->text();
        in.numberText = Edit_numero->text();
        in.proposedNumber = proposed_;
        // The commit takes every line of the list as filtered, not the selected rows.
        in.lines = invoicing_->lines(*SQL_fact);
        const Invoicing::CommitResult result = invoicing_->commit(in);
        if (!result.committed) {
            // Another workstation may have invoiced the lines or used the number meanwhile: the
            // list and the proposed number follow the database; a number typed by hand stays.
            const bool typed = in.numberText.trimmed() != proposed_.trimmed();
            const QString next = invoicing_->proposal(in.agencyId, Edit_date->text(), nullptr);
            if (!next.isEmpty()) {
                proposed_ = next;
                // A hand-typed number stays in the box while proposed_ follows the database, so
                // the next compare sees it as typed.
                if (!typed) Edit_numero->setText(proposed_);
            }
            RefreshSql();
            return;
        }
        // The box shows the next proposal.
        proposed_ = invoicing_->proposal(in.agencyId, Edit_date->text(), nullptr);
        Edit_numero->setText(proposed_);
        RefreshSql();
    });
}

void TF_facturation::Button1Click()
{
    guarded([&] {
        // Only the selected rows are delayed; clearing the selection keeps old row positions from
        // naming other lines after the reload.
        invoicing_->delay(selectedLines());
        Facture->clearSelection();
        RefreshSql();
    });
}

void TF_facturation::Button2Click()
{
    // The checked id indexes these letters; an id outside 0 to 2 falls back to A.
    static const QStringList payees{QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("C")};
    guarded([&] {
        invoicing_->setPayee(selectedLines(), payees.value(RadioGroup_benef->checkedId(), QStringLiteral("A")));
        Facture->clearSelection();
        RefreshSql();
    });
}

void TF_facturation::BitBtn2Click() { close(); }

// Closes the list query and only the shared datasets FormCreate opened, then accepts, so
// WA_DeleteOnClose deletes the window.
void TF_facturation::closeEvent(QCloseEvent* event)
{
    SQL_fact->close();
    if (DataModule1) {
        // Only what this window opened: the other windows keep their datasets.
        if (openedWorks_) DataModule1->wwtravaux_rap->close();
        if (openedAgencies_) DataModule1->wwAgence->close();
    }
    // Reset here as well as in the destructor, so nothing reaches the window between close and
    // deletion.
    if (F_facturation == this) F_facturation = nullptr;
    event->accept();
}
