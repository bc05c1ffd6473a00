/*
 * Drives the transfer of one invoice or prescription dispatch in three independent pairs of
 * validate then transfer commands: administrative, forest and geomatic. Choosing an invoice
 * (ShowStuff) or a dispatch (wwDBLookupCombo2CloseUp) loads selection_; afterLoading clears every
 * earlier validation result, redraws the lines and enables only the three validation buttons. Each
 * transfer button is enabled only by a successful validation of the selection now loaded, and the
 * administrative one also requires the criteria and year it was validated with. The rejection list
 * under the lines feeds the correction tools (delay, date, land class, lots, envelope), several of
 * which reload the selection afterwards. Settings, built by programSettings from the program's
 * globals, supply the connection, paths and the callbacks into the map.
 */
#include "billing/TTrans_fact.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/AdministrativeTransfer.h"
#include "billing/ForestTransfer.h"
#include "billing/GeomaticTransfer.h"
#include "billing/LotCorrection.h"
#include "billing/TransferGrid.h"
#include "billing/TransferPrints.h"
#include "documents/OwnTemplatePrint.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Questions.h"
#include "platform/Paths.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

// True while a dispatch is loaded, false for an invoice; the delay and land-class corrections
// receive it.
bool Mode_envoi = false;
// Cleared by both the destructor and closeEvent, each only while it still points at this window.
TTrans_fact* Trans_fact = nullptr;

namespace {

// Created without a parent; the layout that receives the button reparents it.
QPushButton* button(const QString& caption, const QString& hint = QString())
{
    auto* b = new QPushButton(caption);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

} // namespace

// Without DataModule1 the connection stays default; without F_main the projection, worksLayer and
// showExport stay unset, which the geomatic commands test before calling them.
TTrans_fact::Settings TTrans_fact::programSettings()
{
    Settings s;
    if (DataModule1) s.db = DataModule1->ADOConnection_kaldo();
    s.context = TValid_fonct::dataModuleContext();
    s.dataRoot = Global_v::Path_geomatique;
    s.sessionKey = Global_v::Cle_session;
    s.administrator = Global_v::Mode_administrateur;
    s.exportFolder = Paths::userFolder();
    if (F_main) {
        s.epsg = F_main->mapSettings.epsg();
        // Looks the map up at each call instead of capturing it, and yields null when the main
        // window, its map or the works layer is missing.
        s.worksLayer = [] {
            MapWorkspace* map = F_main ? F_main->mapWorkspace() : nullptr;
            return map ? map->vectorLayer(Global_v::Layer_travaux) : nullptr;
        };
        s.showExport = [](const QString& path, const QString& layerName) {
            if (!F_main) return;
            // The new file replaces a layer of the same name on the map.
            if (MapWorkspace* map = F_main->mapWorkspace()) map->removeLayer(layerName);
            // The exported file's folder is added as a theme under the layer name just removed.
            F_main->AjoutTheme(QFileInfo(path).absolutePath(), layerName);
        };
    }
    return s;
}

TTrans_fact::TTrans_fact(const Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Trans_fact"));
    setWindowTitle(QStringLiteral("Transfert de facture/prescription"));
    setAutoFillBackground(true); // docked over the map: the map must not show through
    // The validations receive the same connection this window loads and corrects with.
    settings_.context.main = settings_.db;
    // On cancel the text keeps its incoming value and false is returned; Button2Click relies on
    // that to keep its default agency code.
    askText = [this](const QString& title, const QString& prompt, QString& text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
        if (ok) text = answer;
        return ok;
    };
    // The designer is offered only when the caller allows it and the user is an administrator; a
    // template that fails to load shows nothing.
    showPrint = [this](const TransferPrints::Print& p, bool allowDesigner) {
        OwnTemplatePrint print(p.templatePath, p.name, p.rows, p.extra, p.builtIn);
        if (print.load()) print.show(allowDesigner && settings_.administrator, this);
    };
    // build creates every widget that FormCreate then fills, so the order cannot be swapped.
    build();
    FormCreate();
}

TTrans_fact::~TTrans_fact()
{
    if (Trans_fact == this) Trans_fact = nullptr;
}

void TTrans_fact::build()
{
    // Two rows over the lines: what to transfer (the invoice or the dispatch, and the window's
    // close button), then how (destination, year and criteria, the three groups of commands, the
    // prints and their templates). Each row fits a window docked over the map of a 1280-pixel
    // screen without clipping a caption.
    auto* choice = new QGridLayout;
    choice->addWidget(new QLabel(QStringLiteral("Numéro de la facture à transférer")), 0, 0);
    wwDBLookupCombo1 = new QComboBox;
    // Room for a whole "number    date" item.
    wwDBLookupCombo1->setMinimumContentsLength(QStringLiteral("0000000000    0000-00-00").size());
    wwDBLookupCombo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    wwDBLookupCombo1->setMaxVisibleItems(18);
    // Lets eventFilter see the combo's FocusIn.
    wwDBLookupCombo1->installEventFilter(this);
    choice->addWidget(wwDBLookupCombo1, 1, 0);
    Label_no_fact = new QLabel(QStringLiteral("---"));
    choice->addWidget(Label_no_fact, 2, 0);
    choice->addWidget(new QLabel(QStringLiteral("Numéro d'envoi de prescription à transférer")), 0, 1);
    wwDBLookupCombo2 = new QComboBox;
    // Ten digits plus four characters of margin.
    wwDBLookupCombo2->setMinimumContentsLength(QStringLiteral("0000000000").size() + 4);
    wwDBLookupCombo2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->addWidget(wwDBLookupCombo2, 1, 1, Qt::AlignLeft);
    auto* bitBtn2 = button(QStringLiteral("Fermer"));
    choice->addWidget(bitBtn2, 0, 3, Qt::AlignTop | Qt::AlignRight);
    // The empty third column takes the spare width, pushing the close button to the right edge.
    choice->setColumnStretch(2, 1);
    choice->setHorizontalSpacing(24);

    auto* top = new QHBoxLayout;
    auto* destination = new QGroupBox(QStringLiteral("Destination"));
    auto* destinationLayout = new QVBoxLayout(destination);
    RadioGroup1 = new QButtonGroup(this);
    // Button ids 0 to 2 are cast to TransferSelection::Destination when a dispatch is loaded, so
    // this order must follow that enumeration.
    const char* destinations[] = {"Sigga - Administratif", "Sigga - Forestier", "Bureau"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(destinations[i]));
        RadioGroup1->addButton(radio, i);
        destinationLayout->addWidget(radio);
    }
    // The administrative destination is checked at start.
    RadioGroup1->button(0)->setChecked(true);
    top->addWidget(destination, 0, Qt::AlignTop);

    auto* yearBox = new QVBoxLayout;
    yearBox->addWidget(new QLabel(QStringLiteral("Année du programme")));
    // settings_ is initialised before the constructor body, so today's year is already available
    // here.
    L_annee = new QLineEdit(QString::number(settings_.today.year()));
    L_annee->setMaximumWidth(70);
    yearBox->addWidget(L_annee);
    auto* criteriaButton = button(QStringLiteral("Critères"));
    yearBox->addWidget(criteriaButton);
    yearBox->addStretch();
    top->addLayout(yearBox);

    auto group = [&](const QString& title, QPushButton* a, QPushButton* b) {
        auto* g = new QGroupBox(title);
        auto* l = new QVBoxLayout(g);
        l->addWidget(a);
        l->addWidget(b);
        return g;
    };
    SpeedButton4 = button(QStringLiteral("Validation "));
    SpeedButton1 = button(QStringLiteral("Transfert"));
    SpeedButton15 = button(QStringLiteral("Validation "));
    SpeedButton16 = button(QStringLiteral("Transfert"));
    SpeedButton17 = button(QStringLiteral("Validation "));
    SpeedButton18 = button(QStringLiteral("Transfert"));
    top->addWidget(group(QStringLiteral("Administratif"), SpeedButton4, SpeedButton1), 0, Qt::AlignTop);
    top->addWidget(group(QStringLiteral("Forestier"), SpeedButton15, SpeedButton16), 0, Qt::AlignTop);
    top->addWidget(group(QStringLiteral("Géomatique"), SpeedButton17, SpeedButton18), 0, Qt::AlignTop);

    auto* prints = new QVBoxLayout;
    auto* speedButton2 = button(QStringLiteral("Transmission"));
    auto* speedButton3 = button(QStringLiteral("Réclamation"));
    auto* speedButton14 = button(QStringLiteral("Envoi presc."));
    auto* button2 = button(QStringLiteral("Transfert vers banque_f"));
    // One width for the column, with room on both sides of the longest caption: a caption that
    // fills its button to the border reads as cut.
    int caption = 0;
    for (QPushButton* b : {speedButton2, speedButton3, speedButton14, button2})
        caption = qMax(caption, b->fontMetrics().horizontalAdvance(b->text()));
    for (QPushButton* b : {speedButton2, speedButton3, speedButton14, button2}) {
        // All four buttons get the same minimum: for a longest caption of 150 pixels and an
        // average character of 7, that is 150 + 14 + 16 = 180 pixels.
        b->setMinimumWidth(caption + 2 * b->fontMetrics().averageCharWidth() + 16);
        prints->addWidget(b);
    }
    prints->addStretch();
    top->addLayout(prints);
    FileListBox_rtm = new QListWidget;
    FileListBox_rtm->setMinimumWidth(140);
    FileListBox_rtm->setMaximumHeight(130);
    // Stretch 1 gives the template list whatever width the other groups leave.
    top->addWidget(FileListBox_rtm, 1, Qt::AlignTop);

    wwDBGrid1 = new QTableWidget;
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(20);

    // The rejection list and its tools; the criteria box lies over the list when shown.
    Liste_rejet = new QTableWidget(1, 4);
    Liste_rejet->horizontalHeader()->hide();
    Liste_rejet->verticalHeader()->hide();
    Liste_rejet->verticalHeader()->setDefaultSectionSize(20);
    Liste_rejet->setSelectionBehavior(QAbstractItemView::SelectRows);
    Liste_rejet->setSelectionMode(QAbstractItemView::SingleSelection);
    Liste_rejet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Starting widths; showRejections recomputes the first three from their contents.
    const int widths[] = {64, 108, 336, 64};
    for (int i = 0; i < 4; ++i) Liste_rejet->setColumnWidth(i, widths[i]);
    // The last column stretches, which is why showRejections sizes only the first three.
    Liste_rejet->horizontalHeader()->setStretchLastSection(true);
    GroupBox_criteres = new QGroupBox(QStringLiteral("Ne pas valider et transférer"));
    auto* criteriaLayout = new QVBoxLayout(GroupBox_criteres);
    CheckBox_eco = new QCheckBox(QStringLiteral("Les sous-régions écologiques"));
    CheckBox_exec = new QCheckBox(QStringLiteral("Les exécutant des travaux"));
    CheckBox_eco->setChecked(true);
    CheckBox_exec->setChecked(true);
    criteriaLayout->addWidget(CheckBox_eco);
    criteriaLayout->addWidget(CheckBox_exec);
    criteriaLayout->addStretch();
    // Hidden until the Critères button toggles it in Button1Click.
    GroupBox_criteres->hide();

    auto* speedButton5 = button(QStringLiteral("Retardé"), QStringLiteral("Retire le rapport de la facture"));
    auto* speedButton9 = button(QStringLiteral("Imprimer"), QStringLiteral("Imprime la liste des erreurs"));
    auto* speedButton12 = button(QStringLiteral("Date"), QStringLiteral("Modifie la date de la prescription en erreur"));
    auto* speedButton13 = button(QStringLiteral("Classe"), QStringLiteral("Modifie la classe de terrain"));
    auto* speedButton8 = button(QStringLiteral("Rafraîchir"), QStringLiteral("Rafraichi le tablea des erreurs"));
    Edit12 = new QLineEdit;
    Edit12->setMaximumWidth(40);
    auto* commands = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{speedButton5, speedButton9, speedButton12, speedButton13, Edit12,
                                                      speedButton8})
        commands->addWidget(w);
    commands->addStretch();
    auto* lots = new QGridLayout;
    lots->addWidget(new QLabel(QStringLiteral("Le lot no.")), 0, 0);
    lots->addWidget(new QLabel(QStringLiteral("doit être changé par")), 1, 0);
    for (int i = 0; i < 5; ++i) {
        EditLot[i] = new QLineEdit;
        // EditLot shows the prescription's current lots; EditNew stays read-only and is filled
        // only by focusing it, through EditEnter, from the candidate selected in ListBox_lots.
        EditLot[i]->setReadOnly(true);
        EditNew[i] = new QLineEdit;
        EditNew[i]->setReadOnly(true);
        EditNew[i]->installEventFilter(this);
        lots->addWidget(EditLot[i], 0, i + 1);
        lots->addWidget(EditNew[i], 1, i + 1);
    }
    ListBox_lots = new QListWidget;
    ListBox_lots->setMaximumHeight(90);
    lots->addWidget(ListBox_lots, 2, 1, 1, 4);
    auto* speedButton7 = button(QStringLiteral("Modifier"), QStringLiteral("Modifie l'entete de la prescription"));
    lots->addWidget(speedButton7, 2, 5, Qt::AlignTop);
    auto* envelopes = new QGroupBox(QStringLiteral("Changement d'enveloppe"));
    auto* envelopeLayout = new QVBoxLayout(envelopes);
    ListBox2 = new QListWidget;
    ListBox2->setMaximumHeight(90);
    SpeedButton19 = button(QStringLiteral("Changer ..."));
    // Shown only once an envelope has been clicked in ListBox2.
    SpeedButton19->hide();
    envelopeLayout->addWidget(ListBox2);
    envelopeLayout->addWidget(SpeedButton19);
    auto* tools = new QVBoxLayout;
    tools->addLayout(commands);
    tools->addLayout(lots);
    tools->addWidget(envelopes);

    auto* bottom = new QHBoxLayout;
    auto* listStack = new QVBoxLayout;
    listStack->addWidget(Liste_rejet);
    listStack->addWidget(GroupBox_criteres);
    bottom->addLayout(listStack, 3);
    bottom->addLayout(tools, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addLayout(top);
    // The lines take three parts of the height, the rejections and tools two.
    layout->addWidget(wwDBGrid1, 3);
    layout->addLayout(bottom, 2);

    // activated is emitted only for a choice made by the user, not for the setCurrentIndex(-1)
    // calls in FormCreate or ShowStuff.
    connect(wwDBLookupCombo1, QOverload<int>::of(&QComboBox::activated), this, [this] { ShowStuff(); });
    connect(wwDBLookupCombo2, QOverload<int>::of(&QComboBox::activated), this, [this] { wwDBLookupCombo2CloseUp(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(speedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(speedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(speedButton14, &QPushButton::clicked, this, [this] { SpeedButton14Click(); });
    connect(button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(SpeedButton15, &QPushButton::clicked, this, [this] { SpeedButton15Click(); });
    connect(SpeedButton16, &QPushButton::clicked, this, [this] { SpeedButton16Click(); });
    connect(SpeedButton17, &QPushButton::clicked, this, [this] { SpeedButton17Click(); });
    connect(SpeedButton18, &QPushButton::clicked, this, [this] { SpeedButton18Click(); });
    connect(criteriaButton, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(speedButton5, &QPushButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(speedButton9, &QPushButton::clicked, this, [this] { SpeedButton9Click(); });
    connect(speedButton12, &QPushButton::clicked, this, [this] { SpeedButton12Click(); });
    connect(speedButton13, &QPushButton::clicked, this, [this] { SpeedButton13Click(); });
    connect(speedButton8, &QPushButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(speedButton7, &QPushButton::clicked, this, [this] { SpeedButton7Click(); });
    connect(SpeedButton19, &QPushButton::clicked, this, [this] { SpeedButton19Click(); });
    connect(ListBox2, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
    connect(bitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(Liste_rejet, &QTableWidget::cellClicked, this, [this](int row, int) { Liste_rejetSelectCell(row); });
    connect(Liste_rejet, &QTableWidget::cellDoubleClicked, this, [this] { Liste_rejetDblClick(); });
    // A clicked line becomes the one the corrections act on.
    connect(wwDBGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { currentLine_ = row; });
    // A transfer writes under the criteria and year that were validated, never others.
    connect(CheckBox_eco, &QCheckBox::toggled, this, [this] { criteriaChanged(); });
    connect(CheckBox_exec, &QCheckBox::toggled, this, [this] { criteriaChanged(); });
    connect(L_annee, &QLineEdit::textChanged, this, [this] { criteriaChanged(); });
}

void TTrans_fact::FormCreate()
{
    // All six commands stay off until an invoice or a dispatch is loaded.
    for (QPushButton* b : {SpeedButton4, SpeedButton1, SpeedButton15, SpeedButton16, SpeedButton17, SpeedButton18})
        b->setEnabled(false);
    // A failing query leaves whatever lists were filled before the error, and the rest empty.
    guarded([&] {
        const TransferGrid::Choices choices = TransferGrid::choices(settings_.db, settings_.dataRoot);
        for (const QString& path : choices.templates) {
            auto* item = new QListWidgetItem(QFileInfo(path).fileName(), FileListBox_rtm);
            item->setData(Qt::UserRole, path);
        }
        ListBox2->addItems(choices.envelopes);
        // factureIds_ runs parallel to the combo's items, index for index; ShowStuff and
        // Button2Click rely on it, and a removal must happen in both, as ShowStuff does.
        factureIds_ = choices.invoiceIds;
        wwDBLookupCombo1->addItems(choices.invoiceLabels);
        // No item is shown as chosen, so the user must pick one to trigger a load.
        wwDBLookupCombo1->setCurrentIndex(-1);
        wwDBLookupCombo2->addItems(choices.dispatches);
        wwDBLookupCombo2->setCurrentIndex(-1);
    });
    updateHints();
}

// Pops every override cursor, however many the work had set, so none stays stuck after an error;
// exceptions other than DatasetError pass through.
void TTrans_fact::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DatasetError& e) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        Messages::show(e.text);
    }
}

bool TTrans_fact::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Entering the drop-down is the user's click or key; focus that comes back when a popup,
        // a message box or a preview closes is not, and must not undo the loaded invoice's state.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus from a click, Tab, Backtab or a shortcut counts as entering; the three listed
        // reasons do not.
        const bool entered = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                             reason != Qt::OtherFocusReason;
        // Entering the invoice combo disables the administrative validation until a new choice
        // reloads and afterLoading enables it again.
        if (watched == wwDBLookupCombo1 && entered) wwDBLookupCombo1Enter();
        // Focus into a new-lot box copies the selected candidate whatever the focus reason.
        for (int i = 0; i < 5; ++i)
            if (watched == EditNew[i]) EditEnter(i);
    }
    // The event is never consumed; the watched widget still receives it.
    return QWidget::eventFilter(watched, event);
}

// The year is trimmed, so spaces typed around it do not count as a change against
// validatedCriteria_.
TransferCriteria TTrans_fact::criteria() const
{
    TransferCriteria c;
    c.programmeYear = L_annee->text().trimmed();
    c.skipEcoRegions = CheckBox_eco->isChecked();
    c.skipExecutants = CheckBox_exec->isChecked();
    return c;
}

void TTrans_fact::criteriaChanged()
{
    // This only disables: returning to the validated values does not enable the transfer again; a
    // new validation does.
    if (criteria() != validatedCriteria_) SpeedButton1->setEnabled(false);
    updateHints();
}

void TTrans_fact::wwDBLookupCombo1Enter()
{
    SpeedButton4->setEnabled(false);
    updateHints();
}

// The validation buttons are left as they are; afterLoading or loadingFailed decides them.
void TTrans_fact::beforeLoading()
{
    // Whatever happens next, nothing validated before may be transferred.
    for (QPushButton* b : {SpeedButton1, SpeedButton16, SpeedButton18}) b->setEnabled(false);
    updateHints();
}

// Clears the grid through afterLoading, then turns the validations that afterLoading enabled back
// off, so after a failure all six commands are off.
void TTrans_fact::loadingFailed()
{
    selection_ = TransferSelection();
    afterLoading();
    for (QPushButton* b : {SpeedButton4, SpeedButton15, SpeedButton17}) b->setEnabled(false);
    updateHints();
}

void TTrans_fact::ShowStuff()
{
    const int index = wwDBLookupCombo1->currentIndex();
    // An index of -1 or one past factureIds_ loads nothing and leaves the current state untouched.
    if (index < 0 || index >= factureIds_.size()) return;
    Mode_envoi = false;
    beforeLoading();
    bool loaded = false;
    guarded([&] {
        selection_ = TransferLoading::invoice(settings_.db, factureIds_[index]);
        Label_no_fact->setText(selection_.number);
        afterLoading();
        // Set only after the grid is redrawn, so an exception in invoice() or afterLoading leads
        // to loadingFailed.
        loaded = true;
        // An invoice loaded with no lines, which the database also confirms empty, is offered for
        // deletion; on yes it leaves factureIds_ and the combo at the same index.
        if (selection_.lines.isEmpty() && TransferLoading::isEmptyInvoice(settings_.db, selection_.number)) {
            if (Questions::yes(Questions::Id::DeleteEmptyInvoice)) {
                TransferLoading::deleteInvoice(settings_.db, selection_.factureId);
                selection_ = TransferSelection();
                factureIds_.remove(index);
                wwDBLookupCombo1->removeItem(index);
                wwDBLookupCombo1->setCurrentIndex(-1);
                Label_no_fact->setText(QStringLiteral("---"));
            }
        } else if (selection_.droppedLines > 0) {
            Messages::show(TransferLoading::droppedLinesMessage(selection_));
        }
    });
    if (!loaded) loadingFailed();
}

void TTrans_fact::wwDBLookupCombo2CloseUp()
{
    // -1 means no dispatch is chosen.
    if (wwDBLookupCombo2->currentIndex() < 0) return;
    Mode_envoi = true;
    beforeLoading();
    bool loaded = false;
    guarded([&] {
        // The destination radio is read at load time only; changing it afterwards does not reload
        // the dispatch.
        selection_ = TransferLoading::dispatch(settings_.db, wwDBLookupCombo2->currentText(),
                                               TransferSelection::Destination(RadioGroup1->checkedId()));
        afterLoading();
        loaded = true;
    });
    if (!loaded) loadingFailed();
}

// Whatever was validated belongs to the previous selection: all three results are cleared and the
// first line becomes current.
void TTrans_fact::afterLoading()
{
    currentLine_ = 0;
    validation_ = AdministrativeValidationResult();
    forest_ = ForestValidationResult();
    geomaticRows_.clear();
    showLines();
    SpeedButton4->setEnabled(true);
    SpeedButton15->setEnabled(true);
    SpeedButton17->setEnabled(true);
    SpeedButton1->setEnabled(false);
    SpeedButton16->setEnabled(false);
    SpeedButton18->setEnabled(false); // an export follows a clean check of the invoice now loaded
    updateHints();
}

// Each column is the wider of its title plus 16 and its character count plus two in digit widths:
// a 10-character column with 7-pixel digits gets 84 pixels unless its title needs more.
void TTrans_fact::showLines()
{
    const TransferLines& lines = selection_.shown();
    const QVector<TransferGrid::Column> columns = TransferGrid::lineColumns(lines);
    const QFontMetrics metrics = wwDBGrid1->fontMetrics();
    wwDBGrid1->clear();
    wwDBGrid1->setColumnCount(columns.size());
    QStringList titles;
    for (const TransferGrid::Column& c : columns) titles << c.title;
    wwDBGrid1->setHorizontalHeaderLabels(titles);
    wwDBGrid1->setRowCount(lines.size());
    for (int col = 0; col < columns.size(); ++col) {
        // Room for the title too: a one-character column still shows it.
        const int title = metrics.horizontalAdvance(columns[col].title) + 16;
        wwDBGrid1->setColumnWidth(col, qMax(title, (columns[col].chars + 2) * metrics.horizontalAdvance(QLatin1Char('0'))));
        for (int row = 0; row < lines.size(); ++row)
            wwDBGrid1->setItem(row, col, new QTableWidgetItem(TransferGrid::cellText(columns[col], lines.rows[row].value(columns[col].queryColumn))));
    }
    // Selects the first row, matching currentLine_ reset to 0 in afterLoading.
    if (lines.size() > 0) wwDBGrid1->selectRow(0);
}

// Runs the administrative validation with the criteria as they stand, and records those criteria
// so a later change can disable the transfer.
void TTrans_fact::SpeedButton4Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AdministrativeValidation validation(settings_.context);
    const TransferCriteria now = criteria();
    AdministrativeValidationResult result = validation.run(selection_, now);
    QApplication::restoreOverrideCursor();
    // A run that stopped with no rejection and no folder keeps the earlier result and list, but
    // never leaves the transfer enabled.
    if (result.stopped && result.rejections.isEmpty() && result.folder.isEmpty()) {
        SpeedButton1->setEnabled(false); // the preparation stopped: the list stays as it was
        updateHints();
        return;
    }
    validation_ = result;
    validatedCriteria_ = now;
    geomaticRows_.clear(); // the list is the new validation's
    showRejections();
    SpeedButton1->setEnabled(validation_.transferAllowed());
    updateHints();
}

void TTrans_fact::showRejections()
{
    const QVector<Rejection> listed = listedRejections();
    Liste_rejet->clearContents();
    // One extra row stays empty, so the list is never without rows, even with no rejection.
    Liste_rejet->setRowCount(listed.size() + 1); // the last row stays empty
    const QFontMetrics metrics = Liste_rejet->fontMetrics();
    // Each column as wide as its longest text (a prescription number whole), the message within reason.
    int widths[] = {64, metrics.horizontalAdvance(QStringLiteral("0000000000000")), 336, 64};
    for (int row = 0; row < listed.size(); ++row) {
        const QStringList cells = TransferGrid::rejectionCells(listed[row]);
        for (int c = 0; c < 4; ++c) {
            Liste_rejet->setItem(row, c, new QTableWidgetItem(cells[c]));
            // A text widens its column up to 640 pixels at most; longer ones are clipped.
            widths[c] = qMax(widths[c], qMin(metrics.horizontalAdvance(cells[c]), 640));
        }
    }
    // Only the first three columns are set; the last stretches.
    for (int c = 0; c < 3; ++c) Liste_rejet->setColumnWidth(c, widths[c] + 16);
}

// Reloads the lines only for administrative selections, then always validates again, even when the
// reload failed.
void TTrans_fact::SpeedButton8Click()
{
    guarded([&] {
        if (selection_.administrative()) {
            selection_.lines = TransferLoading::reloadLines(settings_.db, selection_);
            showLines();
        }
    });
    SpeedButton4Click();
}

void TTrans_fact::SpeedButton1Click()
{
    // The button's enabled state is not relied on alone: both the result and the unchanged
    // criteria are checked again.
    if (!validation_.transferAllowed() || criteria() != validatedCriteria_) {
        Messages::show(QStringLiteral("Validez d'abord la facture ou l'envoi sans erreur avec ces critères."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The validation connection is fetched without being opened.
    AdministrativeTransfer transfer(settings_.db, QSqlDatabase::database(settings_.context.validationConnection, false),
                                    validation_.folder);
    QStringList renamed;
    // renamed receives the names the done message lists.
    const bool ok = transfer.run(selection_, validatedCriteria_, &renamed);
    QApplication::restoreOverrideCursor();
    Messages::show(ok ? transfer.doneMessage(renamed) : transfer.error());
}

// If the validation throws, result stays default, so forest_ is reset and the forest transfer
// turns off.
void TTrans_fact::SpeedButton15Click()
{
    ForestValidationResult result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded([&] { result = ForestValidation(settings_.context).run(selection_); });
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    forest_ = result;
    SpeedButton16->setEnabled(forest_.transferAllowed());
    updateHints();
    // A stopped run keeps its lines unprinted: the stop's own message has been shown.
    if (!forest_.stopped && !forest_.memo.isEmpty())
        guarded([&] { showPrint(TransferPrints::forestMessages(forest_.memo), false); });
}

void TTrans_fact::SpeedButton16Click()
{
    if (!forest_.transferAllowed()) {
        Messages::show(QStringLiteral("Validez d'abord sans erreur les données forestières de la facture ou de l'envoi."));
        return;
    }
    ForestTransfer transfer(settings_.db, QSqlDatabase::database(settings_.context.validationConnection, false),
                            forest_.folder, settings_.context.columnKind);
    QStringList renamed;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = transfer.run(selection_, &renamed);
    QApplication::restoreOverrideCursor();
    // A failed transfer shows only its error; its memo is not printed.
    if (!ok) return Messages::show(transfer.error());
    if (!transfer.memo().isEmpty()) guarded([&] { showPrint(TransferPrints::forestMessages(transfer.memo()), false); });
    Messages::show(transfer.doneMessage(renamed));
}

// Validates against the map's works layer, or against none when the map is missing.
void TTrans_fact::SpeedButton17Click()
{
    GeomaticTransfer geomatic(settings_.db, settings_.worksLayer ? settings_.worksLayer() : nullptr);
    QVector<Rejection> rows;
    QString error;
    bool ok = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded([&] { ok = geomatic.validate(selection_, &rows, &error); });
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // A failed validation disables the export; its error is shown only when it has text.
    if (!ok) {
        SpeedButton18->setEnabled(false);
        updateHints();
        if (!error.isEmpty()) Messages::show(error);
        return;
    }
    // Rows accumulate over repeated runs until afterLoading or a new administrative validation
    // clears them.
    geomaticRows_ += rows; // below the rows already listed
    showRejections();
    // The export is allowed only when this run added no rows, whatever earlier runs listed.
    SpeedButton18->setEnabled(rows.isEmpty());
    updateHints();
}

void TTrans_fact::SpeedButton18Click()
{
    // The handler can be reached while the button is disabled; a disabled export does nothing.
    if (!SpeedButton18->isEnabled()) return;
    GeomaticTransfer geomatic(settings_.db, settings_.worksLayer ? settings_.worksLayer() : nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GeomaticTransfer::Outcome outcome = geomatic.exportPolygons(selection_, settings_.exportFolder, settings_.epsg);
    // The map is updated only when a file was written and the callback exists.
    if (outcome.written && settings_.showExport) settings_.showExport(outcome.path, outcome.layerName);
    QApplication::restoreOverrideCursor();
    Messages::show(outcome.message);
}

QString TTrans_fact::chosenTemplate() const
{
    const QListWidgetItem* item = FileListBox_rtm->currentItem();
    // An item that is current but not selected counts as no choice, giving an empty path.
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

void TTrans_fact::SpeedButton2Click()
{
    guarded([&] {
        showPrint(TransferPrints::invoice(settings_.db, selection_, TransferPrints::Document::Transmission,
                                          settings_.dataRoot, chosenTemplate()), true);
    });
}

void TTrans_fact::SpeedButton3Click()
{
    guarded([&] {
        showPrint(TransferPrints::invoice(settings_.db, selection_, TransferPrints::Document::Reclamation,
                                          settings_.dataRoot, chosenTemplate()), true);
    });
}

void TTrans_fact::SpeedButton14Click()
{
    guarded([&] { showPrint(TransferPrints::dispatch(selection_, settings_.dataRoot, chosenTemplate()), true); });
}

void TTrans_fact::SpeedButton9Click()
{
    const QVector<Rejection> rejections = listedRejections();
    // An empty list would print its heading alone.
    if (rejections.isEmpty()) {
        Messages::show(QStringLiteral("La liste des erreurs est vide : il n'y a rien à imprimer."));
        return;
    }
    guarded([&] {
        showPrint(TransferPrints::errors(settings_.db, settings_.sessionKey, rejections, QDateTime::currentDateTime()),
                  false);
    });
}

void TTrans_fact::Liste_rejetSelectCell(int row)
{
    // Maps the rejection row to the index of its line in the shown lines.
    currentLine_ = TransferGrid::lineOfRejection(listedRejections(), row, selection_.shown().size());
    // An index at or past the grid's rows selects nothing, but still becomes the current line.
    if (currentLine_ < wwDBGrid1->rowCount()) wwDBGrid1->selectRow(currentLine_);
}

InvoiceCorrections::CurrentLine TTrans_fact::line() const
{
    return TransferGrid::currentLine(selection_.shown(), currentLine_);
}

Rejection TTrans_fact::selectedRejection() const
{
    const int row = Liste_rejet->currentRow();
    const QVector<Rejection> listed = listedRejections();
    // The empty last row, or no selection, gives an empty Rejection.
    return row >= 0 && row < listed.size() ? listed[row] : Rejection();
}

// Shows the five current lots of the current line and remembers its prescription for
// SpeedButton7Click; the candidate lots come only from an open validation connection.
void TTrans_fact::Liste_rejetDblClick()
{
    ListBox_lots->clear();
    const TransferLines& lines = selection_.shown();
    // The candidate list is already emptied when this returns for a non-administrative selection
    // or a line past the end.
    if (!selection_.administrative() || currentLine_ >= lines.size()) return;
    lotPrescription_ = lines.text(currentLine_, QStringLiteral("No_presc"));
    lotShown_.clear();
    for (int i = 0; i < 5; ++i) {
        lotShown_ << lines.text(currentLine_, QStringLiteral("Plot%1").arg(i + 1));
        EditLot[i]->setText(lotShown_.last());
    }
    const QSqlDatabase sigga = QSqlDatabase::database(settings_.context.validationConnection, false);
    if (!sigga.isOpen()) return;
    guarded([&] {
        ListBox_lots->addItems(LotCorrection::candidates(sigga, lines.text(currentLine_, QStringLiteral("No_prod")),
                                                         lines.text(currentLine_, QStringLiteral("Unite_c")),
                                                         lines.text(currentLine_, QStringLiteral("Rang"))));
    });
}

void TTrans_fact::EditEnter(int box)
{
    if (box < 0 || box >= 5) return;
    // Copies the candidate only when one is both current and selected.
    if (const QListWidgetItem* item = ListBox_lots->currentItem(); item && item->isSelected())
        EditNew[box]->setText(item->text());
}

void TTrans_fact::SpeedButton7Click()
{
    // lotPrescription_ is set only by double-clicking a rejection.
    if (lotPrescription_.isEmpty()) {
        Messages::show(QStringLiteral("Double-cliquez d'abord sur une erreur de la liste pour voir les lots de la prescription."));
        return;
    }
    QStringList boxes;
    for (QLineEdit* e : EditNew) boxes << e->text();
    guarded([&] {
        // The shown lots are passed with the new ones; the boxes are cleared only when apply
        // succeeds.
        if (LotCorrection::apply(settings_.db, lotPrescription_, lotShown_, boxes))
            for (QLineEdit* e : EditNew) e->clear();
    });
}

void TTrans_fact::Button1Click() { GroupBox_criteres->setVisible(!GroupBox_criteres->isVisible()); }

void TTrans_fact::SpeedButton5Click()
{
    // A selection that is not administrative is refused before any change.
    if (!selection_.administrative()) return Messages::show(QStringLiteral("Choisissez d'abord une facture ou un envoi."));
    guarded([&] {
        // Each line's delay is written first; the reload below then drops it from the grid.
        InvoiceCorrections(settings_.db).delay(Mode_envoi, selection_.number, line());
        // The delayed line leaves the list at once: it shows what the database holds.
        selection_ = selection_.modeEnvoi
                         ? TransferLoading::dispatch(settings_.db, wwDBLookupCombo2->currentText(),
                                                     TransferSelection::Destination(RadioGroup1->checkedId()))
                         : TransferLoading::invoice(settings_.db, selection_.factureId);
        afterLoading();
    });
}

void TTrans_fact::Button2Click()
{
    // Only a loaded invoice qualifies; a dispatch is refused.
    if (!selection_.loaded || selection_.modeEnvoi)
        return Messages::show(QStringLiteral("Choisissez d'abord une facture."));
    if (!Questions::yes(Questions::Id::TransferInvoiceRenumbered)) return;
    // Cancelling the agency box keeps its default.
    QString code = QStringLiteral("01");
    askText(QStringLiteral("Entrer le numéro de l'agence pour le numéro de facture"), QStringLiteral("Entrer"), code);
    // Built from the loaded invoice, the agency code and today's date.
    const InvoiceCorrections::HistoryReturn in = TransferGrid::historyReturn(selection_, code, settings_.today);
    // Kept for the message, since the reload replaces selection_.number.
    const QString oldNumber = selection_.number;
    guarded([&] {
        const QString number = InvoiceCorrections(settings_.db).returnFromHistory(in);
        // An empty number means nothing came back; the list and selection stay as they were.
        if (number.isEmpty()) return;
        // The list and the grid show the invoice under its new number.
        const int index = factureIds_.indexOf(in.factureId);
        if (index >= 0)
            wwDBLookupCombo1->setItemText(index, TransferGrid::invoiceLabel(number, settings_.today));
        beforeLoading();
        selection_ = TransferLoading::invoice(settings_.db, in.factureId);
        Label_no_fact->setText(selection_.number);
        afterLoading();
        Messages::show(QStringLiteral("La facture %1 est revenue dans les travaux courants (banque_f) sous le numéro %2 : "
                                      "%3 ligne(s) transférée(s).")
                           .arg(oldNumber, number)
                           .arg(selection_.lines.size()));
    });
}

void TTrans_fact::SpeedButton12Click()
{
    const QSqlDatabase sigga = QSqlDatabase::database(settings_.context.validationConnection, false);
    // The date correction reads the validation connection, opened only by a validation, and is
    // refused without it.
    if (!sigga.isOpen()) return Messages::show(QStringLiteral("Lancez d'abord la validation."));
    // Acts on the rejection selected in the list and the current line.
    guarded([&] { InvoiceCorrections(settings_.db).correctDate(sigga, selectedRejection().message, line()); });
}

void TTrans_fact::SpeedButton13Click()
{
    if (!selection_.administrative()) return Messages::show(QStringLiteral("Choisissez d'abord une facture ou un envoi."));
    guarded([&] {
        const Rejection r = selectedRejection();
        // Edit12 holds the new land class.
        InvoiceCorrections(settings_.db).changeLandClass(Mode_envoi, selection_.number, r.message, r.prescribedWork,
                                                         line(), Edit12->text());
    });
}

void TTrans_fact::ListBox2Click() { SpeedButton19->setVisible(true); }

// Changes the envelope of the invoice number shown in the label; the callback reloads the invoice
// only when one is loaded.
void TTrans_fact::SpeedButton19Click()
{
    const QListWidgetItem* item = ListBox2->currentItem();
    if (!item) return;
    guarded([&] {
        // The reload callback runs inside guarded, so a reload failure is also reported.
        InvoiceCorrections(settings_.db).changeEnvelope(Label_no_fact->text(), item->text(), [this] {
            if (selection_.loaded && !selection_.modeEnvoi) {
                selection_ = TransferLoading::invoice(settings_.db, selection_.factureId);
                afterLoading();
            }
        });
    });
}

void TTrans_fact::BitBtn2Click() { close(); }

// The window deletes itself once closed; a new one must be created to reopen it.
void TTrans_fact::closeEvent(QCloseEvent* event)
{
    if (Trans_fact == this) Trans_fact = nullptr;
    event->accept();
    deleteLater();
}
