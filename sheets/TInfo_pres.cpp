/*
 * Opens prescriptions and builds the prescription sheet. InitInfo_pres reopens Inf_pres on a
 * prescription number, then positionLot moves the owner, lot, municipality and cadastre datasets
 * to that prescription's lot. build runs once: it creates the controls from TInfo_presControls,
 * makes commands_ and then editing_ (which takes commands_), opens the lookup datasets and fills
 * the lists, grids and navigators. The navigators send each button through navigatorBefore and
 * navigatorAfter to PrescriptionEditing, which owns the edit rules and the lock. Global_v carries
 * the current prescription, lot and property key to the rest of the program.
 */
#include "sheets/TInfo_pres.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetSql.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "sheets/DbGrid.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/ListedValues.h"
#include "sheets/PrescriptionCommands.h"
#include "sheets/PrismCalculator.h"
#include "sheets/RecordParts.h"
#include "sheets/SheetWidgets.h"
#include "sheets/SheetWrites.h"
#include "sheets/TInfo_presControls.h"
#include "sheets/TValid_fonct.h"
#include "shell/FieldSearch.h"
#include "shell/Global_v.h"
#include "shell/PickLists.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/TSelect_mult.h"

// Starts null. InitInfo_pres checks it before it uses the sheet's editing state, so it can run
// before any sheet exists.
TInfo_pres* Info_pres = nullptr;

namespace {

const QString kNotYet = QStringLiteral("Cette fonction n'est pas encore disponible.");
const QString kUnsaved = QStringLiteral("Vous devez sauvegarder votre prescription !!!");

// One grid column: the dataset field, its header caption (UTF-8), and its width in characters,
// which gridColumnWidth turns into pixels.
struct Column {
    const char* field;
    const char* caption;
    int width;  // characters
};

// Limits the view's DatasetModel to the listed fields, in that order, captions each one and sizes
// column i from its character width and caption. Does nothing when the view is null or its model
// is not a DatasetModel. Rows are the font height plus 4 pixels.
void setGrid(QTableView* view, const QVector<Column>& columns)
{
    auto* model = view ? qobject_cast<DatasetModel*>(view->model()) : nullptr;
    if (!model) return;
    QStringList fields;
    for (const Column& c : columns) fields << QLatin1String(c.field);
    model->setColumns(fields);
    for (int i = 0; i < columns.size(); ++i) {
        model->setHeaderCaption(QLatin1String(columns[i].field), QString::fromUtf8(columns[i].caption));
        view->setColumnWidth(i, gridColumnWidth(view, columns[i].width, QString::fromUtf8(columns[i].caption)));
    }
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
}

// Opens the dataset if it is closed, then locates value in field. A null dataset returns false. An
// empty value still opens the dataset but returns false without locating.
bool locateIn(Dataset* ds, const char* field, const QString& value)
{
    if (!ds) return false;
    if (!ds->active()) ds->open();
    return !value.isEmpty() && ds->locate(QLatin1String(field), value, true);
}

} // namespace

// No controls are made here: build() creates them when the sheet is first needed.
TInfo_pres::TInfo_pres(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_pres"));
    setWindowTitle(QStringLiteral("Prescription"));
    // From now on every prescription posted is checked against the provincial rules; the
    // re-attach and map-association commands pause it around their own posts.
    Global_v::Valid_sigga_actif = true;
    DbNavigator::cancelOnEscape(this);
}

// The body runs before the members are destroyed. Deleting the direct child widgets here (their
// descendants go with them) removes the controls while editing_ and commands_ are still alive.
TInfo_pres::~TInfo_pres()
{
    // The controls go before the rules they call.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Reopens Inf_pres on noPresc. A pending edit is posted first; a refused or throwing post returns
// false and leaves the dataset as it was. Bound controls are disabled around close, setParam and
// open. On an error they are enabled again, the error is shown and false is returned. On success
// the number becomes current and, when the row has an ID_PROP, the lot datasets are positioned.
// True is returned whether or not there is a lot.
bool TInfo_pres::InitInfo_pres(DatasetCatalogue& data, const QString& noPresc)
{
    Dataset* presc = data.Inf_pres;
    if (!presc) return false;
    if (presc->isEditing()) {
        try {
            if (!presc->post()) return false;
        } catch (const DatasetError& e) {
            Messages::show(e.text);
            return false;
        }
    }
    presc->disableControls();
    try {
        presc->close();
        presc->setParam(QStringLiteral("Pno_presc"), noPresc);
        presc->open();
    } catch (const DatasetError& e) {
        presc->enableControls();
        Messages::show(e.text);
        return false;
    }
    // Opened again, the prescription shows its rows as the database holds them now, even the same
    // prescription (another workstation may have changed them).
    if (Info_pres && Info_pres->editing_) Info_pres->editing_->forgetLoaded();
    presc->enableControls();
    // Set only after a successful open, so a failed open keeps the previous current number.
    Global_v::No_presc_courant = noPresc;
    const QString idProp = currentText(presc, "ID_PROP");
    // A prescription without a lot leaves the lot datasets and the owner globals where they were.
    if (idProp.isEmpty()) return true;
    positionLot(data, idProp);
    return true;
}

// Reads the lot from Inf_prop by ID_PROP through the prescription's own connection and moves the
// related datasets to it. An unknown lot sets only Id_prop_courant. A dataset being edited is
// never moved, so its pending row stays current.
void TInfo_pres::positionLot(DatasetCatalogue& data, const QString& idProp)
{
    Dataset* presc = data.Inf_pres;
    if (!presc) return;
    Global_v::Id_prop_courant = idProp;
    QSqlQuery lot(presc->database());
    lot.setForwardOnly(true);
    DatasetSql::run(lot, QStringLiteral("SELECT NO_ACT, NO_PROP, MUNICIP, UNITE_C FROM Inf_prop WHERE ID_PROP = :id"),
                    {{"id", idProp}});
    if (!lot.next()) return;
    // The SELECT's column order is relied on: 0 owner, 1 lot number, 2 municipality, 3 cadastre
    // unit. The property key joins the first two; owner 123 with lot 4 gives 1234.
    const QString owner = lot.value(0).toString();
    Global_v::Cle_propriete = owner + lot.value(1).toString();
    if (data.wwInf_prod && !data.wwInf_prod->isEditing()) locateIn(data.wwInf_prod, "NO_ACT", owner);
    Dataset* lots = data.wwInf_prop;
    if (lots && !lots->isEditing() && !locateIn(lots, "ID_PROP", idProp)) {
        // The lots shown are another owner's: those of the prescription's owner are read.
        lots->close();
        // The owner parameter is set only when the lots query has one.
        if (lots->sql().contains(QLatin1String(":Pno_act"), Qt::CaseInsensitive))
            lots->setParam(QStringLiteral("Pno_act"), owner);
        lots->open();
        lots->locate(QStringLiteral("ID_PROP"), idProp);
    }
    locateIn(data.wwMunicipa, "CODE_MUNIC", lot.value(2).toString());
    locateIn(data.wwcadastre, "CODE_CADAS", lot.value(3).toString());
}

void TInfo_pres::build()
{
    // The flag is set before anything is built, so a re-entrant call (Lot_choices calls build)
    // returns at once. Without the data module nothing is built and a later call tries again.
    if (built__ || !DataModule1) return;
    built__ = true;
    DatasetCatalogue* dm = DataModule1;
    built_ = SheetBuilder::buildSheet(this, TInfo_presControls::controls(), dm, dm->Inf_pres);
    resize(652, 768);

    // commands_ and context_ must exist before editing_, which is given both. The lists, grids and
    // commands below use editing_, so they come after it.
    commands_ = std::make_unique<PrescriptionCommands>(*dm);
    commands_->modifCle = [](const QString& layer, const QString& from, const QString& to, const QString& field) {
        // Key renames go through the main window. With no main window the rename counts as done.
        return !F_main || F_main->Modif_cle(layer, from, to, field);
    };
    context_.resetColours = [this] { FieldSearch::resetEditors(this); };
    editing_ = std::make_unique<PrescriptionEditing>(*dm, context_, commands_.get());

    // The first dataset that fails to open is reported and ends the loop, so later ones in the
    // list stay closed, but the build goes on.
    try {
        for (Dataset* ds : {dm->wwEssence, dm->wwPeuplement, dm->wwTravaux, dm->wwList_choix_dict, dm->wwChoix_memo})
            if (ds && !ds->active()) ds->open();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    setUpLists();
    setUpGrids();
    connectCommands();
    Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::prescription());
    auto* printAtScale = new QAction(QStringLiteral("Impression à échelle variable"), this);
    connect(printAtScale, &QAction::triggered, this, &TInfo_pres::printAtScaleClick);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // The actions are placed in front of the sheet menu's actions: the print command first, then a
    // separator between it and them. With no actions yet, both are appended in that order.
    const QList<QAction*> existing = actions();
    insertAction(existing.isEmpty() ? nullptr : existing.first(), printAtScale);
    insertAction(existing.isEmpty() ? nullptr : existing.first(), separator);

    // An edit started from a box, not the navigator, gets its text row too.
    connect(dm->Inf_pres, &Dataset::stateChanged, this, [this] {
        // Deferred to the event loop, so the text row is handled after the state change has
        // finished rather than inside it.
        QTimer::singleShot(0, this, [this] { editing_->ensureTextRow(); });
    });
    connect(dm->Inf_pres, &Dataset::currentChanged, this, [this] { DataSource5DataChange(); });
    connect(dm->Inf_pres, &Dataset::dataChanged, this, [this] { DataSource5DataChange(); });
    connect(dm->Inf_pres, &Dataset::rowChanged, this, [this] { DataSource5DataChange(); });
    // The inventory footer follows both field edits and state changes of the inventory rows.
    connect(dm->wwPresc_inv, &Dataset::dataChanged, this, [this] { wwDBGrid3UpdateFooter(); });
    connect(dm->wwPresc_inv, &Dataset::stateChanged, this, [this] { wwDBGrid3UpdateFooter(); });
    control("Panel_description")->hide();
    control("GroupBox5")->hide();
    control("GroupBox6")->hide();
    editing_->forgetLoaded();
    // Runs after every connection is in place, so the first refresh sees the finished sheet.
    DataSource5DataChange();
}

// ---- Lists ----

void TInfo_pres::setUpLists()
{
    // Fills each plain combo box from a dictionary. The table in TInfo_presControls names it
    // first; otherwise the field the combo is bound to does. The lot, height and age boxes are
    // only made editable. A dictionary read error is shown and ends this whole method, so the
    // later lists and controls are left unset.
    DatasetCatalogue* dm = DataModule1;
    const QSqlDatabase db = dm->Inf_pres->database();
    QHash<QString, QString> own;
    // Keys are lower-cased so control names match whatever case the layout gives them.
    for (const auto& d : TInfo_presControls::dictionaries()) own.insert(d.control.toLower(), d.dictionary);
    const QStringList notDictionary = {"e_3", "e_3a", "e_3b", "e_3c", "e_3d", "combobox_haut", "combobox_age"};
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        // Lookup combos get their rows from datasets further down; an unnamed combo has no
        // dictionary to find.
        if (qobject_cast<DbLookupCombo*>(combo) || combo->objectName().isEmpty()) continue;
        const QString name = combo->objectName().toLower();
        if (notDictionary.contains(name)) {
            combo->setEditable(true);
            continue;
        }
        // For example, a combo bound to field METHODE with no entry in the table reads the METHODE
        // dictionary.
        const QString dictionary = own.value(name, FieldLink::boundField(combo));
        if (dictionary.isEmpty()) continue;
        combo->setEditable(true);
        try {
            // The leading empty item lets a value be cleared.
            combo->addItem(QString());
            // The description shown, its code kept (as the stand sheet's boxes keep it).
            for (const QString& description : PickLists::descriptions(db, dictionary))
                combo->addItem(description, PickLists::code(dictionary, description));
        } catch (const DatasetError& e) {
            Messages::show(e.text);
            return;
        }
        ListedValues::takeOnlyDictionaryItems(combo, db, dictionary);
        // Refreshed after the items exist, so the record's value is shown against them.
        if (FieldLink* link = FieldLink::linkOf(combo)) link->refresh();
    }
    auto* height = built_.get<QComboBox>("ComboBox_haut");
    // Heights 2 to 10 in steps of 2, then a blank to clear.
    height->addItems({"2", "4", "6", "8", "10", ""});
    height->hide();
    auto* age = built_.get<QComboBox>("ComboBox_age");
    QStringList ages;
    // Ages 1 to 10 yearly, then 15 to 200 by fives: 10 + 38 = 48 items.
    for (int a = 1; a <= 10; ++a) ages << QString::number(a);
    for (int a = 15; a <= 200; a += 5) ages << QString::number(a);
    age->addItems(ages);
    age->hide();

    const QVector<DbLookupCombo::Column> species = {{"CODE_ESS", "Code", 3}, {"NOM_ESS", "Nom", 25}};
    for (const char* name : {"E_76b", "E_77b", "E_78b", "E_79b"}) {
        auto* combo = built_.get<DbLookupCombo>(QLatin1String(name));
        combo->setLookup(dm->wwEssence, "CODE_ESS", species);
        combo->setFilterWhileOpen(true);
    }
    auto* standType = built_.get<DbLookupCombo>("E_13");
    standType->setLookup(dm->wwPeuplement, "CODE_PEUP", {{"CODE_PEUP", "Code", 7}, {"NOM", "Nom", 40}});
    standType->setFilterWhileOpen(true);

    auto* parcel = built_.get<DbLookupCombo>("E_1a");
    parcel->setLookup(dm->wwChoix_parc, "PNO_PARC", {{"PNO_PARC", "No. ", 3}, {"DATE_PRESC", "Date", 18}});
    // A list also closes when the sheet hides: only a row chosen in a list the user opened copies.
    // The list closes before the chosen row becomes current, so the copy waits for the choice.
    const auto copyOnChoice = [this](DbPickList* list, std::function<void()> open, std::function<void()> copy) {
        // All three connections share one flag. Dropping down sets it; a choice reads and clears
        // it, so one choice copies once. A close clears it on the next event-loop turn, so an
        // activation that arrives just after the close still finds it set.
        auto opened = std::make_shared<bool>(false);
        connect(list, &DbPickList::droppedDown, this, [opened, open] {
            *opened = true;
            open();
        });
        connect(list, QOverload<int>::of(&QComboBox::activated), this, [opened, copy](int) {
            if (std::exchange(*opened, false)) copy();
        });
        connect(list, &DbPickList::closedUp, this, [this, opened] { QTimer::singleShot(0, this, [opened] { *opened = false; }); });
    };
    // Parcel choices are read for the prescription's lot, and the copy takes the NO_PRESC of the
    // chosen row.
    copyOnChoice(
        parcel, [this] { editing_->openParcelChoices(currentText(DataModule1->Inf_pres, "ID_PROP")); },
        [this, parcel] { editing_->copyParcel(parcel->currentValue(QStringLiteral("NO_PRESC")).toString()); });
    auto* stand = built_.get<DbLookupCombo>("E_12a");
    stand->setToolTip(QStringLiteral("Liste des peuplements du PAF"));
    stand->setLookup(dm->wwChoix_peup, "NO_PEUP",
                     {{"NO_PEUP", "No.peup.", 3}, {"NOM_P", "Nom", 7}, {"ESS_P", "Essences", 20}, {"SUPERF", "Superficie", 10},
                      {"HAUT", "Hauteur", 5}, {"AGE", "Age", 7}, {"DENSITE", "Densite", 3}, {"COUV", "Couv.", 10},
                      {"STOCK", "Stock", 10}});
    // Stand choices follow Id_prop_courant, set by positionLot. The copy takes the ID_PEUP of the
    // chosen row.
    copyOnChoice(
        stand, [this] { editing_->openStandChoices(Global_v::Id_prop_courant); },
        [this, stand] { editing_->copyStand(stand->currentValue(QStringLiteral("ID_PEUP")).toString()); });

    for (const char* name : {"List_memo", "wwDBLookupCombo15", "wwDBLookupCombo16"}) {
        auto* combo = built_.get<DbLookupCombo>(QLatin1String(name));
        combo->setLookup(dm->wwChoix_memo, "MOT_CLE", {{"MOT_CLE", "Mot clé", 20}, {"DESCRIP", "Texte", 40}});
        // Each drop-down reloads the shared keyword list sorted by keyword, so keywords added
        // meanwhile appear. An open error is shown and the list stays empty.
        connect(combo, &DbPickList::droppedDown, this, [dm] {
            Dataset* choices = dm->wwChoix_memo;
            choices->close();
            choices->setSql(
                QStringLiteral("SELECT Descrip, Mot_cle, Anglais FROM Choix_m_p ORDER BY MOT_CLE " NAME_ORDER_COLLATE));
            try {
                choices->open();
            } catch (const DatasetError& e) {
                Messages::show(e.text);
            }
        });
    }

    built_.get<DbRadioGroup>("DBRadioGroup1")->setItems({"INV  ", "PAF", "Autre"});
    built_.get<DbRadioGroup>("DBRadioGroup2")->setItems({"Modalité d'intervention", "Règlement"});
    built_.get<DbRadioGroup>("DBRadioGroup3")->setItems({"Conseiller", "Producteur"});
    built_.get<DbRadioGroup>("DBRadioGroup4")->setItems({"Accepté", "Refusé", "Partiellement"});
    const auto checkValues = [this](const char* name, const char* on, const char* off) {
        if (FieldLink* link = FieldLink::linkOf(control(QLatin1String(name))))
            link->setCheckValues(QLatin1String(on), QLatin1String(off));
    };
    checkValues("DBCheckBox1", "I", "O");
    for (const char* name : {"DBCheckBox5", "DBCheckBox6", "DBCheckBox2", "DBCheckBox3"}) checkValues(name, "O", "N");

    built_.get<QLineEdit>("DBText1")->setReadOnly(true);
    built_.get<QLineEdit>("DBEdit7")->setMaxLength(10);
    // Events of the memo reach this sheet's eventFilter before the memo sees them.
    control("DBMemo1")->installEventFilter(this);
    // The height and age drop the keys no figure of theirs holds.
    for (const char* name : {"E_16", "E_17"})
        KeyFilter::install(control(QLatin1String(name)), [](const QString& key) { return PrescriptionEditing::Touche_numerique(key); });
    // Clears the tooltips of the eight rows of species boxes; a control that does not exist is
    // skipped.
    for (int i = 1; i <= 8; ++i)
        for (const char* prefix : {"PP_ess", "H_ess", "D_ess"})
            if (QWidget* w = control(QLatin1String(prefix) + QString::number(i))) w->setToolTip(QString());
    control("SpeedButton12")->setToolTip(QStringLiteral("Imprimer la prescription"));
    control("SpeedButton4")->setToolTip(QStringLiteral("Modifcation du no. de prescription"));
    control("SpeedButton5")->setToolTip(QStringLiteral("Transfert une prescription à un autre lot"));
    control("CheckBox1")->setToolTip(QStringLiteral("Remplacer l'image si présente"));

    // Planned works: one check list for "Effacer du PAF" and "MAJ", one for "Transferrer".
    auto* plan = new QListWidget(control("GroupBox5"));
    plan->setObjectName(QStringLiteral("List_trav_paf"));
    plan->setGeometry(4, 32, 296, 134);
    auto* transfer = new QListWidget(control("GroupBox5"));
    transfer->setObjectName(QStringLiteral("List_transf"));
    transfer->setGeometry(304, 32, 66, 134);
    // Added to built_ so control() finds them by name, like the layout's own controls.
    built_.add(plan);
    built_.add(transfer);
}

void TInfo_pres::setUpGrids()
{
    // Sets the columns and editors of the works, plants and inventory grids, then the write guards
    // and both navigators.
    DatasetCatalogue* dm = DataModule1;
    auto* works = built_.get<QTableView>("wwDBGrid1");
    setGrid(works, {{"code_act", "Act.", 6}, {"code_trav", "Trav.", 7}, {"SUPERF_P", "Unité", 6}, {"PROGRAM", "Prog.", 6},
                    {"S_PROGRAM", "U.prog", 6}, {"CLASSE_T", "Cls.T", 4}, {"TAUX_EXEC", "Exec.", 7},
                    {"TAUX_TECH", "Tech.", 7}, {"TEX_TEG", "Teg", 3}});
    // Column 0 shows CODE_ACT, but choosing a catalogue row writes its CODE_INT; the model is told
    // that code_act is edited through this delegate.
    auto* catalogue = new DbLookupDelegate(dm->wwTravaux, "CODE_INT",
                                           {{"CODE_ACT", "Code act", 4}, {"CODE_TRAV", "Code trav", 10},
                                            {"TRAITEMENT", "Description", 45}},
                                           works);
    catalogue->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    catalogue->setTargetField(QStringLiteral("CODE_INT"));
    catalogue->setShownField(QStringLiteral("CODE_ACT"));
    works->setItemDelegateForColumn(0, catalogue);
    fitListColumn(works, 0, dm->wwTravaux, QStringLiteral("CODE_ACT"));
    if (auto* model = qobject_cast<DatasetModel*>(works->model())) model->setEditedThrough(QStringLiteral("code_act"));
    // Column 8, TEX_TEG, offers only T, E or G.
    works->setItemDelegateForColumn(8, new PickListDelegate({"T", "E", "G"}, works, true));
    const QSqlDatabase db = dm->Inf_pres->database();
    const auto dictionary = [&](const char* name) { return PickLists::choices(db, QLatin1String(name)); };
    auto* programme = PickListDelegate::codesOf(QStringLiteral("PROGRAM"), dictionary("PROGRAM"), works);
    programme->setObjectName(QStringLiteral("wwDBLookupCombo9"));
    works->setItemDelegateForColumn(3, programme);
    // Closing the programme editor lets the editing rules react to the new programme.
    connect(programme, &QAbstractItemDelegate::closeEditor, this, [this] { editing_->programChanged(); });

    auto* plants = built_.get<QTableView>("wwDBGrid2");
    setGrid(plants, {{"FIXE", "Fixe", 3}, {"ESSENCE", "Essence", 7}, {"QUANTITE_P", "Quantité", 6}, {"TYPE_PLANT", "Type", 5},
                     {"METHODE", "Méthode", 8}, {"ESPACEMENT", "Espacement", 10}, {"DENSITE", "Densité", 10}});
    const QVector<DbLookupCombo::Column> speciesColumns = {{"CODE_ESS", "Code", 3}, {"NOM_ESS", "Nom", 25}};
    auto* species = new DbLookupDelegate(dm->wwEssence, "CODE_ESS", speciesColumns, plants);
    plants->setItemDelegateForColumn(1, species);
    // The type and method columns show descriptions from their dictionaries and store codes.
    for (const auto& [column, name] : {std::pair(3, "TYPE_PLANT"), std::pair(4, "METHODE")})
        plants->setItemDelegateForColumn(column, PickListDelegate::codesOf(QLatin1String(name), dictionary(name), plants));
    plants->setItemDelegateForColumn(5, new PickListDelegate(dictionary("ESPACEMENT"), plants, true));

    auto* inventory = built_.get<QTableView>("wwDBGrid3");
    setGrid(inventory, {{"ESSENCE", "Ess", 4}, {"TNM_NB_HA", "Tnm", 10}, {"TNM_PR_HA", "Tnm prév.", 11}, {"TM_NB_HA", "Tm", 9},
                        {"TM_DIAM", "Tm diam.", 7}, {"VOL_HA", "Vol.", 10}, {"SURFT_HA", "ST", 5}, {"SURFT_RES", "ST rés.", 10},
                        {"POURC_ENL", "% enl.", 6}, {"AGE", "Age", 6}, {"AGE_MAT", "Age maturité", 10}});
    auto* inventorySpecies = new DbLookupDelegate(dm->wwEssence, "CODE_ESS", speciesColumns, inventory);
    inventorySpecies->setObjectName(QStringLiteral("wwDBLookupCombo14"));
    inventory->setItemDelegateForColumn(0, inventorySpecies);
    // The footer: one row under the grid, its columns as wide as the grid's.
    inventory->setGeometry(inventory->x(), inventory->y(), inventory->width(), inventory->height() - 24);
    auto* footer = new QTableWidget(1, 11, inventory->parentWidget());
    footer->setObjectName(QStringLiteral("wwDBGrid3_footer"));
    footer->setGeometry(inventory->x(), inventory->y() + inventory->height(), inventory->width(), 24);
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->setFixedWidth(inventory->verticalHeader()->sizeHint().width());
    footer->verticalHeader()->hide();
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setRowHeight(0, 20);
    // The left margin equals the grid's row-header width, so footer column i sits under grid
    // column i. Resizing any grid column resizes the footer to match.
    const auto syncWidths = [inventory, footer] {
        const int offset = inventory->verticalHeader()->isVisible() ? inventory->verticalHeader()->width() : 0;
        footer->setContentsMargins(offset, 0, 0, 0);
        for (int i = 0; i < 11; ++i) footer->setColumnWidth(i, inventory->columnWidth(i));
    };
    connect(inventory->horizontalHeader(), &QHeaderView::sectionResized, footer, syncWidths);
    syncWidths();
    built_.add(footer);

    // Works lines, plants and species are entered in their grids too.
    for (const char* name : {"wwDBGrid1", "wwDBGrid2", "wwDBGrid3"})
        if (auto* grid = built_.get<DbGrid>(QLatin1String(name))) grid->setRowEntry(true);
    // The prescription's rows are typed in within its edit only, and nothing of a sent one at all
    // (outside administrator mode): its boxes only show it.
    SheetWrites::guard(this, {{dm->Inf_pres, {dm->Banque_t, dm->Demande, dm->wwPresc_inv, dm->Pres_memo},
                               [this] { return editing_ && editing_->locked(); }, {QStringLiteral("NO_PRESC")},
                               QStringLiteral("Enregistrement vérouillé !!!")}});
    // The buttons that write its rows (texts, keywords, the prism calculation, works taken from the
    // management plan), the same.
    RecordParts::follow({dm->Inf_pres}, {control("SpeedButton2"), control("SpeedButton7"), control("SpeedButton10"),
                                         control("Button10"), control("Button2"), control("Button3"),
                                         control("SpeedButton9"), control("SpeedButton11"), control("Button5")});
    // The management plan's own commands commit at once: never within the prescription's edit.
    RecordParts::unavailableDuring({dm->Inf_pres}, {control("SpeedButton3"), control("Button9")});

    // Each button is first checked by navigatorBefore, which can stop the action; navigatorAfter
    // runs once the action is done. Only DBNavigator1 also follows the search window, reads the
    // prescription again after a save and moves between records.
    for (const char* name : {"DBNavigator1", "DBNavigator2"}) {
        auto* nav = built_.get<DbNavigator>(QLatin1String(name));
        nav->setVisibleButtons({DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                                DbNavigator::Cancel});
        nav->beforeAction = [this, nav](DbNavigator::Button b) {
            return navigatorBefore(b == DbNavigator::Insert ? PrescriptionEditing::Button::Insert
                                   : b == DbNavigator::Edit ? PrescriptionEditing::Button::Edit
                                   : b == DbNavigator::Post ? PrescriptionEditing::Button::Post
                                   : b == DbNavigator::Cancel ? PrescriptionEditing::Button::Cancel
                                   : b == DbNavigator::Delete ? PrescriptionEditing::Button::Delete
                                                              : PrescriptionEditing::Button::Other,
                                   nav->dataset());
        };
        if (QLatin1String(name) == QLatin1String("DBNavigator1")) {
            TF_recherche::follow(nav);
            RecordParts::readAgainWhenSaved({nav});
            nav->setRecordNavigator();
        }
        connect(nav, &DbNavigator::clicked, this, [this](DbNavigator::Button b) {
            // Only Insert and Edit matter afterwards; every other button is passed as Other.
            navigatorAfter(b == DbNavigator::Insert ? PrescriptionEditing::Button::Insert
                           : b == DbNavigator::Edit ? PrescriptionEditing::Button::Edit
                                                    : PrescriptionEditing::Button::Other);
        });
    }
}

// Returns whether the navigator may go on. For Edit the stored prescription is read again first.
// If that read fails or beforeAction refuses, afterAction still runs, as it does after an action
// that went ahead, and the action is stopped.
bool TInfo_pres::navigatorBefore(PrescriptionEditing::Button button, Dataset* navigated)
{
    // The edit begins from the prescription as stored now.
    if (button == PrescriptionEditing::Button::Edit && !editing_->readAgainBeforeEdit(navigated)) {
        editing_->afterAction();
        return false;
    }
    if (editing_->beforeAction(button, navigated)) return true;
    editing_->afterAction();
    return false;
}

// After an insert or an edit, the lot boxes are refilled from the lots the editing rules offer.
// afterAction runs for every button.
void TInfo_pres::navigatorAfter(PrescriptionEditing::Button button)
{
    if (button == PrescriptionEditing::Button::Insert || button == PrescriptionEditing::Button::Edit)
        Lot_choices(editing_->lotChoices());
    editing_->afterAction();
}

// Builds the sheet if needed, then refills each lot box with a blank item followed by lots,
// keeping the text already shown. Signals are blocked so the clearing and refilling emit no
// changes; the field link then shows the record's value again.
void TInfo_pres::Lot_choices(const QStringList& lots)
{
    build();
    for (const char* name : {"e_3", "E_3a", "E_3b", "E_3c", "E_3d"}) {
        auto* combo = built_.get<QComboBox>(QLatin1String(name));
        if (!combo) continue;
        const QString text = combo->currentText();
        combo->blockSignals(true);
        combo->clear();
        combo->addItems(QStringList{QString()} + lots);
        combo->setEditText(text);
        combo->blockSignals(false);
        if (FieldLink* link = FieldLink::linkOf(combo)) link->refresh();
    }
}

// False when the data module or Inf_pres is missing, as well as when the prescription is not being
// edited.
bool TInfo_pres::prescriptionEditing() const
{
    return DataModule1 && DataModule1->Inf_pres && DataModule1->Inf_pres->isEditing();
}
