/*
 * Builds the multiple-selection dialog from a table of controls and hands all dataset work to a
 * MultipleSelection object, turning its DatasetError exceptions into messages. prepare shows or
 * hides controls by the mode's flags, opens the selection and refills the budget envelopes;
 * InitSel_multiple then runs the dialog modally. A release on the lots grid reaches addCurrentLot
 * through an event filter that skips the second release of a double-click. However the dialog
 * ends, done closes the selection once, and the destructor clears Select_mult when it still names
 * this dialog.
 */
#include "shell/TSelect_mult.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "reports/TRprint_rap.h"
#include "sheets/SheetWidgets.h"
#include "shell/Global_v.h"
#include "shell/MultipleSelection.h"
#include "shell/TDataModule1.h"

// Set by callers, not by the constructor; only the destructor resets it, and only when it still
// points at the dialog being destroyed.
TSelect_mult* Select_mult = nullptr;

namespace {

using Kind = SheetBuilder::Kind;

// Each entry gives name, kind, parent ("" for the dialog itself), pixel rectangle, then caption or
// bound field, and for grids and bound controls the dataset name resolved through the catalogue.
// BitBtn3 and BitBtn4 share one rectangle, so which of them is seen depends on the mode flags
// prepare applies.
const QVector<SheetBuilder::Control> Controls = {
    {"Label2", Kind::Label, "", {8, 10, 40, 17}, "Nom:"},
    {"Edit1", Kind::Edit, "", {52, 8, 200, 21}, ""},
    {"Label28", Kind::Label, "", {262, 10, 46, 17}, "Statut"},
    {"Recherche_statut", Kind::Edit, "", {310, 8, 78, 21}, ""},
    {"wwDBGrid1", Kind::Grid, "", {8, 36, 380, 260}, "", -1, "", "Select_inf_prod"},
    {"Label1", Kind::Label, "", {396, 14, 200, 17}, "Choix de lots"},
    // Wide enough for the lots' five columns once the rang has widened to its longest name, beside
    // a scroll bar.
    {"wwDBGrid2", Kind::Grid, "", {396, 36, 426, 260}, "", -1, "", "Select_inf_prop"},
    {"wwDBGrid3", Kind::Grid, "", {8, 304, 814, 170}, "", -1, "", "Sel_mult"},
    {"GroupBox1", Kind::GroupBox, "", {8, 480, 814, 118}, "Travaux en cours"},
    {"Label3", Kind::Label, "GroupBox1", {10, 24, 235, 17}, "Activité en cours :"},
    {"wwDBLookupCombo1", Kind::LookupCombo, "GroupBox1", {250, 22, 150, 21}, "", 0},
    {"Label4", Kind::Label, "GroupBox1", {10, 52, 235, 17}, "Superficie réalisée additionnelle :"},
    {"Superf_cours", Kind::Edit, "GroupBox1", {250, 50, 70, 21}, "", 1},
    {"SpeedButton2", Kind::Button, "GroupBox1", {324, 49, 76, 23}, "Accepter"},
    {"Label5", Kind::Label, "GroupBox1", {10, 80, 235, 17}, "Superficie cumulative réalisée :"},
    {"Superf_r", Kind::Edit, "GroupBox1", {250, 78, 70, 21}, "SUPERF_R", 2, "", "Banque_r"},
    {"Label6", Kind::Label, "GroupBox1", {415, 24, 215, 17}, "Superficie restant à facturée :"},
    {"Superf_f", Kind::Edit, "GroupBox1", {632, 22, 100, 21}, "SUPERF_F", 3, "", "Banque_r"},
    {"Label7", Kind::Label, "GroupBox1", {415, 52, 215, 17}, "Env.budgetaire :"},
    {"wwDBComboBox5", Kind::ComboBox, "GroupBox1", {632, 50, 100, 21}, "ENV_BUDGET", 4, "", "Banque_r"},
    {"SpeedButton5", Kind::Button, "GroupBox1", {632, 78, 100, 23}, "Épurer"},
    {"SpeedButton1", Kind::Button, "", {8, 612, 100, 27}, "Étiquettes"},
    {"SpeedButton4", Kind::Button, "", {114, 612, 100, 27}, "Dossiers"},
    {"BitBtn3", Kind::Button, "", {502, 612, 100, 27}, "Rattacher"},
    {"BitBtn4", Kind::Button, "", {502, 612, 100, 27}, "Transferrer"},
    {"BitBtn2", Kind::Button, "", {612, 612, 100, 27}, "Formulaires"},
    {"BitBtn1", Kind::Button, "", {722, 612, 100, 27}, "Fermer"},
};

// One grid column: the dataset field shown, its header caption, and a minimum width counted in
// average characters.
struct Column {
    const char* field;
    const char* caption;
    int width;  // characters
};

// Restricts the grid's model, which must be a DatasetModel, to the listed fields in that order,
// and makes each column the wider of its character width and its bold caption. E.g. width 5 at a
// 6-pixel average character gives 40 pixels, but a caption advancing 50 pixels widens it to 66.
void setColumns(QTableView* grid, const QVector<Column>& columns)
{
    auto* model = qobject_cast<DatasetModel*>(grid->model());
    QStringList fields;
    for (const Column& c : columns) fields << QLatin1String(c.field);
    model->setColumns(fields);
    const int charWidth = grid->fontMetrics().averageCharWidth();
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics header(bold);
    for (int i = 0; i < columns.size(); ++i) {
        const QString caption = QString::fromUtf8(columns[i].caption);
        model->setHeaderCaption(QLatin1String(columns[i].field), caption);
        grid->setColumnWidth(i, qMax(columns[i].width * charWidth + 10, header.horizontalAdvance(caption) + 16));
    }
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Reference lots on silver.
class ReferenceLotDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the cell silver when the row's REFERENCE value is exactly "O", then draws the normal
    // content over it; a model that is not a DatasetModel, or a dataset without REFERENCE, gets
    // plain painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* model = qobject_cast<const DatasetModel*>(index.model());
        Dataset* lots = model ? model->dataset() : nullptr;
        const int reference = lots ? lots->fieldIndex(QStringLiteral("REFERENCE")) : -1;
        if (reference >= 0 && lots->valueAt(index.row(), reference).toString() == QLatin1String("O"))
            painter->fillRect(option.rect, QColor(0xC0, 0xC0, 0xC0));
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

// Without a catalogue, the datasets and the connection both come from DataModule1 and the db
// argument is ignored; with one, the given db is used.
TSelect_mult::TSelect_mult(QWidget* parent, DatasetCatalogue* dm, const QSqlDatabase& db)
    : QDialog(parent), dm_(dm ? dm : DataModule1), db_(dm ? db : DataModule1->ADOConnection_kaldo())
{
    setObjectName(QStringLiteral("Select_mult"));
    setWindowTitle(QStringLiteral("Kaldo forestier - Sélection de propriétés forestières"));
    setFixedSize(830, 648);
    // Positions are in pixels, laid out for a small dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setAttribute(Qt::WA_DeleteOnClose);
    DatasetCatalogue* catalogue = dm_;
    selection_ = new MultipleSelection(*catalogue, db_, this);
    built_ = SheetBuilder::build(this, Controls,
                                 {catalogue->Banque_r, [catalogue](const QString& name) { return catalogue->dataset(name); }});
    setupGrids();
    setupWorks();

    auto* edit1 = built_.get<QLineEdit>(QStringLiteral("Edit1"));
    edit1->setToolTip(QStringLiteral("Inscrire 000 pour les cie à numéro"));
    // Forces capitals as the user types, rewriting only when something changed and putting the
    // cursor back; setText does not emit textEdited, so there is no loop, while textChanged still
    // brings the capitalised text to Edit1Change. E.g. typing "cie" shows "CIE".
    connect(edit1, &QLineEdit::textEdited, this, [edit1](const QString& text) {
        const int cursor = edit1->cursorPosition();
        if (text != text.toUpper()) edit1->setText(text.toUpper());
        edit1->setCursorPosition(cursor);
    });
    connect(edit1, &QLineEdit::textChanged, this, &TSelect_mult::Edit1Change);
    auto* search = built_.get<QLineEdit>(QStringLiteral("Recherche_statut"));
    // Moves the owners' current row to a NOM_PROD matching the typed text; nothing happens while
    // the owners dataset is closed or the field is empty, so clearing it keeps the current row.
    connect(search, &QLineEdit::textEdited, this, [catalogue](const QString& text) {
        Dataset* owners = catalogue->Select_inf_prod;
        if (owners->active() && !text.isEmpty())
            owners->locate({QStringLiteral("NOM_PROD")}, {text}, true, true);
    });

    auto button = [this](const char* name, void (TSelect_mult::*handler)()) {
        connect(built_.get<QToolButton>(QLatin1String(name)), &QToolButton::clicked, this, handler);
    };
    button("SpeedButton1", &TSelect_mult::SpeedButton1Click);
    button("SpeedButton4", &TSelect_mult::SpeedButton4Click);
    button("BitBtn3", &TSelect_mult::BitBtn3Click);
    button("BitBtn4", &TSelect_mult::BitBtn4Click);
    button("SpeedButton2", &TSelect_mult::SpeedButton2Click);
    button("SpeedButton5", &TSelect_mult::SpeedButton5Click);
    connect(built_.get<QToolButton>(QStringLiteral("BitBtn2")), &QToolButton::clicked, this, &QDialog::accept);
    connect(built_.get<QToolButton>(QStringLiteral("BitBtn1")), &QToolButton::clicked, this, &QDialog::reject);
    for (const char* name : {"SpeedButton1", "SpeedButton4", "BitBtn3", "BitBtn4", "BitBtn2", "BitBtn1"})
        built_.get<QToolButton>(QLatin1String(name))->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // Default label printing: a report printer on the dialog's own connection fills the template
    // with the rows labelRows derives from the statement.
    printLabels = [this](const QString& templateName, const QString& sql) {
        TRprint_rap printer(this);
        printer.setDatabase(db_);
        printer.InitRprint_modele(this, QString(), templateName, MultipleSelection::labelRows(sql), false, QString());
    };
}

// The global is cleared only when it still names this dialog, so a newer dialog stored there
// meanwhile keeps its pointer.
TSelect_mult::~TSelect_mult()
{
    if (Select_mult == this) Select_mult = nullptr;
}

void TSelect_mult::setupGrids()
{
    auto* owners = built_.get<QTableView>(QStringLiteral("wwDBGrid1"));
    auto* lots = built_.get<QTableView>(QStringLiteral("wwDBGrid2"));
    auto* chosen = built_.get<QTableView>(QStringLiteral("wwDBGrid3"));
    setColumns(owners, {{"NO_ACT", "No.act", 5}, {"NOM_PROD", "Nom", 50}});
    setColumns(lots, {{"NO_PROP", "No.prop.", 7}, {"UNITE_C", "Cadastre", 7}, {"RANG", "Rang", 9}, {"LOT", "Lot", 8},
                      {"TENURE", "Tenure", 6}});
    setColumns(chosen, {{"NO_ACT", "No.act", 7}, {"NOM_PROD", "Nom", 33}, {"UNITE_C", "Cadastre", 25},
                        {"RANG", "Rang", 20}, {"LOT", "Lot", 12}, {"NO_PROP", "No.prop", 8}});
    // Edits in these grids would bypass the record rules of the owner and lot sheets.
    for (QTableView* grid : {owners, lots, chosen}) {
        qobject_cast<DatasetModel*>(grid->model())->setReadOnly(true);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    lots->setItemDelegate(new ReferenceLotDelegate(lots));
    // Mouse releases on the lots grid's viewport become lot choices through eventFilter.
    lots->viewport()->installEventFilter(this);
    for (QTableView* grid : {lots, chosen}) keepColumnWhole(grid, QStringLiteral("RANG"));
}

void TSelect_mult::setupWorks()
{
    auto* works = built_.get<DbLookupCombo>(QStringLiteral("wwDBLookupCombo1"));
    works->setLookup(dm_->wwTravaux, QStringLiteral("CODE_ACT"),
                     {{QStringLiteral("TRAITEMENT"), QStringLiteral("Description"), 45},
                      {QStringLiteral("CODE_ACT"), QStringLiteral("Code act."), 4},
                      {QStringLiteral("CODE_TRAV"), QStringLiteral("Code trav."), 6}});
    // The activated index is not passed on: the handler reads the chosen row's CODE_INT from the
    // combo itself.
    connect(works, QOverload<int>::of(&QComboBox::activated), this, &TSelect_mult::wwDBLookupCombo1CloseUp);
    // An envelope outside the pick list (the agency's "AI-01") still shows.
    built_.get<QComboBox>(QStringLiteral("wwDBComboBox5"))->setEditable(true);
    // The typed additional area is capped at seven characters; the cumulative and remaining areas
    // are only shown, never typed.
    built_.get<QLineEdit>(QStringLiteral("Superf_cours"))->setMaxLength(7);
    built_.get<QLineEdit>(QStringLiteral("Superf_r"))->setEnabled(false);
    built_.get<QLineEdit>(QStringLiteral("Superf_f"))->setEnabled(false);
}

// Sender is not used. exec blocks until the dialog closes and, because WA_DeleteOnClose is set,
// deletes the dialog on return, so nothing of it may be touched afterwards.
void TSelect_mult::InitSel_multiple(QObject*, const QString& Option)
{
    prepare(Option);
    exec();
}

void TSelect_mult::prepare(const QString& Option)
{
    const MultipleSelection::Controls shown = MultipleSelection::controlsOf(Option);
    auto show = [this](const char* name, bool on) { built_.widget(QLatin1String(name))->setHidden(!on); };
    show("SpeedButton1", shown.labels);
    show("SpeedButton4", shown.folders);
    show("wwDBGrid2", shown.lotGrids);
    show("wwDBGrid3", shown.lotGrids);
    show("Label1", shown.lotGrids);
    show("BitBtn2", shown.forms);
    show("BitBtn3", shown.attach);
    show("BitBtn4", shown.transfer);
    show("GroupBox1", shown.worksInProgress);
    // A failing open is reported but preparation goes on, so the dialog still shows with whatever
    // the selection holds.
    try {
        selection_->open(Option);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    auto* envelopes = built_.get<QComboBox>(QStringLiteral("wwDBComboBox5"));
    envelopes->clear();
    envelopes->addItems(selection_->envelopes());
    if (FieldLink* link = FieldLink::linkOf(envelopes)) link->refresh();  // the work's own envelope, or none
    // No activity is selected when the dialog opens; setCurrentIndex does not emit activated, so
    // no work is chosen by it.
    built_.get<DbLookupCombo>(QStringLiteral("wwDBLookupCombo1"))->setCurrentIndex(-1);
}

void TSelect_mult::Edit1Change()
{
    try {
        selection_->filterOwners(built_.get<QLineEdit>(QStringLiteral("Edit1"))->text());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

// Adds the lots grid's current lot to the chosen properties; eventFilter calls it on each mouse
// release that does not end a double-click.
void TSelect_mult::wwDBGrid2MouseUp()
{
    try {
        selection_->addCurrentLot();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TSelect_mult::SpeedButton1Click() { printLabelsOf(QStringLiteral("Etiquet_1.rtm"), MultipleSelection::labelsStatement()); }

void TSelect_mult::SpeedButton4Click() { printLabelsOf(QStringLiteral("Etiquet_2.rtm"), MultipleSelection::foldersStatement()); }

void TSelect_mult::printLabelsOf(const QString& templateName, const QString& statement)
{
    // A blank page is never printed: the user is told there is nothing to print.
    const QString nothing = MultipleSelection::nothingToPrint(db_, statement);
    if (!nothing.isEmpty()) {
        Messages::show(nothing);
        return;
    }
    if (printLabels) printLabels(templateName, statement);
}

// attach runs first; accept then ends the dialog through done, which closes the selection.
void TSelect_mult::BitBtn3Click()
{
    selection_->attach();
    accept();
}

void TSelect_mult::BitBtn4Click()
{
    selection_->transfer();
    accept();
}

// The work is identified by the CODE_INT of the combo's current row, not by the CODE_ACT the
// lookup is keyed on.
void TSelect_mult::wwDBLookupCombo1CloseUp()
{
    auto* works = built_.get<DbLookupCombo>(QStringLiteral("wwDBLookupCombo1"));
    try {
        selection_->chooseWork(works->currentValue(QStringLiteral("CODE_INT")).toString());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

// The typed area is cleared only when accept returns true; a refusal or an error leaves it for
// correction.
void TSelect_mult::SpeedButton2Click()
{
    auto* area = built_.get<QLineEdit>(QStringLiteral("Superf_cours"));
    try {
        if (selection_->accept(area->text())) area->clear();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TSelect_mult::SpeedButton5Click()
{
    try {
        selection_->purge();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

// closed_ makes the selection close only once even if done runs again, for instance an accept
// followed by a reject.
void TSelect_mult::done(int result)
{
    if (!closed_) {
        closed_ = true;
        selection_->close();
    }
    QDialog::done(result);
}

// A double-click arrives as press, release (lot added), double-click (flag set), release (skipped,
// flag reset). Every event is still passed on to QDialog's filter.
bool TSelect_mult::eventFilter(QObject* watched, QEvent* event)
{
    auto* lots = built_.get<QTableView>(QStringLiteral("wwDBGrid2"));
    if (lots && watched == lots->viewport()) {
        // A double-click is one choice: its first click added the lot, its second release would
        // only find it there already.
        if (event->type() == QEvent::MouseButtonDblClick) {
            doubleClick_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (!doubleClick_) wwDBGrid2MouseUp();
            doubleClick_ = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}
