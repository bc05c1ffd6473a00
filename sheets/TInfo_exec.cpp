/*
 * Runs the execution report sheet. The widget is built from InfoExecLayout on its first show or
 * first InitInfo_exec and bound to Inf_rap. The record work (refreshing children, preparing edits,
 * rates, duplication, type reports) goes to an ExecutionReport created during that build. The
 * works grid (Banque_f) and the plants grid (Demande_exec) get per-column editors whose commit
 * functions write the row and tell the report what changed. guarded catches dataset errors and
 * shows them, so a failing step leaves the sheet usable. An event filter posts pending details
 * when the plantation parts are entered, edits and saves the report text around focus, and flashes
 * a works line on the map on click.
 */
#include "sheets/SheetBuilder.h"
#include "sheets/TInfo_exec.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "documents/SheetPrints.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetValue.h"
#include "platform/FieldLink.h"
#include "platform/NameOrder.h"
#include "platform/Messages.h"
#include "sheets/DbGrid.h"
#include "sheets/ExecutionReport.h"
#include "sheets/Form_tools_g.h"
#include "sheets/InfoExecLayout.h"
#include "sheets/ListedValues.h"
#include "sheets/LayoutFile.h"
#include "sheets/OwnerLots.h"
#include "sheets/RecordParts.h"
#include "sheets/ReportGridEditors.h"
#include "sheets/SheetWrites.h"
#include "sheets/TValid_fonct.h"
#include "shell/FieldSearch.h"
#include "shell/PickLists.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

// The sheet instance pointer, null until it is set.
TInfo_exec* Info_exec = nullptr;

namespace {

// Shown when printJob or fieldFormImport is not set.
const QString kNotYet = QStringLiteral("Cette fonction n'est pas encore disponible.");

// Lays out a grid from (column, caption, width) triples, in that order. The width number and the
// caption both go to gridColumnWidth. Views not backed by a DatasetModel are left as they are.
void setGrid(QTableView* view, const QVector<std::tuple<const char*, const char*, int>>& columns)
{
    auto* model = view ? qobject_cast<DatasetModel*>(view->model()) : nullptr;
    if (!model) return;
    QStringList fields;
    for (const auto& c : columns) fields << QLatin1String(std::get<0>(c));
    model->setColumns(fields);
    for (int i = 0; i < columns.size(); ++i) {
        model->setHeaderCaption(fields[i], QString::fromUtf8(std::get<1>(columns[i])));
        view->setColumnWidth(i,
                             gridColumnWidth(view, std::get<2>(columns[i]), QString::fromUtf8(std::get<1>(columns[i]))));
    }
    view->verticalHeader()->hide();
}

// The title of the grid column whose cell editor is editor: what a refusal of its text names.
QString titleOf(const QWidget* editor)
{
    // Climbs from the editor through its parents to the first item view. Gives an empty text when
    // there is no such view or it has no model.
    for (const QWidget* w = editor; w; w = w->parentWidget())
        if (const auto* grid = qobject_cast<const QAbstractItemView*>(w))
            return grid->model() ? grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal).toString() : QString();
    return {};
}

// A fixed pick list as an in-cell editor.
QWidget* pickList(QWidget* parent, const QStringList& items)
{
    // The combo is not editable, so its committed text is one of items.
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

// Writes a value into the current row, put into edit first as a data-aware control does.
bool write(Dataset* ds, const char* field, const QVariant& value)
{
    // The row enters edit only if it is not in edit already, and it stays in edit: the post comes
    // later with the rest of the row. Returns false, writing nothing, when there is no active
    // dataset or the edit is refused.
    if (!ds || !ds->active()) return false;
    if (!ds->isEditing() && !ds->edit()) return false;
    ds->field(QLatin1String(field)).setValue(value);
    return true;
}

// A grid column holding a key of a table's rows (a species, an activity): its list shows the rows,
// and what is typed is taken when it names one, by its key or its text in any letters; any other
// text is refused in French, the cell keeping its value.
ReportGridEditors::Column rowOfList(Dataset* rows, const char* field, Dataset* table, const char* key, const char* text,
                                    const char* name, const QVector<DbLookupCombo::Column>& columns)
{
    // Returns the editor factory and the commit that ReportGridEditors uses for one column.
    return {[table, key, name, columns](QWidget* parent) {
                auto* combo = new DbLookupCombo(parent);
                combo->setObjectName(QLatin1String(name));
                combo->setLookup(table, QLatin1String(key), columns);
                combo->setFilterWhileOpen(true);
                combo->setEditable(true);
                // Return keeps the typed text for the check, never adds it to the list.
                combo->setInsertPolicy(QComboBox::NoInsert);
                return combo;
            },
            [rows, field, table, key, text](QWidget* editor) {
                const QString typed = static_cast<QComboBox*>(editor)->currentText();
                const QString current = DatasetValue::text(rows->value(QLatin1String(field)));
                // Comparing with the stored text first means leaving an unchanged cell writes
                // nothing and does not put the row into edit.
                if (typed == current) return;
                // A blank or spaces-only entry clears the column to null.
                if (typed.trimmed().isEmpty()) {
                    write(rows, field, QVariant());
                    return;
                }
                // keyOf matches the typed text against the key and the text column. A null result
                // means no row matched; the refusal then names the column's title.
                const QString code = ListedValues::keyOf(table, QLatin1String(key), {QLatin1String(text)}, typed);
                if (code.isNull())
                    PickListDelegate::refuseNotInList(typed, titleOf(editor));
                else
                    write(rows, field, code);
            }};
}

// What a list cell of a dictionary stores for the text its editor holds: an item of the list (its
// code when codes), an empty text, or the row's value left as it was; nothing, after saying why,
// for a text naming no item.
std::optional<QString> listed(Dataset* rows, const char* field, const char* dictionary, bool codes, QWidget* editor)
{
    // Inactive rows give nothing, without a message. With codes, the dictionary name goes to
    // listedValue, so the item's code is returned instead of its description.
    if (!rows || !rows->active()) return std::nullopt;
    const QString name = QLatin1String(dictionary);
    const QString current = DatasetValue::text(rows->value(QLatin1String(field)));
    const QStringList items = PickLists::descriptions(rows->database(), name);
    const QString typed = static_cast<QComboBox*>(editor)->currentText();
    QString problem;
    const std::optional<QString> value = PickListDelegate::listedValue(items, typed, current, codes ? name : QString(), &problem);
    if (!value) PickListDelegate::refuseNotInList(typed, titleOf(editor));
    return value;
}

} // namespace

// Only the name, the title and Escape-to-cancel are set here. The controls come in build(), on
// first show or InitInfo_exec.
TInfo_exec::TInfo_exec(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_exec"));
    setWindowTitle(QStringLiteral("Rapport d'exécution"));
    DbNavigator::cancelOnEscape(this);
}

TInfo_exec::~TInfo_exec() = default;

// Runs once. Without the data module it does nothing and stays unbuilt, so a later call tries
// again. The code below finds controls by name in built_, so buildSheet must come first, and the
// names passed to control() here must exist in the layout.
void TInfo_exec::build()
{
    if (built__ || !DataModule1) return;
    built__ = true;
    DatasetCatalogue* dm = DataModule1;
    built_ = SheetBuilder::buildSheet(this, InfoExecLayout::controls(), dm, dm->Inf_rap);
    resize(644, 710);
    report_ = std::make_unique<ExecutionReport>(*dm);

    // The report's key fields show as frameless read-only text.
    for (const char* name : {"DBText1", "DBText2"})
        if (auto* key = built_.get<QLineEdit>(QLatin1String(name))) {
            key->setReadOnly(true);
            key->setFrame(false);
        }
    for (const char* name : {"GroupBox6", "wwDBComboBox_visible", "wwDBComboBox_name_c", "Button2", "Button3"})
        control(QLatin1String(name))->hide();
    control("CheckBox1")->setToolTip(QStringLiteral("Remplace l'image si présente"));
    control("CheckBox2")->setToolTip(QStringLiteral("Utilise l'image de l aprescription"));
    control("SpeedButton3")->setToolTip(QStringLiteral("Imprimer le rapport d'exécution"));
    control("SpeedButton4")->setToolTip(QStringLiteral("Dupliquer le rapport d'exécution"));
    control("SpeedButton1")->setToolTip(QStringLiteral("Importer un formulaire de terrain"));
    // Fixed lists are filled after the build, and the link is then refreshed once the items exist.
    for (const auto& list : InfoExecLayout::pickLists())
        if (auto* combo = built_.get<QComboBox>(QLatin1String(list.editor))) {
            combo->addItems(list.items);
            if (FieldLink* link = FieldLink::linkOf(combo)) link->refresh();
        }
    for (const auto& own : InfoExecLayout::ownDictionaries())
        if (auto* combo = built_.get<DbDictionaryCombo>(QLatin1String(own.editor)))
            combo->setDictionary(dm->wwList_choix_dict, QLatin1String(own.dictionary));
    // These check boxes store "O" when checked and "N" when not.
    for (const QString& name : InfoExecLayout::textCheckBoxes())
        if (FieldLink* link = FieldLink::linkOf(control(name))) link->setCheckValues(QStringLiteral("O"), QStringLiteral("N"));
    // Two choices; refreshed once the items are in, as with the pick lists.
    if (auto* paid = built_.get<DbRadioGroup>("E_80")) {
        paid->setItems({QStringLiteral("Conseiller"), QStringLiteral("Producteur")});
        if (FieldLink* link = FieldLink::linkOf(paid)) link->refresh();
    }
    if (auto* keywords = built_.get<DbLookupCombo>("wwDBLookupCombo3"))
        keywords->setLookup(dm->wwChoix_memo, QStringLiteral("MOT_CLE"), {{"MOT_CLE", "Mot clé", 20}});
    // The figures of the pages: keys no number holds are dropped; what is typed is read by the
    // rule of its column, as in every box of the report (SchemaFigures).
    for (const QString& name : ExecutionReport::filteredEditors())
        if (QWidget* editor = control(name))
            KeyFilter::install(editor, [](const QString& key) { return ExecutionReport::Is_numeric_key(key); });
    // A false return from beforeAction keeps the button from acting, as the "+" below relies on. A
    // refusal in DBNavigator1BeforeAction therefore stops the edit or insert.
    if (auto* nav = built_.get<DbNavigator>("DBNavigator1")) {
        nav->setVisibleButtons({DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                DbNavigator::Cancel});
        nav->beforeAction = [this](DbNavigator::Button b) { return DBNavigator1BeforeAction(b); };
        TF_recherche::follow(nav);
        RecordParts::readAgainWhenSaved({nav});
        nav->setRecordNavigator();
    }
    setUpGrids();
    // The works grid's "+" starts a line as Insert in the grid does, a new report's empty grid
    // having no last line to go down from.
    if (auto* add = built_.get<DbNavigator>("DBNavigator2")) {
        add->setVisibleButtons({DbNavigator::Insert});
        // Only Insert is handled. Returning false keeps the navigator's own insert from also
        // running after appendRow.
        add->beforeAction = [this](DbNavigator::Button b) {
            if (b != DbNavigator::Insert) return true;
            if (auto* works = built_.get<DbGrid>("wwDBGrid1")) {
                works->setFocus(Qt::OtherFocusReason);
                works->appendRow();
            }
            return false;
        };
    }
    // The report's rows are typed in within its edit only; its key only shows.
    SheetWrites::guard(this, {{dm->Inf_rap, {dm->Banque_f, dm->Demande_exec, dm->Rap_memo}, {},
                               {QStringLiteral("NO_PRESC"), QStringLiteral("NO_RAP")}}});
    // Long captions of the report pages take two lines.
    for (const char* page : {"Page1", "Page2", "Page3", "Page4", "Page5", "Page6"})
        for (QLabel* label : control(QLatin1String(page))->findChildren<QLabel*>()) label->setWordWrap(true);
    // The seven tabs within the notebook's design width.
    if (auto* tabs = built_.get<QTabWidget>("TabbedNotebook1"))
        tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    // Connects a tool button's click to a slot. A name absent from the layout, or a control that
    // is not a QToolButton, is skipped.
    auto click = [this](const char* name, void (TInfo_exec::*slot)()) {
        if (auto* b = built_.get<QToolButton>(QLatin1String(name))) connect(b, &QToolButton::clicked, this, slot);
    };
    click("SpeedButton3", &TInfo_exec::SpeedButton3Click);
    click("SpeedButton1", &TInfo_exec::SpeedButton1Click);
    click("SpeedButton4", &TInfo_exec::SpeedButton4Click);
    click("Button1", &TInfo_exec::Button1Click);
    click("Button4", &TInfo_exec::Button4Click);
    click("Button5", &TInfo_exec::Button5Click);
    click("SpeedButton2", &TInfo_exec::SpeedButton2Click);
    // A keyword goes into the text within the report's edit; the duplicate commits at once: never
    // within it (it would save what is typed without the ✔).
    RecordParts::follow({dm->Inf_rap}, {control("SpeedButton2")});
    RecordParts::unavailableDuring({dm->Inf_rap}, {control("SpeedButton4")});
    // Entering the plantation or the pages saves the pending works line and plant row; entering
    // the total of plants adds them up; the text row is edited and saved with its memos.
    for (const char* name : {"GroupBox2", "wwDBGrid2", "TabbedNotebook1", "E_1", "DBMemo1", "DBMemo2"})
        if (QWidget* w = control(QLatin1String(name))) w->installEventFilter(this);
    // An item view receives mouse events on its viewport, so the works grid's clicks are watched
    // there.
    if (auto* grid = built_.get<QTableView>("wwDBGrid1")) grid->viewport()->installEventFilter(this);

    // Moving to, changing or editing the report all lead to the same refreshIfReportChanged call.
    // guarded keeps a dataset error from escaping a signal.
    connect(dm->Inf_rap, &Dataset::currentChanged, this, [this] { guarded([this] { report_->refreshIfReportChanged(); }); });
    connect(dm->Inf_rap, &Dataset::rowChanged, this, [this] { guarded([this] { report_->refreshIfReportChanged(); }); });
    connect(dm->Inf_rap, &Dataset::dataChanged, this, [this] { guarded([this] { report_->refreshIfReportChanged(); }); });
    // A new report saved under another number: its rows read again under it.
    connect(dm->Inf_rap, &Dataset::stateChanged, this, [this](Dataset::State state) {
        // Only the return to Browse triggers it, that is after a post or a cancel.
        if (state == Dataset::State::Browse) guarded([this] { report_->refreshIfReportChanged(); });
    });
    setUpPopup();
    Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::report());
    // The lookup datasets are opened here if closed. An error stops the remaining openings and is
    // shown.
    guarded([dm] {
        for (Dataset* ds : {dm->wwList_choix_dict, dm->wwTravaux, dm->wwStock, dm->wwEssence})
            if (ds && !ds->active()) ds->open();
    });
    // First refresh, so the child rows match the report that is current when the sheet is built.
    guarded([this] { report_->refreshIfReportChanged(); });
}

// The works grid's codes, envelopes and invoice numbers read whole, in their cells as in the
// lists that edit them (beside the arrow).
void TInfo_exec::fitListColumns(QTableView* works)
{
    // A view without a DatasetModel is skipped.
    auto* model = works ? qobject_cast<DatasetModel*>(works->model()) : nullptr;
    if (!model) return;
    DatasetCatalogue* dm = DataModule1;
    // An error while reading the works or envelope lists is shown, and the invoice and letter
    // columns below are still fitted.
    try {
        if (!dm->wwTravaux->active()) dm->wwTravaux->open();
        fitListColumn(works, model->columnOf(QStringLiteral("CODE_ACT")), dm->wwTravaux, QStringLiteral("CODE_ACT"));
        fitListColumn(works, model->columnOf(QStringLiteral("CODE_TRAV")), dm->wwTravaux, QStringLiteral("CODE_TRAV"));
        fitListColumn(works, model->columnOf(QStringLiteral("ENV_BUDGET")),
                      PickLists::descriptions(dm->Banque_f->database(), QStringLiteral("ENV_BUDG")));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // wwFacture is not opened here. InitInfo_exec reopens it and calls this again, so the invoice
    // column is refitted to the numbers read then.
    fitListColumn(works, model->columnOf(QStringLiteral("NO_FACT")), dm->wwFacture, QStringLiteral("NUMERO"));
    // These four columns hold single letters and are sized to single-letter items.
    for (const char* field : {"TEX_TEG", "CHEQUE_C", "TEX_BEN_E", "TEX_BEN_T"})
        fitListColumn(works, model->columnOf(QLatin1String(field)), {QStringLiteral("G"), QStringLiteral("D"), QStringLiteral("S")});
}

void TInfo_exec::setUpGrids()
{
    DatasetCatalogue* dm = DataModule1;
    auto* works = built_.get<QTableView>("wwDBGrid1");
    // Works grid columns in display order; each number is the width hint given to gridColumnWidth.
    setGrid(works, {{"CODE_ACT", "Act.", 6}, {"ENV_BUDGET", "Env.Bud", 9}, {"CODE_TRAV", "Code Trav.", 8},
                    {"SUPERFICIE", "Unité", 6}, {"TEX_TEG", "Teg", 4}, {"TAUX_EXEC", "Exec.", 4}, {"TAUX_TECH", "Tech.", 5},
                    {"TEX_RED_E", "Réd. E $", 7}, {"TEX_RED_T", "Réd. T $", 7}, {"CLASSE_T", "Cl.T", 3}, {"CHEQUE_C", "Ch.", 2},
                    {"NO_FACT", "Facture", 9}, {"TEX_BEN_E", "B(E)", 4}, {"TEX_BEN_T", "B(T)", 4}, {"ID_ARC", "Clé GIS", 15}});
    // Holds the editor and commit of each works column set below, for the lines of Banque_f.
    auto* lines = new ReportGridEditors(dm->Banque_f, works);
    // ID_ARC is shown red while it is empty.
    lines->setRedWhenEmpty(QStringLiteral("ID_ARC"));
    ExecutionReport* r = report_.get();
    lines->setColumn(QStringLiteral("CODE_ACT"),
                     {[dm](QWidget* parent) {
                          auto* combo = new DbLookupCombo(parent);
                          combo->setObjectName(QStringLiteral("ww_sel_trav_p"));
                          combo->setLookup(dm->Liste_trav, QStringLiteral("Code_act"),
                                           {{"Code_act", "Act.", 4}, {"Code_trav", "Code Trav.", 8}, {"No_ligne", "Ligne", 3},
                                            {"Env_budget", "Env.Bud", 9}});
                          return combo;
                      },
                      [dm, r](QWidget* editor) {
                          auto* combo = static_cast<QComboBox*>(editor);
                          // With nothing chosen the line stays as it was. The list index is used
                          // as Liste_trav's record number, and takePrescribedWork copies from that
                          // row.
                          if (combo->currentIndex() < 0) return;
                          dm->Liste_trav->setRecNo(combo->currentIndex());
                          r->takePrescribedWork(*dm->Liste_trav);
                      }});
    lines->setColumn(QStringLiteral("CODE_TRAV"),
                     {[dm](QWidget* parent) {
                          auto* combo = new DbLookupCombo(parent);
                          combo->setObjectName(QStringLiteral("wwDBLookupCombo2"));
                          combo->setLookup(dm->wwTravaux, QStringLiteral("CODE_TRAV"),
                                           {{"CODE_ACT", "Code activité", 4}, {"CODE_TRAV", "Code de travail", 6},
                                            {"TRAITEMENT", "Description", 45}});
                          // wwTravaux stays filtered while this editor exists; the commit always
                          // lifts the filter, whether or not something was chosen.
                          dm->wwTravaux->setFiltered(true);
                          return combo;
                      },
                      [dm, r](QWidget* editor) {
                          auto* combo = static_cast<QComboBox*>(editor);
                          if (combo->currentIndex() >= 0) {
                              // The index counts filtered rows, so the record is taken before the
                              // filter is lifted.
                              dm->wwTravaux->setRecNo(combo->currentIndex());
                              r->replaceWork(*dm->wwTravaux);
                          }
                          dm->wwTravaux->setFiltered(false);
                      }});
    lines->setColumn(QStringLiteral("ENV_BUDGET"),
                     {[dm](QWidget* parent) {
                          auto* combo = new DbDictionaryCombo(parent);
                          combo->setObjectName(QStringLiteral("wwDBLookupCombo7"));
                          combo->setDictionary(dm->wwList_choix_dict, QStringLiteral("ENV_BUDG"));
                          return combo;
                      },
                      [dm, r](QWidget* editor) {
                          // Only a listed envelope is written, as its code. envelopeChosen then
                          // receives the line's TEX_TEG.
                          const std::optional<QString> envelope = listed(dm->Banque_f, "ENV_BUDGET", "ENV_BUDG", true, editor);
                          if (!envelope || !write(dm->Banque_f, "ENV_BUDGET", *envelope)) return;
                          r->envelopeChosen(dm->Banque_f->field(QStringLiteral("TEX_TEG")).asString());
                      }});
    // Letter columns: the chosen letter is written, then rateTypeChosen gets TEX_TEG as it stands
    // after the write. That is the new letter when TEX_TEG itself changed, and the line's current
    // one for CHEQUE_C.
    const auto rateList = [dm, r](const char* field, const char* name, const QStringList& items) {
        return ReportGridEditors::Column{[name, items](QWidget* parent) {
                                             QWidget* combo = pickList(parent, items);
                                             combo->setObjectName(QLatin1String(name));
                                             return combo;
                                         },
                                         [dm, r, field](QWidget* editor) {
                                             if (!write(dm->Banque_f, field, static_cast<QComboBox*>(editor)->currentText()))
                                                 return;
                                             r->rateTypeChosen(dm->Banque_f->field(QStringLiteral("TEX_TEG")).asString());
                                         }};
    };
    lines->setColumn(QStringLiteral("TEX_TEG"), rateList("TEX_TEG", "wwDBComboBox6", {"T", "E", "G"}));
    lines->setColumn(QStringLiteral("CHEQUE_C"), rateList("CHEQUE_C", "wwDBComboBox7", {"A", "P", "D"}));
    // The two B columns only store the chosen letter; no report call follows.
    for (const auto& ben : {std::make_pair("TEX_BEN_E", "wwDBComboBox4"), std::make_pair("TEX_BEN_T", "wwDBComboBox5")}) {
        const char* field = ben.first;
        lines->setColumn(QLatin1String(field), {[name = ben.second](QWidget* parent) {
                                                    QWidget* combo = pickList(parent, {"A", "P", "S"});
                                                    combo->setObjectName(QLatin1String(name));
                                                    return combo;
                                                },
                                                [dm, field](QWidget* editor) {
                                                    write(dm->Banque_f, field, static_cast<QComboBox*>(editor)->currentText());
                                                }});
    }
    lines->setColumn(QStringLiteral("NO_FACT"),
                     {[dm, r](QWidget* parent) {
                          // The invoice list opens only when invoiceListMayOpen allows it in the
                          // current administrator mode. The commit checks again, and takes nothing
                          // when refused.
                          auto* combo = new GuardedLookupCombo(parent);
                          combo->setObjectName(QStringLiteral("wwDBLookupCombo4"));
                          combo->setLookup(dm->wwFacture, QStringLiteral("NUMERO"), {{"NUMERO", "Numéro", 10}, {"DATE", "Date", 10}});
                          combo->mayOpen = [r] { return r->invoiceListMayOpen(Global_v::Mode_administrateur); };
                          return combo;
                      },
                      [r](QWidget* editor) {
                          auto* combo = static_cast<DbLookupCombo*>(editor);
                          if (combo->currentIndex() >= 0 && r->invoiceListMayOpen(Global_v::Mode_administrateur))
                              r->invoiceChosen(combo->currentKey());
                      }});
    if (works) works->setItemDelegate(lines);
    if (auto* grid = qobject_cast<DbGrid*>(works)) grid->setRowEntry(true);
    // Fitted with the lists open at this point; InitInfo_exec refits after reading the invoices.
    fitListColumns(works);

    auto* plantsView = built_.get<QTableView>("wwDBGrid2");
    setGrid(plantsView, {{"CODE_STOCK", "Stock", 4}, {"ESSENCE", "Essence", 6}, {"QUANTITE_E", "Quantité", 7},
                         {"DENSITE", "Densité", 7}, {"ESPACEMENT", "Espacement", 10}, {"METHODE", "Méthode", 7},
                         {"CODE_ACT", "Code act.", 7}, {"TYPE_PLANT", "Type", 4}, {"PROVENANCE", "Provenance", 10},
                         {"PEPINIERE", "Pépinière", 12}, {"AGE", "Age", 6}, {"CC", "cc", 3}});
    // The plants grid gets its own delegate, on Demande_exec.
    auto* plants = new ReportGridEditors(dm->Demande_exec, plantsView);
    if (auto* grid = qobject_cast<DbGrid*>(plantsView)) grid->setRowEntry(true);
    plants->setColumn(QStringLiteral("CODE_STOCK"),
                      {[dm](QWidget* parent) {
                           auto* combo = new DbLookupCombo(parent);
                           combo->setObjectName(QStringLiteral("wwSel_stock"));
                           combo->setLookup(dm->wwStock, QStringLiteral("NO_STOCK"),
                                            {{"NO_STOCK", "NO_STOCK", 2}, {"ESSENCE", "ESSENCE", 5}, {"TYPE", "TYPE", 2},
                                             {"CC", "CC", 3}, {"PROV", "PROV", 16}, {"PEPIN", "PEPIN", 2}, {"AGE", "AGE", 7},
                                             {"HAUTEUR", "HAUTEUR", 5}, {"DIAMETRE", "DIAMETRE", 3}, {"QTE", "QTE", 10}});
                           return combo;
                       },
                       [dm, r](QWidget* editor) {
                           auto* combo = static_cast<QComboBox*>(editor);
                           // The stock number is written first. Only when that succeeds is wwStock
                           // moved to the chosen row (the index used as record number) and its
                           // data copied into the plant row.
                           if (combo->currentIndex() < 0 || !write(dm->Demande_exec, "CODE_STOCK", combo->currentText())) return;
                           dm->wwStock->setRecNo(combo->currentIndex());
                           r->copyStock(*dm->wwStock);
                       }});
    for (const char* field : {"ESPACEMENT", "METHODE"})
        plants->setColumn(QLatin1String(field), {[dm, field](QWidget* parent) {
                                                     auto* combo = new DbDictionaryCombo(parent);
                                                     combo->setDictionary(dm->wwList_choix_dict, QLatin1String(field));
                                                     return combo;
                                                 },
                                                 [dm, field](QWidget* editor) {
                                                     // The spacing is kept whole, the method as its code.
                                                     const bool codes = QLatin1String(field) == QLatin1String("METHODE");
                                                     const std::optional<QString> value =
                                                         listed(dm->Demande_exec, field, field, codes, editor);
                                                     if (value) write(dm->Demande_exec, field, *value);
                                                 }});
    // The quantity and density are whole figures of their columns, read as every cell reads them.
    // The species and the activity (which goes to the provincial file): a code of their table,
    // typed (its code or text in any letters) or chosen; the type of plant an item of its list.
    plants->setColumn(QStringLiteral("ESSENCE"), rowOfList(dm->Demande_exec, "ESSENCE", dm->wwEssence, "CODE_ESS", "NOM_ESS",
                                                           "wwSel_essence", {{"CODE_ESS", "Code", 3}, {"NOM_ESS", "Nom", 25}}));
    plants->setColumn(QStringLiteral("CODE_ACT"),
                      rowOfList(dm->Demande_exec, "CODE_ACT", dm->wwTravaux, "CODE_ACT", "TRAITEMENT", "wwSel_activite",
                                {{"CODE_ACT", "Code act.", 4}, {"TRAITEMENT", "Description", 30}}));
    if (plantsView) {
        plantsView->setItemDelegate(plants);
        // A column delegate takes the place of the view's delegate for that column. TYPE_PLANT
        // stores codes of its choices.
        if (auto* model = qobject_cast<DatasetModel*>(plantsView->model()))
            plantsView->setItemDelegateForColumn(
                model->columnOf(QStringLiteral("TYPE_PLANT")),
                PickListDelegate::codesOf(QStringLiteral("TYPE_PLANT"),
                                          PickLists::choices(dm->Demande_exec->database(), QStringLiteral("TYPE_PLANT")), plantsView));
    }
}

void TInfo_exec::setUpPopup()
{
    // Added to the sheet widget as actions: the variable-scale print, then a separator.
    auto* scale = new QAction(QStringLiteral("Impression à échèlle variable"), this);
    connect(scale, &QAction::triggered, this, &TInfo_exec::ImpressionEchelleVariableClick);
    addAction(scale);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
}

bool TInfo_exec::guarded(const std::function<void()>& work)
{
    // True only when work ran to the end. A DatasetError shows its text; SilentAbort ends the work
    // with no message; any other exception reaches the caller.
    try {
        work();
        return true;
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    } catch (const SilentAbort&) {
    }
    return false;
}

void TInfo_exec::showEvent(QShowEvent* event)
{
    // The first show builds the sheet; later shows find it built.
    build();
    SheetBuilder::showBuiltChildren(this);
    QWidget::showEvent(event);
    // Set after the base show event on every show, so a change of administrator mode shows at the
    // next opening.
    if (QWidget* save = control("Button5")) save->setVisible(Global_v::Mode_administrateur);
    // The agency's layout pattern is applied at every show.
    Apply_pattern_agence(this, Global_v::No_agence_courant);
}

void TInfo_exec::closeEvent(QCloseEvent* event)
{
    // Only a built sheet has anything to undo. A pending report edit is cancelled, dropping what
    // was typed, and the four detail datasets are closed; Inf_rap itself stays open.
    if (DataModule1 && built__) {
        if (DataModule1->Inf_rap->isEditing()) DataModule1->Inf_rap->cancel();
        for (Dataset* ds : {DataModule1->Demande_exec, DataModule1->Banque_f, DataModule1->wwFacture, DataModule1->Liste_trav})
            ds->close();
    }
    QWidget::closeEvent(event);
}

bool TInfo_exec::eventFilter(QObject* watched, QEvent* event)
{
    // Focus-in and mouse-enter are handled together. The test on E_1 in the last branch lets
    // mouse-enter on the three plantation parts through as well, so hovering over them also posts
    // pending details.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        const QString name = watched->objectName();
        if (event->type() == QEvent::FocusIn && name == QLatin1String("E_1")) E_1Enter();
        else if (event->type() == QEvent::FocusIn && (name == QLatin1String("DBMemo1") || name == QLatin1String("DBMemo2")))
            guarded([] {
                // Only within the report's edit: a text shown without it is only read.
                Dataset* memo = DataModule1->Rap_memo;
                // The text row also has to exist and not already be in edit.
                if (DataModule1->Inf_rap->isEditing() && memo->active() && !memo->isEmpty() && !memo->isEditing())
                    memo->edit();
            });
        else if (event->type() == QEvent::FocusIn || name != QLatin1String("E_1"))
            if (name == QLatin1String("GroupBox2") || name == QLatin1String("wwDBGrid2") ||
                name == QLatin1String("TabbedNotebook1"))
                PostDetails();
    } else if (event->type() == QEvent::FocusOut) {
        const QString name = watched->objectName();
        if (name == QLatin1String("DBMemo1") || name == QLatin1String("DBMemo2"))
            guarded([] {
                // A new report's text waits for its Save, which gives it the report's number then.
                Dataset* memo = DataModule1->Rap_memo;
                // While the report is new (Insert), the text stays in edit. Otherwise leaving a
                // memo saves its text at once.
                if (memo->isEditing() && DataModule1->Inf_rap->state() != Dataset::State::Insert) memo->post();
            });
    } else if (event->type() == QEvent::MouseButtonRelease && control("wwDBGrid1") &&
               watched == static_cast<QTableView*>(control("wwDBGrid1"))->viewport()) {
        // A click on a works line flashes its map feature.
        wwDBGrid1MouseUp();
    }
    // Events always go on to their target.
    return QWidget::eventFilter(watched, event);
}

// ---- interfaces ----

void TInfo_exec::InitInfo_exec(QObject*, const QString& Id_presc)
{
    if (Id_presc == QLatin1String("-") || !DataModule1) return;  // type-report mode is not offered
    // Building first makes the works grid exist for the refit below. Each call reopens the keyword
    // list and the invoices; an error is shown and the refit still runs.
    build();
    guarded([] {
        Dataset* keywords = DataModule1->wwChoix_memo;
        keywords->close();
        // The keyword list keeps the columns that SpeedButton2Click reads (Descrip and Anglais)
        // and is sorted by keyword with the shared collation.
        keywords->setSql(
            QStringLiteral("SELECT Descrip, MOT_CLE, Anglais FROM Choix_m_r ORDER BY MOT_CLE " NAME_ORDER_COLLATE));
        keywords->open();
        DataModule1->wwFacture->close();
        DataModule1->wwFacture->open();
    });
    fitListColumns(built_.get<QTableView>("wwDBGrid1"));  // the invoices are read now
}

bool TInfo_exec::DBNavigator1Click(NavigatorButton Button)
{
    // Lets other code drive the report navigator: Edit maps to Edit and any other button to Post.
    // When the report is already in the wanted state, true comes back without a click.
    Dataset* report = DataModule1 ? DataModule1->Inf_rap : nullptr;
    if (!report || !report->active()) return false;
    build();
    const DbNavigator::Button which = Button == NavigatorButton::Edit ? DbNavigator::Edit : DbNavigator::Post;
    if (which == DbNavigator::Edit && report->isEditing()) return true;
    if (which == DbNavigator::Post && !report->isEditing()) return true;
    // The click goes through DBNavigator1BeforeAction like a user's, so it can be refused. The
    // result tells whether the wanted state was reached: a refused post leaves the report in edit
    // and gives false.
    if (auto* nav = built_.get<DbNavigator>("DBNavigator1")) nav->click(which);
    return which == DbNavigator::Edit ? report->isEditing() : !report->isEditing();
}

void TInfo_exec::DataSource3DataChange()
{
    build();
    // Unlike the signals connected in build, this refreshes whether or not the report changed.
    if (report_) guarded([this] { report_->refresh(); });
}

void TInfo_exec::Apply_pattern_agence(QObject*, const QString& No_agence)
{
    // The pattern file depends on the agency number; the object argument is not used.
    Form_tools_g::Tools_apply_pattern(this, LayoutFile::reportSheetFile(No_agence));
}

QString TInfo_exec::ReturnGuid() { return ExecutionReport::ReturnGuid(); }

// The second argument is ignored.
bool TInfo_exec::Is_numeric_key(const QString& Key, bool) { return ExecutionReport::Is_numeric_key(Key); }

void TInfo_exec::DoChangeTaux()
{
    if (!report_) return;
    // The current works line's TEX_TEG decides which rates apply.
    guarded([this] { report_->changeRates(DataModule1->Banque_f->field(QStringLiteral("TEX_TEG")).asString()); });
}

bool TInfo_exec::redrawMapImage() const
{
    // False when the box is missing.
    auto* box = built_.get<QCheckBox>("CheckBox1");
    return box && box->isChecked();
}

bool TInfo_exec::usePrescriptionImage() const
{
    auto* box = built_.get<QCheckBox>("CheckBox2");
    return box && box->isChecked();
}

void TInfo_exec::clearImageChoices()
{
    for (const char* name : {"CheckBox1", "CheckBox2"})
        if (auto* box = built_.get<QCheckBox>(QLatin1String(name))) box->setChecked(false);
}

// ---- navigator ----

bool TInfo_exec::DBNavigator1BeforeAction(DbNavigator::Button Button)
{
    // The marks of the provincial required fields go with the report they were made for.
    FieldSearch::resetEditors(this);
    // The edit begins from the report as stored now: one deleted meanwhile is refused here.
    if (Button == DbNavigator::Edit) {
        // A failed re-read (its error shown) and a report no longer stored both refuse the edit.
        bool stored = false;
        if (!guarded([this, &stored] { stored = report_->readAgainBeforeEdit(); }) || !stored) return false;
    }
    // Insert and Edit both prepare the record, and an error there refuses the action. Delete, Post
    // and Cancel pass.
    if (Button == DbNavigator::Insert || Button == DbNavigator::Edit) {
        if (!guarded([this, Button] { report_->prepareEditing(Button == DbNavigator::Insert); })) return false;
    }
    return true;
}

// ---- commands ----

void TInfo_exec::SpeedButton3Click()
{
    // Nothing prints when mayPrint refuses. An unset printJob gives the not-yet message; otherwise
    // no scale is passed.
    if (!report_ || !report_->mayPrint()) return;
    if (!printJob) return Messages::show(kNotYet);
    printJob(*this, std::nullopt);
}

void TInfo_exec::ImpressionEchelleVariableClick()
{
    if (!report_ || !report_->mayPrint()) return;
    // A cancelled scale choice does nothing; the chosen whole number is passed as a double.
    const std::optional<int> scale = SheetPrints::askScale();
    if (!scale) return;
    if (!printJob) return Messages::show(kNotYet);
    printJob(*this, double(*scale));
}

void TInfo_exec::SpeedButton1Click()
{
    if (!report_ || !report_->mayImport()) return;
    if (!fieldFormImport) return Messages::show(kNotYet);
    fieldFormImport(*this);
    // After the import, the search window follows the records again.
    TF_recherche::followRecords();
}

void TInfo_exec::SpeedButton4Click()
{
    if (report_) guarded([this] { report_->duplicate(); });
}

void TInfo_exec::Button1Click()
{
    QString works;
    int filled = 0;
    Dataset* report = DataModule1->Inf_rap;
    Dataset* lines = DataModule1->Banque_f;
    // Read before the fill, so the message reflects whether the report was in edit when the button
    // was pressed.
    const bool editing = report->isEditing();
    // Controls are detached during the fill so the bound widgets do not follow each written field.
    // They are reattached in reverse order even after a failure, since guarded catches the error.
    report->disableControls();
    lines->disableControls();
    guarded([this, &works, &filled] { works = report_->fillFromTypeReports(&filled); });
    lines->enableControls();
    report->enableControls();
    // The provincial required fields of these works are marked on the sheet.
    if (Valid_fonct) Valid_fonct->Aff_rap_type(works.split(QLatin1Char('/'), Qt::SkipEmptyParts), this);
    else FieldSearch::resetEditors(this);
    // After an error in the fill, filled stays 0, so a report in edit also gets the "Aucun champ
    // rempli" message. Example: 3 filled fields give "3 champ(s) rempli(s) à partir des rapports
    // types."
    if (!editing)
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
    else if (filled == 0)
        Messages::show(QStringLiteral("Aucun champ rempli : aucun rapport type ne s'applique aux travaux de ce rapport, "
                                      "ou ses champs sont déjà remplis."));
    else
        Messages::show(QStringLiteral("%1 champ(s) rempli(s) à partir des rapports types.").arg(filled));
}

void TInfo_exec::Button4Click()
{
    if (report_) guarded([this] { report_->fillCarbonDefaults(); });
}

void TInfo_exec::Button5Click()
{
    QString key;
    // A cancelled key prompt saves nothing; otherwise the layout goes to that key's file.
    if (!Form_tools_g::askPatternKey(&key)) return;
    Form_tools_g::Tools_save_pattern(this, this, LayoutFile::reportSheetFile(key));
}

void TInfo_exec::SpeedButton2Click()
{
    Dataset* memo = DataModule1->Rap_memo;
    Dataset* keywords = DataModule1->wwChoix_memo;
    auto* list = built_.get<DbLookupCombo>("wwDBLookupCombo3");
    // Needs both datasets open and a keyword chosen in the list.
    if (!memo->active() || !keywords->active() || !list || list->currentIndex() < 0) return;
    guarded([&] {
        // Added to the text being typed (begun when there is none), saved with the report.
        if (!memo->isEditing() && !memo->edit()) return;
        // The producer's language decides whether the Descrip or the Anglais text is appended.
        const QString text = OwnerLots::keywordText(Global_v::Langue_prod, list->currentValue(QStringLiteral("Descrip")).toString(),
                                                    list->currentValue(QStringLiteral("Anglais")).toString());
        // Appended to the end of DESCRIP with no separator, and not posted here.
        memo->field(QStringLiteral("DESCRIP")).setValue(memo->value(QStringLiteral("DESCRIP")).toString() + text);
    });
}

void TInfo_exec::E_1Enter()
{
    Dataset* report = DataModule1->Inf_rap;
    // Only while the report is in edit. The editor gets totalPlants() and is marked modified as if
    // typed.
    if (!report_ || !report->isEditing()) return;
    if (auto* total = built_.get<QLineEdit>("E_1")) {
        total->setText(QString::number(report_->totalPlants()));
        total->setModified(true);
    }
}

void TInfo_exec::PostDetails()
{
    if (report_) guarded([this] { report_->postDetails(); });
}

void TInfo_exec::wwDBGrid1MouseUp()
{
    Dataset* lines = DataModule1->Banque_f;
    // Needs a works line, a named works layer and the main window.
    if (!lines->active() || lines->isEmpty() || Global_v::Layer_travaux.isEmpty() || !F_main) return;
    // A line with a blank GIS key flashes nothing. Otherwise the key is matched against ID_TRAVAUX
    // on the works layer.
    const QString arc = lines->field(QStringLiteral("ID_ARC")).asString().trimmed();
    if (!arc.isEmpty()) F_main->FlashTheFeature(Global_v::Layer_travaux, arc, QStringLiteral("ID_TRAVAUX"));
}
