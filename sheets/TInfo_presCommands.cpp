// The prescription sheet's buttons, refresh and layout: thin handlers that hand the work to
// PrescriptionEditing, PrescriptionCommands and PrismCalculator.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUuid>

#include "documents/SheetPrints.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/SheetBuilder.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/PrescriptionCommands.h"
#include "sheets/PrismCalculator.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"
#include "shell/TSelect_mult.h"

namespace {

// Shown by the print and import buttons when their entry points (printPrescription,
// importFieldForm) have not been set.
const QString kNotYet = QStringLiteral("Cette fonction n'est pas encore disponible.");
const QString kUnsaved = QStringLiteral("Vous devez sauvegarder votre prescription !!!");

// Gives an empty string for a null, inactive or empty dataset and for a null field, so every
// caller below passes "" in those cases instead of failing.
QString value(Dataset* ds, const char* field)
{
    if (!ds || !ds->active() || ds->isEmpty()) return {};
    const QVariant v = ds->value(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

void TInfo_pres::connectCommands()
{
    // Connects a button only when a control of that name was built; a name with no control is
    // skipped.
    const auto click = [this](const char* name, void (TInfo_pres::*slot)()) {
        if (auto* b = built_.get<QToolButton>(QLatin1String(name))) connect(b, &QToolButton::clicked, this, slot);
    };
    click("Button1", &TInfo_pres::Button1Click);
    click("Button6", &TInfo_pres::Button6Click);
    click("SpeedButton12", &TInfo_pres::SpeedButton12Click);
    click("SpeedButton13", &TInfo_pres::SpeedButton13Click);
    click("SpeedButton4", &TInfo_pres::SpeedButton4Click);
    click("SpeedButton5", &TInfo_pres::SpeedButton5Click);
    click("SpeedButton6", &TInfo_pres::SpeedButton6Click);
    click("Button4", &TInfo_pres::Button4Click);
    click("Button5", &TInfo_pres::Button5Click);
    click("SpeedButton3", &TInfo_pres::SpeedButton3Click);
    click("Button9", &TInfo_pres::Button9Click);
    click("SpeedButton8", &TInfo_pres::SpeedButton8Click);
    click("SpeedButton9", &TInfo_pres::SpeedButton9Click);
    click("SpeedButton11", &TInfo_pres::SpeedButton11Click);
    // SpeedButton2 appends the French and English descriptions of the List_memo choice to DESCRIP
    // and keeps the record in editing; the other two keyword buttons use the French text for both
    // languages.
    connect(built_.get<QToolButton>("SpeedButton2"), &QToolButton::clicked, this,
            [this] { keyword("List_memo", QStringLiteral("DESCRIP"), true, true); });
    connect(built_.get<QToolButton>("SpeedButton7"), &QToolButton::clicked, this,
            [this] { keyword("wwDBLookupCombo15", QStringLiteral("MOD_INTERV"), false, false); });
    connect(built_.get<QToolButton>("SpeedButton10"), &QToolButton::clicked, this,
            [this] { keyword("wwDBLookupCombo16", QStringLiteral("JUST_PPMV"), false, false); });
    connect(built_.get<QToolButton>("Button10"), &QToolButton::clicked, this, [this] { editing_->saveDescription(); });
    for (const char* name : {"Button2", "Button3"})
        connect(built_.get<QToolButton>(QLatin1String(name)), &QToolButton::clicked, this, [this] { editing_->saveTexts(); });
    // Envelope for every line, then for the current line.
    auto* all = built_.get<QComboBox>("wwDBLookupCombo1");
    // activated fires only on a user's choice, so filling the combo from code does not rewrite
    // every line's envelope.
    connect(all, QOverload<int>::of(&QComboBox::activated), this, [this, all] { editing_->setEnvelopeForAll(all->currentText()); });
    auto* one = built_.get<QComboBox>("wwDBLookupCombo5");
    connect(one, QOverload<int>::of(&QComboBox::activated), this, [this] { editing_->postLine(); });
}

bool TInfo_pres::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving DBMemo1 saves the texts; the event is then passed on unchanged, so the filter never
    // consumes it.
    if (event->type() == QEvent::FocusOut && watched == control("DBMemo1")) editing_->saveTexts();
    return QWidget::eventFilter(watched, event);
}

// ---- Refresh ----

void TInfo_pres::DataSource5DataChange()
{
    // Before build() there is no editing object, so data changes arriving early are ignored.
    if (!editing_) return;
    // The calculator and the footer are reset only when the editing object reports a change of
    // prescription.
    if (editing_->prescriptionChanged()) {
        resetCalculator();
        wwDBGrid3UpdateFooter();
    }
}

void TInfo_pres::resetCalculator()
{
    // Zeroes the plot count and the 24 slot editors (PP_ess1 to PP_ess8, then H_ess and D_ess
    // likewise); a missing editor is skipped.
    if (auto* plots = built_.get<QLineEdit>("Nbr_de_parcelle")) plots->setText(QStringLiteral("0"));
    for (int i = 1; i <= 8; ++i)
        for (const char* prefix : {"PP_ess", "H_ess", "D_ess"})
            if (auto* e = built_.get<QLineEdit>(QLatin1String(prefix) + QString::number(i))) e->setText(QStringLiteral("0"));
}

void TInfo_pres::wwDBGrid3UpdateFooter()
{
    auto* footer = built_.get<QTableWidget>("wwDBGrid3_footer");
    if (!footer || !DataModule1) return;
    // Empty when Inf_pres has no current record; the totals are then asked for an empty number.
    const QString number = value(DataModule1->Inf_pres, "NO_PRESC");
    QStringList texts;
    try {
        texts = PrismCalculator::footer(PrismCalculator::totals(DataModule1->Inf_pres->database(), number));
    } catch (const DatasetError& e) {
        // On a dataset error the message is shown and the footer keeps its previous texts.
        Messages::show(e.text);
        return;
    }
    // The footers of columns 1 to 7 (the species column has none).
    for (int i = 0; i < texts.size(); ++i) {
        // setItem takes ownership and replaces the item already there; text i goes to column i +
        // 1, so texts[0] fills column 1.
        auto* item = new QTableWidgetItem(texts[i]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footer->setItem(0, i + 1, item);
    }
}

// ---- Layout ----

void TInfo_pres::showEvent(QShowEvent* event)
{
    // build() runs its work only once, and it must come first: control() finds nothing until the
    // controls exist.
    build();
    SheetBuilder::showBuiltChildren(this);
    QWidget::showEvent(event);
    if (!DataModule1) return;
    // The layout-saving button is visible only in administrator mode.
    control("Button6")->setVisible(Global_v::Mode_administrateur);
    const QStringList keys =
        PrescriptionEditing::layoutKeys(Global_v::No_agence_courant, value(DataModule1->Banque_t, "ENV_BUDGET"));
    // Each key's layout file is applied in turn, so a later key's positions override an earlier
    // one's.
    for (const QString& key : keys) Apply_pattern_agence(key);
}

void TInfo_pres::Apply_pattern_agence(const QString& No_agence)
{
    build();
    // An empty key reads the "01" layout file.
    Form_tools_g::Tools_apply_pattern(this, LayoutFile::prescriptionSheetFile(No_agence.isEmpty() ? QStringLiteral("01")
                                                                                                 : No_agence));
}

void TInfo_pres::Button6Click()
{
    QString key;
    // A cancelled key prompt saves nothing.
    if (!Form_tools_g::askPatternKey(&key)) return;
    Form_tools_g::Tools_save_pattern(control("Button6"), this, LayoutFile::prescriptionSheetFile(key));
}

QString TInfo_pres::ReturnGuid()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) return {};
    // For example a 36-character key of five hex groups, 8-4-4-4-12, in upper case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void TInfo_pres::closeEvent(QCloseEvent* event)
{
    if (DataModule1) {
        // Unsaved changes are cancelled on close, and the stored plan ids are cleared so they
        // cannot be paired with list rows filled after reopening.
        if (prescriptionEditing()) DataModule1->Inf_pres->cancel();
        for (Dataset* ds : {DataModule1->wwChoix_peup, DataModule1->wwChoix_parc}) ds->close();
    }
    planIds_.clear();
    QWidget::closeEvent(event);
}

void TInfo_pres::Button1Click()
{
    QWidget* panel = control("Panel_description");
    auto* group = built_.get<QGroupBox>("GroupBox1");
    // The group's caption follows which panel is shown.
    if (panel->isVisible()) {
        group->setTitle(QStringLiteral("Identification et description de la parcelle"));
        panel->hide();
    } else {
        group->setTitle(QStringLiteral("Description de l'intervention"));
        panel->show();
        panel->raise();
    }
}

// ---- Texts ----

void TInfo_pres::keyword(const char* list, const QString& memoField, bool byLanguage, bool keepEditing)
{
    auto* combo = built_.get<DbLookupCombo>(QLatin1String(list));
    // Without a combo or a chosen key nothing is appended.
    if (!combo || combo->currentKey().isEmpty()) return;
    const QString french = combo->currentValue(QStringLiteral("DESCRIP")).toString();
    // With byLanguage false the English text is the French one.
    const QString english = byLanguage ? combo->currentValue(QStringLiteral("ANGLAIS")).toString() : french;
    editing_->appendKeyword(memoField, french, english, Global_v::Langue_prod, keepEditing);
}

// ---- Commands ----

void TInfo_pres::SpeedButton12Click()
{
    // Printing is refused while the prescription is being edited.
    if (prescriptionEditing()) {
        Messages::show(kUnsaved);
        return;
    }
    if (!printPrescription) {
        Messages::show(kNotYet);
        return;
    }
    // Scale 0 prints at the lot's own scale.
    printPrescription(0);
}

void TInfo_pres::printAtScaleClick()
{
    // As "Impr.": what is printed is the prescription as stored, never values still held.
    if (prescriptionEditing()) {
        Messages::show(kUnsaved);
        return;
    }
    if (!printPrescription) {
        Messages::show(kNotYet);
        return;
    }
    // A cancelled scale prompt prints nothing.
    if (const std::optional<int> scale = SheetPrints::askScale()) printPrescription(*scale);
}

bool TInfo_pres::redrawMapImage() const
{
    auto* box = built_.get<QCheckBox>("CheckBox1");
    return box && box->isChecked();
}

void TInfo_pres::clearRedrawMapImage()
{
    if (auto* box = built_.get<QCheckBox>("CheckBox1")) box->setChecked(false);
}

void TInfo_pres::SpeedButton13Click()
{
    // Import is allowed only while editing; afterwards the search tree follows the records again.
    if (!prescriptionEditing()) {
        Messages::show(QStringLiteral("Vous devez être en édition/insertion."));
        return;
    }
    if (!importFieldForm) {
        Messages::show(kNotYet);
        return;
    }
    importFieldForm();
    TF_recherche::followRecords();
}

void TInfo_pres::SpeedButton4Click()
{
    // Read before renumbering, since afterwards the record carries the new number; an empty answer
    // means nothing was renumbered and the search tree is left alone.
    const QString former = value(DataModule1->Inf_pres, "NO_PRESC");
    const QString renumbered = commands_->renumber();
    if (!renumbered.isEmpty()) TF_recherche::followRecords(former, renumbered);
}

void TInfo_pres::SpeedButton5Click()
{
    if (!commands_->canMove()) return;
    // Cleared first so that the move receives only what the selection window sets, an empty key if
    // nothing was chosen.
    Global_v::Id_prop_rattache.clear();
    // The selection window deletes itself when it closes (its exec does): made on the heap.
    auto* dialog = new TSelect_mult(this);
    // Select_mult points at the window only while InitSel_multiple runs.
    Select_mult = dialog;
    dialog->InitSel_multiple(this, QStringLiteral("M"));
    Select_mult = nullptr;
    if (commands_->move(Global_v::Id_prop_rattache)) TF_recherche::followRecords();
}

void TInfo_pres::SpeedButton6Click()
{
    if (!prescriptionEditing()) return;
    Dataset* lines = DataModule1->Banque_t;
    QStringList codes;
    // With no lines dataset, an inactive one or no code_act field, col is -1, the loop never runs
    // and the list of codes stays empty.
    const int col = lines && lines->active() ? lines->fieldIndex(QStringLiteral("code_act")) : -1;
    for (int row = 0; col >= 0 && row < lines->recordCount(); ++row) codes << lines->valueAt(row, col).toString();
    // Uses the shared Valid_fonct when it exists, otherwise a local TValid_fonct that lasts only
    // for this call.
    if (Valid_fonct) {
        Valid_fonct->Aff_pres_type(codes, this);
    } else {
        TValid_fonct standIn;
        standIn.Aff_pres_type(codes, this);
    }
}

void TInfo_pres::Button4Click()
{
    auto* plan = built_.get<QListWidget>("List_trav_paf");
    auto* transfer = built_.get<QListWidget>("List_transf");
    // The two lists and planIds_ are cleared together because row i of each list pairs with
    // planIds_[i].
    plan->clear();
    transfer->clear();
    planIds_.clear();
    try {
        for (const auto& item : commands_->loadPlan(value(DataModule1->Inf_pres, "ID_PROP"))) {
            auto* a = new QListWidgetItem(item.text, plan);
            a->setFlags(a->flags() | Qt::ItemIsUserCheckable);
            a->setCheckState(Qt::Unchecked);
            // One blank checkable row is added to the transfer list for each plan row, so the
            // transfer checks line up by index.
            auto* b = new QListWidgetItem(QString(), transfer);
            b->setFlags(b->flags() | Qt::ItemIsUserCheckable);
            b->setCheckState(Qt::Unchecked);
            planIds_ << item.id;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // The group is shown even after an error.
    control("GroupBox5")->show();
}

QVector<qlonglong> TInfo_pres::checkedPlanItems(const char* list) const
{
    QVector<qlonglong> ids;
    auto* widget = built_.get<QListWidget>(QLatin1String(list));
    // Stops at the shorter of the list and planIds_; with 5 rows and 5 ids, rows 0 to 4 are
    // checked.
    for (int i = 0; widget && i < widget->count() && i < planIds_.size(); ++i)
        if (widget->item(i)->checkState() == Qt::Checked) ids << planIds_[i];
    return ids;
}

void TInfo_pres::Button5Click()
{
    commands_->transfer(value(DataModule1->Inf_pres, "NO_PRESC"), value(DataModule1->Inf_pres, "ID_PROP"),
                        checkedPlanItems("List_transf"));
    TF_recherche::followRecords();  // the prescription's caption lists its works
}

void TInfo_pres::SpeedButton3Click()
{
    // Erases the works checked in the plan list, not those checked in the transfer list.
    commands_->erase(value(DataModule1->Inf_pres, "ID_PROP"), checkedPlanItems("List_trav_paf"));
}

void TInfo_pres::Button9Click()
{
    // The area is passed as typed; reading the text is left to the commands object.
    commands_->setProgrammedArea(value(DataModule1->Inf_pres, "ID_PROP"), checkedPlanItems("List_trav_paf"),
                                 built_.get<QLineEdit>("Edit1")->text());
}

void TInfo_pres::SpeedButton8Click()
{
    control("GroupBox6")->show();
    control("GroupBox6")->raise();
}

void TInfo_pres::SpeedButton9Click()
{
    QVector<PrismCalculator::Slot> entries;
    // Eight slots, each holding the PP, H and D texts of the editors with the same number.
    for (int i = 1; i <= 8; ++i) {
        const QString n = QString::number(i);
        entries.push_back({built_.get<QLineEdit>("PP_ess" + n)->text(), built_.get<QLineEdit>("H_ess" + n)->text(),
                           built_.get<QLineEdit>("D_ess" + n)->text()});
    }
    // The calculator group closes only on Outcome::Done; the footer is refreshed in every case.
    if (PrismCalculator::compute(*DataModule1->wwPresc_inv, built_.get<QLineEdit>("Nbr_de_parcelle")->text(), entries) ==
        PrismCalculator::Outcome::Done)
        control("GroupBox6")->hide();
    wwDBGrid3UpdateFooter();
}

void TInfo_pres::SpeedButton11Click()
{
    Dataset* presc = DataModule1->Inf_pres;
    // Runs only while editing, since it writes a field of the current record.
    if (!prescriptionEditing()) return;
    try {
        const auto share = PrismCalculator::removedShare(
            PrismCalculator::totals(presc->database(), value(presc, "NO_PRESC")));
        // An empty share leaves PTNM_TOT unchanged.
        if (share) presc->field(QStringLiteral("PTNM_TOT")).setValue(*share);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}
