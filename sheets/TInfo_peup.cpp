/*
 * The stand sheet: on first build it creates its controls from the layout table, fills the species
 * lookups, the dictionary pick lists, the inventory rows, the works grid and the buttons, then
 * follows the stand dataset (Inf_peup). It refills the species boxes and lets StandRecords reload
 * the detail rows. Prism counts typed while Nb. PE holds no valid sample-point count are kept in
 * waitingCounts_ and are converted by NbPeExit; until then the navigator refuses Post. The species
 * boxes are bound to no column, so the program's rule context reads them through mainSpecies and
 * lowerSpecies until the destructor unhooks them. Every handler needs build to have run;
 * InitInfo_peup and showEvent call it.
 */
#include "sheets/TInfo_peup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "platform/TypedInput.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/ListedValues.h"
#include "sheets/OwnerLots.h"
#include "sheets/RecordParts.h"
#include "sheets/SheetWrites.h"
#include "sheets/SheetWidgets.h"
#include "sheets/StandInventory.h"
#include "sheets/StandRecords.h"
#include "sheets/StandSheetLayout.h"
#include "shell/Global_v.h"
#include "shell/PickLists.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/TSelect_mult.h"
#include "shell/rules/RecordRules.h"

// Starts null; nothing in this file assigns it.
TInfo_peup* Info_peup = nullptr;

namespace {

// The unfiltered query that the shared choice dataset gets back each time a pick list closes up.
const QString kAllChoices = QStringLiteral("SELECT * From Liste_choix_dict  ORDER BY ID");

// Runs a command, showing a database error instead of letting it through.
template <typename Fn>
void guarded(Fn fn)
{
    try {
        fn();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

} // namespace

TInfo_peup::TInfo_peup(QWidget* parent, DatasetCatalogue* data) : QWidget(parent), data_(data)
{
    setObjectName(QStringLiteral("Info_peup"));
    setWindowTitle(QStringLiteral("Peuplement"));
    DbNavigator::cancelOnEscape(this);
}

TInfo_peup::~TInfo_peup()
{
    // The rule context must not call into a sheet that is gone.
    RuleContext& context = RecordRules::programContext();
    // Only a built sheet installed these callbacks, so an unbuilt one leaves the context as it
    // found it.
    if (built__) {
        context.essencesPrincipales = nullptr;
        context.essencesSousEtage = nullptr;
    }
}

void TInfo_peup::InitInfo_peup(QObject*, const QString&)
{
    build();
    if (auto* kinds = built_.get<DbRadioGroup>("RadioGroup1")) kinds->setValue(StandRecords::textKinds().first().caption);
    TexteRadioClick(0);
}

void TInfo_peup::build()
{
    // Idempotent. built__ is set only after a catalogue is found, so a call made without one can
    // be retried later.
    if (built__) return;
    if (!data_) data_ = DataModule1;
    if (!data_) return;
    // Set before the work, so a call reached while building returns at once.
    built__ = true;
    DatasetCatalogue* dm = data_;
    // built_ holds the controls by name; get returns null for a name the layout lacks, hence the
    // null checks that follow.
    built_ = SheetBuilder::buildSheet(this, StandSheetLayout::controls(), dm, dm->Inf_peup);
    resize(646, 752);
    records_ = std::make_unique<StandRecords>(*dm);

    // Description lists.
    if (auto* type = built_.get<DbLookupCombo>("E_2")) {
        type->setLookup(dm->wwPeuplement, "CODE_PEUP", {{"CODE_PEUP", "Code", 7}, {"NOM", "Nom", 30}});
        type->setFilterWhileOpen(true);
    }
    // The main and lower-storey species boxes share one editable lookup on wwEssence; picking or
    // typing in any of them calls speciesTyped.
    for (const QStringList* names : {&StandSheetLayout::mainSpeciesEditors(), &StandSheetLayout::lowerSpeciesEditors()})
        for (const QString& name : *names)
            if (auto* species = built_.get<DbLookupCombo>(name)) {
                species->setLookup(dm->wwEssence, "CODE_ESS", {{"CODE_ESS", "Code", 4}, {"NOM_ESS", "Nom", 24}});
                species->setFilterWhileOpen(true);
                species->setEditable(true);
                ListedValues::takeOnlyLookupRows(species, {QStringLiteral("NOM_ESS")});
                connect(species, QOverload<int>::of(&QComboBox::activated), this, [this] { speciesTyped(); });
                connect(species->lineEdit(), &QLineEdit::textEdited, this, [this] { speciesTyped(); });
            }
    if (auto* origin = built_.get<DbRadioGroup>("E_42"))
        origin->setItems({"INV  ", "PAF"}, {QStringLiteral("I"), QStringLiteral("P")});
    if (auto* kinds = built_.get<DbRadioGroup>("RadioGroup1")) {
        QStringList captions;
        for (const auto& k : StandRecords::textKinds()) captions << k.caption;
        kinds->setItems(captions);
        kinds->setValue(captions.first());
        // Each change of text kind rebinds the memo and refills the keyword list.
        connect(kinds, &DbRadioGroup::valueChanged, this, [this, kinds] { TexteRadioClick(kinds->currentIndex()); });
    }
    // Column captions wrap on two lines over their narrow editors.
    for (QLabel* caption : findChildren<QLabel*>())
        if (caption->objectName().startsWith(QLatin1String("L_I")) || caption->objectName().startsWith(QLatin1String("L_S")) ||
            caption->objectName().startsWith(QLatin1String("L_V")))
            caption->setWordWrap(true);
    // The keyword list is not in the layout table: it is made here on Page3 and added to built_ so
    // that TexteRadioClick and AjouterMotCleClick find it by name.
    auto* keywords = new QListWidget(control("Page3"));
    keywords->setObjectName(QStringLiteral("ListBox_mots"));
    keywords->setGeometry(440, 0, 170, 244);
    built_.add(keywords);

    // Inventory rows: volumes are computed, counts converted on leaving the prism editor, or on
    // leaving "Nb. PE" when they were typed before it.
    for (const QString& code : StandInventory::firstPageSpecies() + StandInventory::nextPageSpecies())
        connectInventoryRow(code);
    // Leaving Nb. PE converts the counts still waiting for it.
    if (auto* nbPe = built_.get<QLineEdit>("E_14")) connect(nbPe, &QLineEdit::editingFinished, this, [this] { NbPeExit(); });
    if (Dataset* inv = data_->wwInf_inv) {
        // A row changed shows its fields again (the links do): the waiting counts stay in their boxes.
        connect(inv, &Dataset::rowChanged, this, [this] { showWaitingCounts(); });
        // Leaving edit, whether by post or cancel, drops the waiting counts.
        connect(inv, &Dataset::stateChanged, this, [this, inv] {
            if (!inv->isEditing()) waitingCounts_.clear();
        });
        // Moving to another inventory row drops them too, since they belonged to the previous row.
        connect(inv, &Dataset::currentChanged, this, [this] { waitingCounts_.clear(); });
    }
    // Hidden until CalculClick opens it.
    control("Cal_volBox")->hide();

    // The stand's works lines.
    if (auto* grid = built_.get<QTableView>("wwDBGrid1")) {
        auto* model = qobject_cast<DatasetModel*>(grid->model());
        // The list order fixes the column indexes used below: 0 gets the works lookup, 2 a width
        // of 200, 4 and 5 the priority and programme pick lists.
        const QVector<QPair<QString, QString>> columns = {
            {"Code trav", "CODE_INT"}, {"Code act", "code_act"},      {"Traitement", "Traitement"},
            {"Unité", "SUPERF_P"},     {"Priorité", "PRIORITE"},      {"Programmer pour", "PROGRAM"}};
        QStringList fields;
        for (const auto& c : columns) fields << c.second;
        model->setColumns(fields);
        for (const auto& c : columns) model->setHeaderCaption(c.second, c.first);
        grid->setItemDelegateForColumn(0, new DbLookupDelegate(dm->wwTravaux, "CODE_INT",
                                                               {{"CODE_ACT", "Code Act.", 6}, {"CODE_TRAV", "Code trav.", 8},
                                                                {"TRAITEMENT", "Description", 30}, {"GROUPE", "Groupe", 8}},
                                                               grid));
        grid->setColumnWidth(2, 200);
        // The priority and programme codes are read from the stand's database once, here.
        const QSqlDatabase db = dm->Inf_peup->database();
        for (const auto& [column, name] : {std::pair(4, "PRIORITE"), std::pair(5, "PROGRAM")})
            grid->setItemDelegateForColumn(
                column, PickListDelegate::codesOf(QLatin1String(name), PickLists::choices(db, QLatin1String(name)), grid));
    }
    connectPickLists();

    // Missing buttons are skipped, not wired.
    auto click = [this](const char* name, void (TInfo_peup::*slot)()) {
        if (auto* b = built_.get<QToolButton>(QLatin1String(name))) connect(b, &QToolButton::clicked, this, slot);
    };
    click("Button_totaux", &TInfo_peup::TotauxClick);
    click("Button_calcul", &TInfo_peup::CalculClick);
    click("Button_retour", &TInfo_peup::RetourClick);
    click("Button_transfert", &TInfo_peup::TransfertClick);
    click("Button_K", &TInfo_peup::KClick);
    click("Button_epur", &TInfo_peup::EpurationClick);
    click("Button_modele", &TInfo_peup::SauvegardeClick);
    click("Button_ajout", &TInfo_peup::AjouterMotCleClick);
    if (auto* save = built_.get<QToolButton>("Button_sauver"))
        connect(save, &QToolButton::clicked, this, [this] { guarded([this] { records_->saveTexts(); }); });
    control("Button_transfert")->setToolTip(QStringLiteral("Transfert un peuplement à un autre lot"));
    // The move to another lot and the purge commit at once: never within the stand's edit.
    RecordParts::unavailableDuring({dm->Inf_peup}, {control("Button_transfert"), control("Button_epur")});
    // The stand's rows (inventory, works, texts) are typed in within its edit only, as are the
    // buttons that write them (totals, the prism calculation, keywords, the texts' save).
    SheetWrites::guard(this, {{dm->Inf_peup, {dm->wwInf_inv, dm->Banque_t, dm->mem_peup}, {}, {}}});
    RecordParts::follow({dm->Inf_peup}, {control("Button_totaux"), control("Button_calcul"), control("Button_retour"),
                                         control("Button_ajout"), control("Button_sauver")});
    if (auto* nav = built_.get<DbNavigator>("DBNavigator1")) {
        // Returning false stops the navigator's action.
        nav->beforeAction = [this, dm](DbNavigator::Button b) {
            // The edit begins from the stand and its inventory, works and texts as stored now.
            if (b == DbNavigator::Edit) {
                Dataset* stand = dm->Inf_peup;
                // With no current stand the edit proceeds without reading the rows again.
                if (!stand || !stand->active() || stand->isEmpty()) return true;
                return RecordParts::readAgainBeforeEdit(
                    *stand, {QStringLiteral("ID_PEUP")}, {dm->wwInf_inv, dm->Banque_t, dm->mem_peup},
                    QStringLiteral("Le peuplement %1 a été supprimé par un autre poste : il ne peut plus être modifié.")
                        .arg(stand->value(QStringLiteral("NO_PEUP")).toString().trimmed()));
            }
            // Post is refused while prism counts wait (countsWait says why); every other button
            // passes.
            return b != DbNavigator::Post || !countsWait();
        };
        connect(nav, &DbNavigator::clicked, this, [this](DbNavigator::Button b) { NavigatorClick(int(b)); });
        TF_recherche::follow(nav);
        RecordParts::readAgainWhenSaved({nav});
        nav->setRecordNavigator();
        // A new stand saved is the one the tree selects (after the tree listed it).
        connect(dm->Inf_peup, &Dataset::stateChanged, this, [this](Dataset::State state) {
            // Marks that a new stand is being inserted, so the next completed post selects it in
            // the tree.
            if (state == Dataset::State::Insert) newStand_ = true;
        });
        connect(nav, &DbNavigator::clicked, this, [this, nav](DbNavigator::Button b) {
            Dataset* stand = nav->dataset();
            // While the stand is still in edit (a refused post), the flag is kept for the next
            // click. A cancel clears it without selecting anything.
            if (!newStand_ || !stand || stand->isEditing()) return;
            newStand_ = false;
            if (b == DbNavigator::Post && stand->active() && !stand->isEmpty())
                TF_recherche::showStand(stand->value(QStringLiteral("ID_PEUP")).toString().trimmed());
        });
    }

    RuleContext& context = RecordRules::programContext();
    // The rules read the species boxes' current text through these, at post time.
    context.essencesPrincipales = [this] { return mainSpecies(); };
    context.essencesSousEtage = [this] { return lowerSpecies(); };

    // Opens the lookup sources if closed; a failure shows its message and the build goes on.
    guarded([dm] {
        for (Dataset* ds : {dm->wwEssence, dm->wwPeuplement, dm->wwTravaux})
            if (ds && !ds->active()) ds->open();
    });
    Dataset* stand = dm->Inf_peup;
    // Moving, changing data and changing state all lead to DataSource4DataChange.
    connect(stand, &Dataset::currentChanged, this, [this] { DataSource4DataChange(); });
    connect(stand, &Dataset::dataChanged, this, [this] { DataSource4DataChange(); });
    connect(stand, &Dataset::stateChanged, this, [this] { DataSource4DataChange(); });
    Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::ownerOrStand());
    SheetBuilder::showBuiltChildren(this);
    // The first fill, for whatever stand is current now.
    DataSource4DataChange();
}

void TInfo_peup::connectInventoryRow(const QString& code)
{
    // Editor 0 of a row is the prism count, 1 the height, 2 the volume.
    if (auto* prism = built_.get<QLineEdit>(StandSheetLayout::inventoryEditor(code, 0))) {
        prism->installEventFilter(this);
        // textEdited fires only on user typing, never on setText, so prismTyped_ tells a typed
        // count from a value the link merely showed.
        connect(prism, &QLineEdit::textEdited, this, [this](const QString& text) {
            prismTyped_ = true;
            prismText_ = text;
        });
        connect(prism, &QLineEdit::editingFinished, this, [this, code] { PrismeExit(code); });
        // The property both marks the editor for eventFilter and carries its species code.
        prism->setProperty("prismCode", code);
    }
    if (auto* height = built_.get<QLineEdit>(StandSheetLayout::inventoryEditor(code, 1))) {
        connect(height, &QLineEdit::editingFinished, this, [this, code] { HauteurExit(code); });
    }
    // The volume is computed: shown, never typed (the field link sets read-only itself, so the
    // editor is disabled instead).
    if (auto* volume = built_.get<QLineEdit>(StandSheetLayout::inventoryEditor(code, 2))) volume->setEnabled(false);
}

void TInfo_peup::connectPickLists()
{
    Dataset* choices = data_->wwList_choix_dict;
    for (const auto& pick : StandSheetLayout::pickLists()) {
        auto* list = built_.get<DbPickList>(pick.editor);
        // A pick editor missing from the layout, or no choice dataset, leaves that entry unwired.
        if (!list || !choices) continue;
        list->setEditable(true);
        // An entry with no dictionary of its own uses the name of the field its editor is bound
        // to.
        const QString dictionary = pick.dictionary.isEmpty() ? FieldLink::boundField(list) : pick.dictionary;
        ListedValues::takeOnlyDictionaryItems(list, choices->database(), dictionary);
        // The shared wwList_choix_dict is narrowed to one dictionary only while a list is dropped
        // down. closedUp puts back kAllChoices, so other users of the dataset see every row in
        // between.
        connect(list, &DbPickList::droppedDown, this, [list, choices, dictionary] {
            guarded([&] {
                choices->close();
                choices->setSql(QStringLiteral("SELECT * From Liste_choix_dict WHERE DICTIONNAIRE = :Pdict ORDER BY "
                                               "DESCRIPTION " NAME_ORDER_COLLATE));
                choices->setParam(QStringLiteral("Pdict"), dictionary);
                choices->open();
                // Refilling must not write into the field: the link shows the stored value again.
                const QSignalBlocker quiet(list);
                list->clear();
                // The description shown, its code stored: the stands, the prescriptions and the
                // transfers hold "B", not "B - 61 à 80 %".
                QStringList descriptions;
                for (choices->first(); !choices->eof(); choices->next())
                    descriptions << choices->value(QStringLiteral("DESCRIPTION")).toString();
                // Sorted again by NameOrder, so the order shown does not rest on the SQL collation
                // alone.
                NameOrder::sortItems(descriptions);
                for (const QString& description : descriptions)
                    list->addItem(description, PickLists::code(dictionary, description));
                if (FieldLink* link = FieldLink::linkOf(list)) link->refresh();
            });
        });
        connect(list, &DbPickList::closedUp, this, [choices] {
            guarded([&] {
                choices->close();
                choices->clearParams();
                choices->setSql(kAllChoices);
            });
        });
    }
}

// Never consumes an event: the base filter decides.
bool TInfo_peup::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a prism editor: remember what it showed; only a count typed from now converts.
    if (event->type() == QEvent::FocusIn && watched->property("prismCode").isValid()) {
        prismTyped_ = false;
        Dataset* inv = data_->wwInf_inv;
        // The stored basal area ST_<code> of the current inventory row, or null when there is no
        // row. It is what the field gets back if the count must wait.
        prismBefore_ = inv && inv->active() && !inv->isEmpty()
                           ? inv->value(QStringLiteral("ST_") + watched->property("prismCode").toString())
                           : QVariant();
    }
    return QWidget::eventFilter(watched, event);
}

void TInfo_peup::PrismeExit(const QString& code)
{
    // Leaving the editor without typing does nothing, so a shown basal area is never taken for a
    // count.
    if (!prismTyped_) return;
    prismTyped_ = false;
    auto* prism = built_.get<QLineEdit>(StandSheetLayout::inventoryEditor(code, 0));
    auto* nbPe = built_.get<QLineEdit>("E_14");
    Dataset* inv = data_->wwInf_inv;
    if (!prism || !nbPe || !inv) return;
    guarded([&] {
        const QString count = prism->text().trimmed();
        // Any earlier waiting count for this species is dropped before deciding again.
        waitingCounts_.remove(code);
        // A count the field refuses (a negative one, a word) was refused by its box, which shows the
        // basal area it held again.
        if (!prismText_.trimmed().isEmpty() && !TypedInput::nonNegativeNumber(prismText_)) return;
        // Example: 12 typed with Nb. PE blank. The field gets prismBefore_ back, "12" waits under
        // the code and is put back in the box, the message asks for Nb. PE, and focus moves there.
        if (!count.isEmpty() && !StandInventory::samplePoints(nbPe->text())) {
            // Kept in its box and asked for: the basal area is the count divided by Nb. PE.
            if (inv->isEditing()) inv->field(QStringLiteral("ST_") + code).setValue(prismBefore_);
            waitingCounts_.insert(code, count);
            showWaitingCounts();
            Messages::show(QStringLiteral("Inscrivez le nombre de points d'échantillonnage (Nb. PE) : les %1 arbres comptés "
                                          "au prisme pour %2 seront alors convertis en surface terrière.")
                               .arg(count, code));
            // The flag lasts until the event loop runs the zero-delay timer. A Post reached in the
            // same pass is still refused, but countsWait does not repeat the message.
            countsJustSaid_ = true;
            QTimer::singleShot(0, this, [this] { countsJustSaid_ = false; });
            nbPe->setFocus(Qt::OtherFocusReason);
            return;
        }
        QString error;
        // A non-blank count first puts the inventory row in edit; if the row refuses, nothing is
        // converted.
        if (!inv->isEditing() && !count.isEmpty() && !inv->edit()) return;
        const bool converted = StandInventory::convertPrismCount(*inv, code, prism->text(), nbPe->text(), prismBefore_,
                                                                 inv->database(), &error);
        // The converted basal area becomes the baseline for a further exit of this editor before
        // focus next enters it.
        if (converted) prismBefore_ = inv->value(QStringLiteral("ST_") + code);
        if (!error.isEmpty()) Messages::show(error);
    });
}

void TInfo_peup::NbPeExit()
{
    auto* nbPe = built_.get<QLineEdit>("E_14");
    Dataset* inv = data_->wwInf_inv;
    // Acts only when counts wait and Nb. PE now parses as sample points.
    if (waitingCounts_.isEmpty() || !nbPe || !inv || !StandInventory::samplePoints(nbPe->text())) return;
    // Copied and cleared before converting: showWaitingCounts, run by row changes during the
    // conversion, then rewrites nothing. The counts are dropped even when the edit is refused.
    const QMap<QString, QString> counts = waitingCounts_;
    waitingCounts_.clear();
    guarded([&] {
        if (!inv->isEditing() && !inv->edit()) return;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            QString error;
            // The baseline is the value stored now, since prismBefore_ is only for the editor that
            // had focus.
            const QVariant before = inv->value(QStringLiteral("ST_") + it.key());
            StandInventory::convertPrismCount(*inv, it.key(), it.value(), nbPe->text(), before, inv->database(), &error);
            if (!error.isEmpty()) Messages::show(error);
        }
    });
}

void TInfo_peup::showWaitingCounts()
{
    // Only boxes whose text differs are rewritten. setText does not raise textEdited, so
    // prismTyped_ stays as it was.
    for (auto it = waitingCounts_.constBegin(); it != waitingCounts_.constEnd(); ++it)
        if (auto* prism = built_.get<QLineEdit>(StandSheetLayout::inventoryEditor(it.key(), 0)); prism && prism->text() != it.value())
            prism->setText(it.value());
}

// True blocks Post and the totals; the message is skipped when PrismeExit has just shown its own.
bool TInfo_peup::countsWait()
{
    if (waitingCounts_.isEmpty()) return false;
    if (!countsJustSaid_)
        Messages::show(QStringLiteral("Des arbres comptés au prisme (%1) attendent le nombre de points d'échantillonnage "
                                      "(Nb. PE) : inscrivez-le, ou effacez ces comptes, avant d'enregistrer.")
                           .arg(QStringList(waitingCounts_.keys()).join(QStringLiteral(", "))));
    return true;
}

void TInfo_peup::HauteurExit(const QString& code)
{
    Dataset* inv = data_->wwInf_inv;
    auto* nbPe = built_.get<QLineEdit>("E_14");
    if (!inv || !nbPe) return;
    // The volume is recomputed on every exit of the height editor, typed or not.
    guarded([&] { StandInventory::updateSpeciesVolume(*inv, code, nbPe->text(), inv->database()); });
}

void TInfo_peup::showEvent(QShowEvent* event)
{
    // Built first, so the saved layout pattern applies to controls that exist; the pattern is
    // applied again on each showing.
    build();
    QWidget::showEvent(event);
    Form_tools_g::Tools_apply_pattern(this, LayoutFile::standSheetFile());
    // Saving the layout pattern is offered only in administrator mode.
    if (QWidget* save = control("Button_modele")) save->setVisible(Global_v::Mode_administrateur);
}

void TInfo_peup::closeEvent(QCloseEvent* event)
{
    // An unbuilt sheet has no records to settle.
    if (records_) guarded([this] { records_->settleAll(); });
    QWidget::closeEvent(event);
}

void TInfo_peup::DataSource4DataChange()
{
    if (!records_) return;
    Dataset* stand = data_->Inf_peup;
    // While a command works on the stands with the controls off (an import), the sheet neither
    // follows nor adds rows: it catches up when they come back on.
    if (stand && stand->controlsDisabled()) return;
    const QString id = stand && stand->active() ? stand->value(QStringLiteral("ID_PEUP")).toString() : QString();
    // Browsing refills the boxes from ESS_P and ESS_P_SI. In edit the typed species are kept
    // unless the stand changed: for example editing stand "7" keeps them on each data change,
    // while an insert gives a different id and clears them.
    if (stand && !stand->isEditing()) {
        fillSpecies();
    } else if (id != speciesOf_) {
        // A stand appended from anywhere (the tree's folder, the map, the navigator) has no
        // species yet: the previous stand's would be saved with it.
        clearSpecies();
    }
    // Remembered so that later changes during the same stand's edit leave the boxes alone.
    speciesOf_ = id;
    guarded([this] { records_->standChanged(); });
}

void TInfo_peup::fillSpecies()
{
    Dataset* stand = data_->Inf_peup;
    const bool any = stand && stand->active() && !stand->isEmpty();
    const QStringList main = any ? StandInventory::splitSpecies(stand->value(QStringLiteral("ESS_P")).toString()) : QStringList();
    const QStringList lower = any ? StandInventory::splitSpecies(stand->value(QStringLiteral("ESS_P_SI")).toString()) : QStringList();
    const auto fill = [this](const QStringList& names, const QStringList& codes) {
        // Boxes past the stored list get codes.value(i) empty, so they are cleared.
        for (int i = 0; i < names.size(); ++i)
            if (auto* combo = built_.get<QComboBox>(names.at(i))) {
                // Blocked so that filling does not call speciesTyped and put the stand in edit.
                const QSignalBlocker quiet(combo);
                const QString code = codes.value(i);
                // An unknown code gives index -1, but the edit text still shows it.
                combo->setCurrentIndex(code.isEmpty() ? -1 : combo->findText(code));
                combo->setEditText(code);
            }
    };
    fill(StandSheetLayout::mainSpeciesEditors(), main);
    fill(StandSheetLayout::lowerSpeciesEditors(), lower);
}

void TInfo_peup::clearSpecies()
{
    for (const QStringList* names : {&StandSheetLayout::mainSpeciesEditors(), &StandSheetLayout::lowerSpeciesEditors()})
        for (const QString& name : *names)
            if (auto* combo = built_.get<QComboBox>(name)) {
                // Blocked for the same reason as in fillSpecies.
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(-1);
                combo->setEditText(QString());
            }
}

void TInfo_peup::speciesTyped()
{
    // The species boxes are bound to no column: choosing one puts the stand in edit, and the
    // data module's rule writes ESS_P and ESS_P_SI from them on post.
    Dataset* stand = data_->Inf_peup;
    // Typing into a box while browsing starts the stand's edit; in edit it does nothing more.
    if (stand && stand->active() && !stand->isEditing()) guarded([stand] { stand->edit(); });
}

// One entry per box in editor order, trimmed, empty for a missing or blank box. Position in the
// list is significant to the rules that read it.
static QStringList codesOf(const SheetBuilder::Built& built, const QStringList& names)
{
    QStringList codes;
    for (const QString& name : names) {
        auto* combo = built.get<QComboBox>(name);
        codes << (combo ? combo->currentText().trimmed() : QString());
    }
    return codes;
}

QStringList TInfo_peup::mainSpecies() const { return codesOf(built_, StandSheetLayout::mainSpeciesEditors()); }
QStringList TInfo_peup::lowerSpecies() const { return codesOf(built_, StandSheetLayout::lowerSpeciesEditors()); }

void TInfo_peup::TotauxClick()
{
    Dataset* inv = data_->wwInf_inv;
    Dataset* stand = data_->Inf_peup;
    // Refused without a current stand or while prism counts wait; the totals are told whether the
    // stand is in edit.
    if (!inv || !stand || !stand->active() || stand->isEmpty() || countsWait()) return;
    guarded([&] { StandInventory::Cal_totaux_inv(*inv, *stand, stand->isEditing()); });
}

void TInfo_peup::CalculClick()
{
    StandInventory::PrismBox box;
    // The group coefficients come from the database; a read error shows its message and the labels
    // take whatever the box holds.
    guarded([&] { StandInventory::readGroupCoefficients(data_->Inf_peup->database(), &box); });
    // The four group labels are named "Coef_" plus the group code from StandInventory::groups().
    for (int g = 0; g < 4; ++g)
        if (auto* coefficient = built_.get<QLabel>(QStringLiteral("Coef_") + StandInventory::groups().at(g)))
            coefficient->setText(Formats::number(box.group[g].coefficient));
    // The inputs are zeroed on every opening of the box.
    for (const char* name : {"PP_SE", "H_SE", "D_SE", "PP_AR", "H_AR", "D_AR", "PP_TP", "H_TP", "D_TP", "PP_AF", "H_AF",
                             "D_AF", "NB_PARC"})
        if (auto* edit = built_.get<QLineEdit>(QLatin1String(name))) edit->setText(QStringLiteral("0"));
    control("Cal_volBox")->show();
    control("Cal_volBox")->raise();
}

void TInfo_peup::RetourClick()
{
    Dataset* stand = data_->Inf_peup;
    // With no current stand the box simply closes.
    if (!stand || !stand->active() || stand->isEmpty()) {
        control("Cal_volBox")->hide();
        return;
    }
    StandInventory::PrismBox box;
    const auto text = [this](const QString& name) {
        auto* edit = built_.get<QLineEdit>(name);
        return edit ? edit->text() : QString();
    };
    for (int g = 0; g < 4; ++g) {
        const QString code = StandInventory::groups().at(g);
        box.group[g].points = text("PP_" + code);
        box.group[g].height = text("H_" + code);
        box.group[g].diameter = text("D_" + code);
        if (auto* coefficient = built_.get<QLabel>("Coef_" + code))
            box.group[g].coefficient = Formats::toNumber(coefficient->text());
    }
    box.plots = text("NB_PARC");
    Dataset* works = data_->Banque_t;
    if (works) works->disableControls();  // the works grid is frozen meanwhile
    QString error;
    bool done = false;
    guarded([&] { done = StandInventory::applyGroupPrism(*stand, box, &error, stand->isEditing()); });
    // Re-enabled even when the apply failed, since guarded catches the DatasetError.
    if (works) works->enableControls();
    if (!error.isEmpty()) {
        // The box stays open for the correction.
        Messages::show(error);  // the box stays open for the correction
        return;
    }
    // Closed only when the apply reports done; otherwise it stays open with no message.
    if (done) control("Cal_volBox")->hide();
}

void TInfo_peup::TransfertClick()
{
    Dataset* stand = data_->Inf_peup;
    if (!stand || !stand->active() || stand->isEmpty()) return;
    // Cleared first, so an empty value after the modal selection means no owner was chosen.
    Global_v::Id_prop_rattache.clear();
    // The selection window deletes itself when it closes (its exec does): made on the heap.
    (new TSelect_mult(this))->InitSel_multiple(this, QStringLiteral("M"));
    if (Global_v::Id_prop_rattache.isEmpty()) return;
    guarded([this] { records_->moveStand(Global_v::Id_prop_rattache); });
    // The search tree follows the records after the move.
    TF_recherche::followRecords();
}

void TInfo_peup::KClick()
{
    Dataset* stand = data_->Inf_peup;
    // The field-form import works only within the stand's edit or insert.
    if (!stand || !stand->isEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return;
    }
    // importStands is the hook plugged in from outside; unset, the button only says so.
    if (!importStands) {
        Messages::show(QStringLiteral("Cette fonction n'est pas encore disponible."));
        return;
    }
    guarded([this] { importStands(*this); });
    TF_recherche::followRecords();
}

void TInfo_peup::EpurationClick()
{
    bool purged = false;
    guarded([&] { purged = records_->purge(); });
    if (purged) TF_recherche::followRecords();
    // After a purge the species boxes are cleared along with the tree refresh.
    if (purged) clearSpecies();
}

void TInfo_peup::SauvegardeClick() { Form_tools_g::Tools_save_pattern(this, this, LayoutFile::standSheetFile()); }

void TInfo_peup::TexteRadioClick(int kind)
{
    const auto& kinds = StandRecords::textKinds();
    // Clamped to the kinds that exist: an index of -1, no selection, becomes 0.
    textKind_ = qBound(0, kind, kinds.size() - 1);
    // The memo is rebound to the column of the chosen text kind.
    if (QWidget* memo = control("Memo1")) FieldLink::bind(memo, data_->mem_peup, kinds.at(textKind_).column);
    auto* list = built_.get<QListWidget>("ListBox_mots");
    Dataset* choices = data_->wwChoix_memo;
    if (!list || !choices) return;
    guarded([&] {
        // openKeywords fills wwChoix_memo for the kind; the list is then filled from its MOT_CLE
        // column.
        records_->openKeywords(textKind_);
        list->clear();
        for (choices->first(); !choices->eof(); choices->next())
            list->addItem(choices->value(QStringLiteral("MOT_CLE")).toString());
    });
}

void TInfo_peup::AjouterMotCleClick()
{
    auto* list = built_.get<QListWidget>("ListBox_mots");
    Dataset* choices = data_->wwChoix_memo;
    if (!list || !list->currentItem() || !choices || !choices->active()) return;
    guarded([&] {
        // The selected keyword must be found in wwChoix_memo; if not, nothing is added.
        if (!choices->locate(QStringLiteral("MOT_CLE"), list->currentItem()->text())) return;
        // Its French and English descriptions are passed with the product language to add to the
        // current text.
        records_->addKeyword(textKind_, Global_v::Langue_prod, choices->value(QStringLiteral("DESCRIP")).toString(),
                             choices->value(QStringLiteral("ANGLAIS")).toString());
    });
}

void TInfo_peup::NavigatorClick(int button)
{
    // A new stand starts with empty species boxes.
    if (button == DbNavigator::Insert) clearSpecies();
    // Every navigator click makes the stand the current key field and layer for the rest of the
    // program.
    Global_v::Champ_cle_courant = QStringLiteral("ID_PEUP");
    Global_v::Theme_actif = Global_v::Layer_peuplement;
}
