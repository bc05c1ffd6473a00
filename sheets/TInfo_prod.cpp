/*
 * Builds and runs the owner sheet, a QWidget whose controls are laid out from OwnerSheetLayout's
 * table by SheetBuilder on its first show and bound to the data module's owner dataset. build()
 * then adjusts lists, grids, check values and the remarks and photo pages by control name. It
 * creates an OwnerLots object for the owner and lot logic, and the focus and data-change handlers
 * check that it exists. Two navigators drive the owner (wwInf_prod) and its lots (wwInf_prop).
 * CompanionSaves, SheetWrites and RecordParts tie the certificates, calls, visits and remarks to
 * those two edits. After each command or saved new owner, the TF_recherche tree is told.
 */
#include "sheets/TInfo_prod.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "platform/Dataset.h"
#include "platform/DatasetDelegate.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Questions.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "sheets/CompanionSaves.h"
#include "sheets/DbGrid.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/OwnerLots.h"
#include "sheets/OwnerSheetLayout.h"
#include "sheets/RecordParts.h"
#include "sheets/SheetWrites.h"
#include "sheets/SheetWidgets.h"
#include "shell/EditLockHints.h"
#include "shell/Global_v.h"
#include "shell/PickLists.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"
#include "shell/TSelect_mult.h"
#include "shell/rules/LotRemarks.h"
#include "shell/rules/RecordRules.h"

// A sheet-wide global that starts null; nothing in this class reads or writes it.
TInfo_prod* Info_prod = nullptr;

namespace {

// Rebuilds a grid's columns by field name, in the order given, then sets each header caption; each
// pair is {caption, field}. wwDBGrid9, for instance, ends up with DATE_APPEL, DESCRIPTIO and RESP
// as columns 0, 1 and 2, and gridPickList's column numbers rely on that. A missing grid, or a
// model that is not a DatasetModel, is left as built.
void setGrid(const SheetBuilder::Built& b, const char* grid, const QVector<QPair<QString, QString>>& columns)
{
    auto* view = b.get<QTableView>(QLatin1String(grid));
    if (!view) return;
    auto* model = qobject_cast<DatasetModel*>(view->model());
    if (!model) return;
    QStringList fields;
    for (const auto& c : columns) fields << c.second;
    model->setColumns(fields);
    for (const auto& c : columns) model->setHeaderCaption(c.second, c.first);
}

// The lots grid paints the reference lots silver.
class ReferenceRows : public DatasetDelegate {
public:
    ReferenceRows(Dataset* lots, QObject* parent) : DatasetDelegate(parent), lots_(lots) {}

protected:
    // Applies the standard style first, then overrides only the background. For grid row r, the
    // lots dataset's REFERENCE value at row r, trimmed, must equal "O" exactly; "o" or "N" keep
    // the normal colour. The view's row number is used as the dataset row.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        DatasetDelegate::initStyleOption(option, index);
        // Looked up on every paint. It is -1 when the dataset has been deleted (the QPointer is
        // then null) or has no REFERENCE column, which leaves every row unpainted.
        const int column = lots_ ? lots_->fieldIndex(QStringLiteral("REFERENCE")) : -1;
        if (column >= 0 && lots_->valueAt(index.row(), column).toString().trimmed() == QLatin1String("O"))
            option->backgroundBrush = QColor(192, 192, 192);
    }

private:
    // A QPointer, so it becomes null when the dataset is deleted rather than dangling.
    QPointer<Dataset> lots_;
};

// A grid column taking only the codes of a dictionary's items.
void gridPickList(const SheetBuilder::Built& b, const char* grid, int column, Dataset* list, const char* dictionary)
{
    // The item list starts with one empty entry followed by the dictionary's descriptions. If
    // reading fails, the error is shown and the delegate is still installed with the empty entry
    // alone. The new delegate replaces any delegate set earlier for that column.
    auto* view = b.get<QTableView>(QLatin1String(grid));
    if (!view || !list) return;
    QStringList items{QString()};
    try {
        items += PickLists::descriptions(list->database(), QLatin1String(dictionary));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    view->setItemDelegateForColumn(column, PickListDelegate::codesOf(QLatin1String(dictionary), items, view));
}

// Runs a command, its database error shown.
template <class Work>
void guarded(Work work)
{
    // Catches and shows only DatasetError; any other exception propagates to the caller. The
    // signal and timer handlers below wrap their OwnerLots calls in it.
    try {
        work();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

} // namespace

// Sets only the name and the title. The controls exist only after build() runs from the first
// showEvent.
TInfo_prod::TInfo_prod(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_prod"));
    setWindowTitle(QStringLiteral("Propriétaire"));
    DbNavigator::cancelOnEscape(this);
}

TInfo_prod::~TInfo_prod()
{
    // The rule context must not call into a sheet that is gone.
    if (built__) RecordRules::programContext().noParcelle = nullptr;
}

// Runs at most once, and only when DataModule1 exists. A show before the data module is ready
// builds nothing, and the next show tries again.
void TInfo_prod::build()
{
    if (built__ || !DataModule1) return;
    built__ = true;
    DatasetCatalogue* dm = DataModule1;
    // The whole layout comes from OwnerSheetLayout's table. Everything below looks controls up by
    // the names in that table, so a name changed there must also change here.
    built_ = SheetBuilder::buildSheet(this, OwnerSheetLayout::controls(), dm, dm->wwInf_prod);
    resize(646, 750);

    control("E_1")->setEnabled(false);  // the data module numbers new owners
    // Length caps: E_6 takes at most 11 characters and E_37 at most 30. Each cap applies only if
    // the control is a QLineEdit.
    if (auto* nas = built_.get<QLineEdit>("E_6")) nas->setMaxLength(11);
    if (auto* other = built_.get<QLineEdit>("E_37")) other->setMaxLength(30);
    // Check boxes store letters, not the default 1 and 0.
    for (const char* box : {"E_38", "E_39"})
        if (FieldLink* link = FieldLink::linkOf(control(QLatin1String(box)))) link->setCheckValues("O", "N");
    // E_70 stores X when checked and N when clear, unlike E_38 and E_39 above, which store O and
    // N.
    if (FieldLink* link = FieldLink::linkOf(control("E_70"))) link->setCheckValues("X", "N");
    // Three visit lists read dictionaries of their own.
    for (const auto& own : {std::pair<const char*, const char*>{"E_83", "RESP"}, {"E_89", "DRAIN"}, {"E_90", "DEGAG_PL"}})
        if (auto* list = built_.get<DbDictionaryCombo>(QLatin1String(own.first)))
            list->setDictionary(dm->wwList_choix_dict, QLatin1String(own.second));
    // The rang list shows NOM values from wwRang in NOM and CODE columns 16 and 4 wide. It is
    // editable, so free text can be typed. The filter installed here routes its focus changes to
    // eventFilter, which calls OwnerLots.
    if (auto* rang = built_.get<DbLookupCombo>("E_32")) {
        rang->setLookup(dm->wwRang, "NOM", {{"NOM", "Rang", 16}, {"CODE", "Code", 4}});
        rang->setEditable(true);
        rang->installEventFilter(this);
        // The list offers the rangs of the lot's unit, however it is opened.
        connect(rang, &DbPickList::droppedDown, this, [this] { guarded([this] { lots_->rangEntered(); }); });
    }
    if (auto* signature = control("E_60")) signature->installEventFilter(this);
    // One lookup spec shared by eight species lists. They store CODE_ESS from wwEssence and show
    // code and name columns 6 and 20 wide.
    const QVector<DbLookupCombo::Column> species{{"CODE_ESS", "Code", 6}, {"NOM_ESS", "Essence", 20}};
    for (const char* name : {"E_97", "E_98", "E_99", "E_100", "E_103", "E_104", "E_105", "E_106"})
        if (auto* combo = built_.get<DbLookupCombo>(QLatin1String(name))) combo->setLookup(dm->wwEssence, "CODE_ESS", species);
    // Captions and stored values pair by position: Nouveau stores N, Modification stores M and
    // Révision stores R, while Transfert stores the full word.
    if (auto* lotStatus = built_.get<DbRadioGroup>("E_54"))
        lotStatus->setItems({"Nouveau", "Modification", "Révision", "Transfert"},
                            {QStringLiteral("N"), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("Transfert")});
    // The cadastre list stores CODE_CADAS and shows the name column first.
    if (auto* unit = built_.get<DbLookupCombo>("E_31"))
        unit->setLookup(dm->wwcadastre, "CODE_CADAS", {{"NOM_CADAS", "Cadastre", 20}, {"CODE_CADAS", "Code", 6}});
    // The municipality list stores CODE_MUNIC and shows name, code, M.R.C and agency. Opening it
    // calls OwnerLots::municipalityListOpened, with errors shown.
    if (auto* munic = built_.get<DbLookupCombo>("E_34")) {
        munic->setLookup(dm->wwMunicipa, "CODE_MUNIC",
                         {{"NOM_MUNIC", "Municipalité", 20}, {"CODE_MUNIC", "Code", 6}, {"M_R_C", "M.R.C", 12},
                          {"AGENCE", "Agence", 10}});
        connect(munic, &DbPickList::droppedDown, this, [this] { guarded([this] { lots_->municipalityListOpened(); }); });
        // After the choice reached the lot (the combo tells it once closed).
        connect(munic, &DbPickList::closedUp, this, [this] {
            // Posted with a zero timer, so municipalityListClosed runs on a later pass of the
            // event loop, after the close has been processed.
            QTimer::singleShot(0, this, [this] { guarded([this] { lots_->municipalityListClosed(); }); });
        });
    }

    // Column lists for the lots, certificates and calls grids, each pair being {header, field}.
    setGrid(built_, "wwDBGrid1",
            {{"Prop.", "NO_PROP"}, {"Municipalité", "Nom_munic"}, {"Cadastre", "Nom_cadas"}, {"Rang", "RANG"},
             {"Lot", "LOT"}, {"Cert.", "CERTIFIE"}, {"Tenure", "TENURE"}, {"Anc.No.Lot", "NO_PHOTO2"},
             {"No.Paf", "NO_PLAN_G"}, {"Date éché PAF", "DATE_PSG"}, {"Unité éval.", "U_EVAL"}, {"Sup.tot", "SUP_T"}});
    setGrid(built_, "wwDBGrid3",
            {{"Type d'action", "TYPE_ACT"}, {"No.cert.", "NO_CERT"}, {"Nb.", "NB_ACT"}, {"Valeur", "VALEUR"},
             {"Annulée", "ANNULE"}, {"Date d'émisson", "DATE_EMIS"}});
    setGrid(built_, "wwDBGrid9", {{"Date", "DATE_APPEL"}, {"Description", "DESCRIPTIO"}, {"Responsable", "RESP"}});
    if (auto* grid = built_.get<QTableView>("wwDBGrid1")) {
        // A lot typed in here is saved or dropped by its ✔ or ✘ ("Gestion des lots", or its
        // owner's ✘), never by a click on another lot.
        if (auto* lots = qobject_cast<DbGrid*>(grid))
            lots->setRecordRows(EditLockHints::reason() +
                                QStringLiteral(" : le lot en cours se termine par ✔ ou ✘ de la page « Gestion des lots »."));
        // The silver-row delegate reads REFERENCE from wwInf_prop, the lots dataset. It replaces
        // this grid's delegate for every column.
        grid->setItemDelegate(new ReferenceRows(dm->wwInf_prop, grid));
        for (const char* field : {"Nom_munic", "Nom_cadas", "RANG"}) keepColumnWhole(grid, QLatin1String(field));
    }
    // These column numbers refer to the setGrid orders above: column 0 of wwDBGrid3 is TYPE_ACT
    // and column 2 of wwDBGrid9 is RESP. Each is limited to the codes of the dictionary with the
    // same name. Reordering those lists means moving these numbers too.
    gridPickList(built_, "wwDBGrid3", 0, dm->wwList_choix_dict, "TYPE_ACT");
    gridPickList(built_, "wwDBGrid9", 2, dm->wwList_choix_dict, "RESP");
    setGrid(built_, "wwDBGrid8", {{"No. parc", "NO_PARC"}, {"Date de la visite", "DATE_V"}, {"Technicien", "TECH_RESP"}});

    // Remarks: which memo and which keyword table.
    auto* kinds = new DbRadioGroup(control("Page3"));
    // The remarks kind selector and keyword list are made here, parented to Page3. They are
    // registered with built_, which MemoRadioClick and AjouterMotCleClick then query by name.
    kinds->setObjectName(QStringLiteral("RadioGroup_memo"));
    kinds->setGeometry(406, 0, 200, 80);
    // The three kinds come in the order MemoRadioClick's arrays use. Index 0 is MEMO_GEN with
    // Choix_m_g, 1 is MEMO_OBJ with Choix_m_o, and 2 is MEMO_TRAV with Choix_m_t.
    kinds->setItems({"Générale", "Objectifs", "Travaux "});
    kinds->setValue(QStringLiteral("Générale"));
    built_.add(kinds);
    auto* keywords = new QListWidget(control("Page3"));
    keywords->setObjectName(QStringLiteral("ListBox_mots"));
    keywords->setGeometry(406, 84, 200, 160);
    built_.add(keywords);
    // Only the index reaches MemoRadioClick, which rebinds Memo1 and reloads the keywords.
    connect(kinds, &DbRadioGroup::valueChanged, this, [this, kinds] { MemoRadioClick(kinds->currentIndex()); });

    // The photo page: a scroll area on Page4 holding a resizable label. TabbedNotebook1Change
    // clears the label on every page change and fills it on page 4.
    auto* scroll = new QScrollArea(control("Page4"));
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setGeometry(0, 0, 640, 396);
    auto* photo = new QLabel;
    photo->setObjectName(QStringLiteral("Image1"));
    scroll->setWidget(photo);
    scroll->setWidgetResizable(true);
    built_.add(photo);

    // OwnerLots is made once the controls exist, on the owner dataset's database and the data
    // module. Until then, eventFilter and DataSource1DataChange return without calling it.
    lots_ = std::make_unique<OwnerLots>(dm->wwInf_prod->database(), *DataModule1);
    // Connects a button's click to a member slot only when the name resolves to a QToolButton. Any
    // other widget under that name is left unconnected.
    auto click = [this](const char* name, void (TInfo_prod::*slot)()) {
        if (auto* b = built_.get<QToolButton>(QLatin1String(name))) connect(b, &QToolButton::clicked, this, slot);
    };
    click("Button_transfert", &TInfo_prod::TransfertClick);
    click("Button_D", &TInfo_prod::DuplicataClick);
    click("SpeedButton1", &TInfo_prod::RenumeroterClick);
    click("Button_reorg", &TInfo_prod::ReorganisationClick);
    click("Button_ajout", &TInfo_prod::AjouterMotCleClick);
    if (auto* save = built_.get<QToolButton>("Button_sauve"))
        connect(save, &QToolButton::clicked, this, [] { OwnerLots::settle(DataModule1->mem_prop); });
    if (auto* parcel = built_.get<QLineEdit>("Mno_parc")) {
        connect(parcel, &QLineEdit::editingFinished, this, &TInfo_prod::Mno_parcExit);
        // A new visit takes the parcel number shown in the box.
        RecordRules::programContext().noParcelle = [parcel = QPointer<QLineEdit>(parcel)] {
            // Reads the box at call time through a QPointer, so a deleted box yields an empty
            // number. The destructor clears this hook once the sheet was built.
            return parcel ? parcel->text().trimmed() : QString();
        };
    }
    // The visits filtered by a parcel number typed while a visit was being typed: once it is
    // saved or dropped.
    connect(dm->wwSuivie_p, &Dataset::stateChanged, this, [this](Dataset::State state) {
        // Acts only when Mno_parcExit left parcelWaits_ set and the visits dataset has left Edit
        // and Insert, whether by save or cancel. The flag is cleared first, so the exit runs once
        // per wait.
        if (!parcelWaits_ || state == Dataset::State::Edit || state == Dataset::State::Insert) return;
        parcelWaits_ = false;
        // Deferred through the event loop, so the refilter runs after the state change, not inside
        // the dataset's own signal.
        QTimer::singleShot(0, this, [this] { Mno_parcExit(); });
    });
    if (auto* tabs = built_.get<QTabWidget>("TabbedNotebook1")) {
        connect(tabs, &QTabWidget::currentChanged, this, &TInfo_prod::TabbedNotebook1Change);
        // The remarks shown when the lot's or the owner's edit starts get their row then; a new lot
        // saved under keys of its own shows the remarks stored under them.
        for (Dataset* record : {dm->wwInf_prop, dm->wwInf_prod})
            connect(record, &Dataset::stateChanged, this, [this, tabs] {
                // The zero-timer deferral makes the check run after the owner or lot state change
                // completes, reading the states as they then stand.
                QTimer::singleShot(0, this, [this, tabs] {
                    Dataset* memo = DataModule1->mem_prop;
                    // Runs only with tab index 3 current and the remarks dataset open and not
                    // being edited.
                    if (tabs->currentIndex() != 3 || !memo || !memo->active() || memo->isEditing()) return;
                    const bool editing = DataModule1->wwInf_prop->isEditing() || DataModule1->wwInf_prod->isEditing();
                    const QStringList keys = lotKeys();
                    const bool newLot = DataModule1->wwInf_prop->state() == Dataset::State::Insert;
                    // Reloads when an edit has begun on a lot or owner that has no remarks row, so
                    // TabbedNotebook1Change can make one. It also reloads when the shown lot's
                    // keys or its new-lot flag differ from what was read. Inserting a lot turns
                    // newLot true while memoForNewLot_ is false, so the remarks are read again
                    // with the query that includes the owner's lotless rows.
                    if ((editing && memo->isEmpty()) || (!keys.isEmpty() && (keys != memoKeys_ || newLot != memoForNewLot_)))
                        TabbedNotebook1Change(3);
                });
            });
    }
    control("Button_transfert")->setToolTip(QStringLiteral("Permet de transférer un lot à un autre propriétaire"));
    control("Button_D")->setToolTip(QStringLiteral("Cré un duplicata de la fiche du lot"));
    control("SpeedButton1")->setToolTip(QStringLiteral("Permet de modifier le no. d'actionnaire"));

    // Opens the lists and the owner, cadastre, rang and municipality datasets if they are closed.
    // The first failure shows its message and skips the remaining opens.
    try {
        for (Dataset* ds : {dm->wwList_choix_dict, dm->wwInf_prod, dm->wwcadastre, dm->wwRang, dm->wwMunicipa})
            if (ds && !ds->active()) ds->open();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // "No. NEQ" only where the owner table has the column.
    const bool neq = dm->wwInf_prod->active() && dm->wwInf_prod->hasField(QStringLiteral("NEQ"));
    control("L_NEQ")->setVisible(neq);
    control("E_NEQ")->setVisible(neq);
    if (neq) FieldLink::bind(control("E_NEQ"), dm->wwInf_prod, QStringLiteral("NEQ"));
    // Moving to another owner or changing its data both run DataSource1DataChange, which refreshes
    // the lot part and Global_v::Langue_prod.
    connect(dm->wwInf_prod, &Dataset::currentChanged, this, [this] { DataSource1DataChange(); });
    connect(dm->wwInf_prod, &Dataset::dataChanged, this, [this] { DataSource1DataChange(); });
    connect(dm->wwInf_prop, &Dataset::currentChanged, this, [this] {
        // A move to another lot refilters by the parcel number as typed, untrimmed here, whereas
        // Mno_parcExit trims it.
        if (lots_) lots_->lotChanged(built_.get<QLineEdit>("Mno_parc")->text());
    });
    // Owners and lots saved, deleted or cancelled: the tree follows.
    for (const char* name : {"DBNavigator1", "DBNavigator2"}) TF_recherche::follow(built_.get<DbNavigator>(QLatin1String(name)));
    // Moving to another owner would leave its lot's edit too.
    built_.get<DbNavigator>("DBNavigator1")->setRecordNavigator({dm->wwInf_prop});
    // The lots navigator gets no datasets, while the owners navigator above passes wwInf_prop.
    built_.get<DbNavigator>("DBNavigator2")->setRecordNavigator();
    RecordParts::readAgainWhenSaved({built_.get<DbNavigator>("DBNavigator1"), built_.get<DbNavigator>("DBNavigator2")});
    // The edit of an owner or a lot begins from it and every row the sheet shows of it as stored now.
    if (auto* owners = built_.get<DbNavigator>("DBNavigator1"))
        owners->beforeAction = [dm](DbNavigator::Button b) {
            // Checks only the Edit button on an open, non-empty owner. Any other button, or an
            // empty or closed dataset, returns true and lets the action go on.
            Dataset* owner = dm->wwInf_prod;
            if (b != DbNavigator::Edit || !owner->active() || owner->isEmpty()) return true;
            // Reads the owner again by NO_ACT, along with the lots, certificates, calls, visits
            // and remarks, before the edit starts. The message names the owner's trimmed number.
            return RecordParts::readAgainBeforeEdit(
                *owner, {QStringLiteral("NO_ACT")}, {dm->wwInf_prop, dm->wwAction_p, dm->wwinf_appel, dm->wwSuivie_p, dm->mem_prop},
                QStringLiteral("Le propriétaire %1 a été supprimé par un autre poste : il ne peut plus être modifié.")
                    .arg(owner->value(QStringLiteral("NO_ACT")).toString().trimmed()));
        };
    if (auto* lots = built_.get<DbNavigator>("DBNavigator2"))
        lots->beforeAction = [dm](DbNavigator::Button b) {
            Dataset* lot = dm->wwInf_prop;
            if (b != DbNavigator::Edit || !lot->active() || lot->isEmpty()) return true;
            // The same check for a lot, keyed by ID_PROP and rereading only the visits and
            // remarks. Its message names the lot and owner numbers.
            return RecordParts::readAgainBeforeEdit(
                *lot, {QStringLiteral("ID_PROP")}, {dm->wwSuivie_p, dm->mem_prop},
                QStringLiteral("Le lot %1 du propriétaire %2 a été supprimé par un autre poste : il ne peut plus être modifié.")
                    .arg(lot->value(QStringLiteral("LOT")).toString().trimmed(),
                         lot->value(QStringLiteral("NO_ACT")).toString().trimmed()));
        };
    // A new owner saved shows in the tree, selected, under the number it was saved with.
    connect(dm->wwInf_prod, &Dataset::stateChanged, this, [this](Dataset::State state) {
        // Set on entering Insert and cleared only by the navigator click below, so the tree is
        // updated at most once per new owner.
        if (state == Dataset::State::Insert) newOwner_ = true;
    });
    if (auto* owners = built_.get<DbNavigator>("DBNavigator1"))
        connect(owners, &DbNavigator::clicked, this, [this, owners](DbNavigator::Button button) {
            Dataset* owner = owners->dataset();
            // Nothing happens with no new owner pending or while the owner is still being edited.
            // The first click after editing ends clears the flag. Only Post, with a current row,
            // shows the owner in the tree by its saved NO_ACT; any other button, Cancel for one,
            // just drops the flag.
            if (!newOwner_ || !owner || owner->isEditing()) return;
            newOwner_ = false;
            if (button == DbNavigator::Post && owner->active() && !owner->isEmpty())
                TF_recherche::showOwner(owner->value(QStringLiteral("NO_ACT")).toString().trimmed());
        });
    // What the certificates, calls, visits and texts save while the owner or the lot is edited goes
    // with that edit: its ✘ asks before dropping it.
    saves_ = std::make_unique<CompanionSaves>(QList<Dataset*>{dm->wwInf_prod, dm->wwInf_prop},
                                              QList<Dataset*>{dm->wwAction_p, dm->wwinf_appel, dm->wwSuivie_p, dm->mem_prop});
    for (const auto& [name, record] : {std::pair("DBNavigator1", dm->wwInf_prod), std::pair("DBNavigator2", dm->wwInf_prop)})
        if (auto* navigator = built_.get<DbNavigator>(QLatin1String(name)))
            navigator->dropsSavedRows = [this, record = record] { return saves_->savedDuring(record); };
    // The owner's rows (certificates, calls) are typed in within its edit only, the lot's (visits,
    // remarks) within the lot's or its owner's, as are the buttons that write the remarks.
    SheetWrites::guard(this, {{dm->wwInf_prod, {dm->wwAction_p, dm->wwinf_appel, dm->wwSuivie_p, dm->mem_prop}, {},
                               {QStringLiteral("NO_ACT")}},
                              {dm->wwInf_prop, {dm->wwSuivie_p, dm->mem_prop}, {}, {QStringLiteral("ID_PROP")}}});
    RecordParts::follow({dm->wwInf_prop, dm->wwInf_prod}, {control("Button_ajout"), control("Button_sauve")});
    // The sheet's own commands commit at once: never within the owner's or the lot's edit.
    RecordParts::unavailableDuring({dm->wwInf_prod, dm->wwInf_prop}, {control("Button_transfert"), control("Button_D"),
                                                                     control("SpeedButton1"), control("Button_reorg")});
    Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::ownerOrStand());
    // Runs after every connection is in place. Then DataSource1DataChange runs once to set up the
    // lot part for the current owner.
    SheetBuilder::showBuiltChildren(this);
    DataSource1DataChange();
}

bool TInfo_prod::eventFilter(QObject* watched, QEvent* event)
{
    const bool in = event->type() == QEvent::FocusIn;
    // A FocusOut caused by a popup, such as a list opening, does not count as leaving.
    const bool out = event->type() == QEvent::FocusOut &&
                     static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
    // Only the rang list and the signature box are watched, and nothing reaches OwnerLots before
    // it exists.
    if (lots_ && (in || out)) {
        if (watched == control("E_32")) {
            auto* rang = built_.get<QComboBox>("E_32");
            // The focus going to the rang's own list is no leaving: the list keeps the unit's rangs.
            if (out && rang->view() && rang->view()->window()->isVisible()) return QWidget::eventFilter(watched, event);
            // Entering calls rangEntered. Leaving passes the text as shown, which may have been
            // typed, since the list is editable.
            guarded([&] {
                if (in)
                    lots_->rangEntered();
                else
                    lots_->rangLeft(rang->currentText());
            });
        } else if (watched == control("E_60") && in) {
            // For the signature box, only entering is reported; leaving is ignored.
            guarded([this] { lots_->signatureDateEntered(); });
        }
    }
    // Every event is passed on, so focus moves as usual; the filter only observes.
    return QWidget::eventFilter(watched, event);
}

// Builds on the first show, before the base handler runs, so the controls exist when shown. The
// layout pattern is applied on every show, and the Sauvegardedumodle1 widget, if any, is hidden
// after it.
void TInfo_prod::showEvent(QShowEvent* event)
{
    build();
    QWidget::showEvent(event);
    Form_tools_g::Tools_apply_pattern(this, LayoutFile::ownerSheetFile());
    if (QWidget* save = findChild<QWidget*>(QStringLiteral("Sauvegardedumodle1"))) save->hide();
}

// Errors from ownerChanged are shown but do not stop the update: Global_v::Langue_prod takes E_8's
// current text either way.
void TInfo_prod::DataSource1DataChange()
{
    if (!lots_) return;
    try {
        lots_->ownerChanged();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    if (auto* profile = built_.get<QComboBox>("E_8")) Global_v::Langue_prod = profile->currentText();
}

// Every page change clears the photo first and then needs the current lot's keys; with no lot,
// nothing else happens. Index 3 reloads the remarks, and index 4 loads the photo.
void TInfo_prod::TabbedNotebook1Change(int page)
{
    auto* photo = built_.get<QLabel>("Image1");
    if (photo) photo->clear();
    const QStringList keys = lotKeys();
    if (keys.isEmpty()) return;
    const QString noAct = keys.at(0);
    const QString noProp = keys.at(1);
    try {
        if (page == 3) {
            Dataset* memo = DataModule1->mem_prop;
            // Pending remarks must settle first. If settling fails, the old remarks stay open and
            // nothing is reloaded.
            if (!OwnerLots::settle(memo)) return;
            memo->close();
            // A lot being added shows the remarks its owner got while it had no lot: its ✔ makes
            // them the lot's, one row with whatever else it holds (LotRemarks), so they are the
            // text the user reads and types in now.
            memoForNewLot_ = DataModule1->wwInf_prop->state() == Dataset::State::Insert;
            // The new-lot query also takes the owner's lotless rows, which the CASE puts first,
            // then orders by ID. %1 appears three times, and arg fills each with the same
            // condition.
            memo->setSql(memoForNewLot_ ? QStringLiteral("SELECT * FROM Mem_prop WHERE NO_ACT = :Pno_act AND "
                                                         "(NO_PROP = :Pno_prop OR %1) ORDER BY CASE WHEN %1 THEN 0 "
                                                         "ELSE 1 END, ID")
                                              .arg(LotRemarks::lotlessCondition())
                                        : QStringLiteral("SELECT * FROM Mem_prop WHERE NO_ACT = :Pno_act AND NO_PROP = :Pno_prop"));
            memo->setParam(QStringLiteral("Pno_act"), noAct);
            memo->setParam(QStringLiteral("Pno_prop"), noProp);
            memo->open();
            // Recorded for the deferred check in build(), which compares it with the shown lot's
            // keys.
            memoKeys_ = keys;
            // The lot's remarks row, made by the program when the lot or its owner is edited (its
            // remarks are typed only then): it goes with that Save or Cancel, not the user's own save.
            if (memo->isEmpty() && (DataModule1->wwInf_prop->isEditing() || DataModule1->wwInf_prod->isEditing())) {
                // CompanionSaves stays paused for the rest of this block, while quiet lives.
                const auto quiet = saves_->pause();
                memo->append();
                memo->field(QStringLiteral("NO_ACT")).setValue(noAct);
                memo->field(QStringLiteral("NO_PROP")).setValue(noProp);
                memo->post();
            }
            // Rebinds the memo box to the current kind's column on the reopened dataset and
            // reloads that kind's keywords.
            MemoRadioClick(memoKind_);
        } else if (page == 4 && photo) {
            // The file is named from both keys: NO_ACT 0123 and NO_PROP 4 give 01234.jpg, before
            // safeFileName. The JPG_PAF folder is searched under Path_geomatique first, then under
            // Path_images, and the first existing file wins. If none is found, the label stays
            // cleared.
            const QString name = Paths::safeFileName(noAct + noProp + QStringLiteral(".jpg"));
            for (const QString& root : {Global_v::Path_geomatique, Global_v::Path_images}) {
                const QString path = Paths::findExisting(Paths::join(QStringList{root, QStringLiteral("JPG_PAF"), name}));
                if (!path.isEmpty()) {
                    photo->setPixmap(QPixmap(path));
                    break;
                }
            }
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

QStringList TInfo_prod::lotKeys() const
{
    // A lot being added counts, its dataset being otherwise empty.
    Dataset* lot = DataModule1 ? DataModule1->wwInf_prop : nullptr;
    // Returns {NO_ACT, NO_PROP}, trimmed, for the current lot. A missing or closed dataset, or an
    // empty one not in Insert, gives an empty list, which the callers take as no lot.
    if (!lot || !lot->active() || (lot->isEmpty() && lot->state() != Dataset::State::Insert)) return {};
    return {lot->value(QStringLiteral("NO_ACT")).toString().trimmed(), lot->value(QStringLiteral("NO_PROP")).toString().trimmed()};
}

void TInfo_prod::MemoRadioClick(int which)
{
    static const char* tables[] = {"Choix_m_g", "Choix_m_o", "Choix_m_t"};
    static const char* columns[] = {"MEMO_GEN", "MEMO_OBJ", "MEMO_TRAV"};
    // Clamped to 0..2, so -1 gives 0 and 5 gives 2, and the two arrays are always indexed in
    // range.
    memoKind_ = qBound(0, which, 2);
    // The memo box shows the kind's column of mem_prop; kind 1 shows MEMO_OBJ.
    if (QWidget* memo = control("Memo1"))
        FieldLink::bind(memo, DataModule1->mem_prop, QLatin1String(columns[memoKind_]));
    Dataset* choices = DataModule1->wwChoix_memo;
    auto* list = built_.get<QListWidget>("ListBox_mots");
    if (!choices || !list) return;
    try {
        // The keyword query is rebuilt for the kind's table and sorted with NAME_ORDER_COLLATE.
        // The list is cleared only after the open succeeds, so a failed read keeps the previous
        // keywords.
        choices->close();
        choices->setSql(QStringLiteral("SELECT DESCRIP, MOT_CLE, ANGLAIS FROM %1 ORDER BY MOT_CLE " NAME_ORDER_COLLATE)
                            .arg(QLatin1String(tables[memoKind_])));
        choices->open();
        list->clear();
        for (choices->first(); !choices->eof(); choices->next())
            list->addItem(choices->value(QStringLiteral("MOT_CLE")).toString());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::AjouterMotCleClick()
{
    auto* list = built_.get<QListWidget>("ListBox_mots");
    Dataset* choices = DataModule1->wwChoix_memo;
    Dataset* memo = DataModule1->mem_prop;
    // Needs a selected keyword and an open, non-empty remarks dataset; otherwise nothing happens.
    if (!list || !list->currentItem() || !choices || !memo || !memo->active() || memo->isEmpty()) return;
    // The keyword row is found by its MOT_CLE text. If the choices dataset no longer holds it,
    // nothing is added.
    if (!choices->locate(QStringLiteral("MOT_CLE"), list->currentItem()->text())) return;
    static const char* columns[] = {"MEMO_GEN", "MEMO_OBJ", "MEMO_TRAV"};
    const QString column = QLatin1String(columns[memoKind_]);
    // OwnerLots::keywordText builds the text from E_8's current text and the French and English
    // descriptions. E_8 is the same box DataSource1DataChange copies into Global_v::Langue_prod.
    const QString text = OwnerLots::keywordText(built_.get<QComboBox>("E_8")->currentText(),
                                                choices->value(QStringLiteral("DESCRIP")).toString(),
                                                choices->value(QStringLiteral("ANGLAIS")).toString());
    // Enters edit if needed; a refused edit returns without changes.
    if (!memo->isEditing() && !memo->edit()) return;
    // The text is added after the current kind's column, not at the cursor.
    memo->field(column).setValue(memo->value(column).toString() + text);
    // Settles the change at once and reopens the edit only if settling succeeded.
    if (OwnerLots::settle(memo)) memo->edit();
}

void TInfo_prod::Mno_parcExit()
{
    if (!lots_) return;
    const QString parcel = built_.get<QLineEdit>("Mno_parc")->text().trimmed();
    Dataset* visits = DataModule1->wwSuivie_p;
    // The list is not read again under a visit being typed, which that would save as it is: a
    // new one takes the number, and the list follows once the visit is saved or dropped.
    if (visits && visits->isEditing()) {
        // Only a new visit takes the typed number into NO_PARC; a visit being edited keeps its
        // own.
        if (visits->state() == Dataset::State::Insert) {
            try {
                visits->field(QStringLiteral("NO_PARC")).setValue(parcel);
            } catch (const DatasetError& e) {
                Messages::show(e.text);
            }
        }
        // Marks the refilter as pending. The stateChanged handler in build() runs Mno_parcExit
        // again once the visit leaves Edit or Insert.
        parcelWaits_ = true;
        return;
    }
    try {
        // With no visit being typed, the lot part follows the trimmed number at once.
        lots_->lotChanged(parcel);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::TransfertClick()
{
    Dataset* lot = DataModule1->wwInf_prop;
    if (!lot || !lot->active() || lot->isEmpty()) return;
    const QString idProp = lot->value(QStringLiteral("ID_PROP")).toString();
    // ID_PROP and the NO_ACT + NO_PROP key, joined untrimmed, identify the lot to move. Both are
    // read before the selection window opens.
    const QString oldKey = lot->value(QStringLiteral("NO_ACT")).toString() + lot->value(QStringLiteral("NO_PROP")).toString();
    // Cleared first, so only a value set during the window counts as a choice; an empty value
    // returns below.
    Global_v::No_act_transfert.clear();
    // The selection window deletes itself when it closes (its exec does): made on the heap.
    (new TSelect_mult(this))->InitSel_multiple(this, QStringLiteral("F"));
    if (Global_v::No_act_transfert.isEmpty()) return;
    try {
        lots_->transfer(idProp, oldKey, Global_v::No_act_transfert, Global_v::Path_images);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // The tree follows the records even when the transfer raised an error.
    TF_recherche::followRecords();
}

void TInfo_prod::DuplicataClick()
{
    // Asks first; answering no skips both the duplicate and the tree refresh.
    if (!Questions::yes(Questions::Id::DuplicateLot)) return;
    try {
        lots_->duplicate();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // The tree follows the records whether or not the duplicate succeeded.
    TF_recherche::followRecords();
}

void TInfo_prod::RenumeroterClick()
{
    Dataset* owners = DataModule1->wwInf_prod;
    if (!owners || !owners->active() || owners->isEmpty()) return;
    const QString oldNo = owners->value(QStringLiteral("NO_ACT")).toString();
    bool ok = false;
    // Prompts with 0000 as the starting text; the answer is trimmed before renumber sees it.
    const QString newNo = QInputDialog::getText(this, QStringLiteral("Entrez le nouveau no. d'actionnaire"),
                                                QStringLiteral("no. :"), QLineEdit::Normal, QStringLiteral("0000"), &ok)
                              .trimmed();
    // Cancelling the dialog ends here without calling renumber.
    if (!ok) return;
    try {
        // renumber's outcome picks what follows. Taken and Invalid each show a message, Done moves
        // the tree from the old number to the new, and Declined and Failed add nothing here.
        switch (lots_->renumber(oldNo, newNo, Global_v::Path_geomatique)) {
        case OwnerLots::Renumbered::Taken: Messages::show(QStringLiteral("No. déjà existant !!!")); break;
        case OwnerLots::Renumbered::Invalid:
            Messages::show(QStringLiteral("Le no. d'actionnaire doit compter quatre chiffres."));
            break;
        case OwnerLots::Renumbered::Done: TF_recherche::followRecords(oldNo, newNo); break;
        case OwnerLots::Renumbered::Declined:
        case OwnerLots::Renumbered::Failed: break;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::ReorganisationClick()
{
    Dataset* owners = DataModule1->wwInf_prod;
    if (!owners || !owners->active() || owners->isEmpty()) return;
    try {
        // Reorganises under the current owner's untrimmed NO_ACT. The tree is refreshed
        // afterwards, even after an error.
        lots_->reorganise(owners->value(QStringLiteral("NO_ACT")).toString());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    TF_recherche::followRecords();
}
