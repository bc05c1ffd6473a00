/*
 * The quote window. It has an owner box with accent-blind search, a grid of the owner's works
 * lines, and a form of seven category lists and texts plus remarks, bound to the quote dataset.
 * Init must run first: it builds the widgets once, creates quotes_ over the main and quote
 * connections, loads owners, category lists and rates, and binds the form. Each later action runs
 * through guarded, which turns a DatasetError into a message. Choosing an owner loads its lines.
 * Clicking exactly one line opens or creates its quote and enables editing, while any other
 * selection disables it. Printing writes the session's selection, prints, then removes it. Closing
 * posts a pending edit and refuses to close if that fails.
 */
#include "billing/TDDM_DevisOperation.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "billing/QuoteDatabase.h"
#include "billing/QuotePrinting.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "platform/TextTests.h"
#include "platform/WrapRow.h"
#include "reports/ReportDataSource.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

// Cleared by the destructor and by closeEvent, but only while it points at this window.
TDDM_DevisOperation* DDM_DevisOperation = nullptr;

namespace {

// Init resets copied, so a window just opened pastes nothing until Copier is pressed.
OperationQuotes::Clipboard clipboard; // lives as long as the program; its flag per window

// When no images path is set, pictures live under the geomatics path.
QString imagesRoot() { return Global_v::Path_images.isEmpty() ? Global_v::Path_geomatique : Global_v::Path_images; }

// The items' search keys, beside their names.
constexpr int SearchKeyRole = Qt::UserRole + 1;

// Offers the owners holding the typed text anywhere in their name, without regard to case or
// accents ("lev" offers "Lévesque, Denis"), as the selection dialog finds them.
class AccentBlindCompleter : public QCompleter {
public:
    // Matching uses the folded keys stored under SearchKeyRole, anywhere in the name, and the
    // popup shows the matches.
    AccentBlindCompleter(QAbstractItemModel* model, QObject* parent) : QCompleter(model, parent)
    {
        setCompletionRole(SearchKeyRole);
        setCaseSensitivity(Qt::CaseSensitive);  // both sides are folded already
        setFilterMode(Qt::MatchContains);
        setCompletionMode(QCompleter::PopupCompletion);
    }
    // The typed text is folded the same way as the stored keys, so that both sides compare alike.
    QStringList splitPath(const QString& path) const override { return {TextTests::searchKey(path)}; }
    // The box receives the display name, not the folded key.
    QString pathFromIndex(const QModelIndex& index) const override { return index.data(Qt::DisplayRole).toString(); }
};

} // namespace

// No widgets are made here; Init builds them on its first call. The session key is the one current
// at construction.
TDDM_DevisOperation::TDDM_DevisOperation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DDM_DevisOperation"));
    setWindowTitle(QStringLiteral("Devis d'opération"));
    setAutoFillBackground(true);
    session_ = Global_v::Cle_session;
    printer_ = std::make_shared<ReportEnginePrint>(this);
}

TDDM_DevisOperation::~TDDM_DevisOperation()
{
    if (DDM_DevisOperation == this) DDM_DevisOperation = nullptr;
}

// The order must follow categories(): Init fills Lists[i] from entry i.
QVector<Dataset*> TDDM_DevisOperation::lists() const
{
    return {DataModule1->FDM_Lookup_Proprio,   DataModule1->FDM_Lookup_Acces,     DataModule1->FDM_Lookup_Mitigation,
            DataModule1->FDM_Lookup_Traficabilite, DataModule1->FDM_Lookup_Faconnage, DataModule1->FDM_Lookup_Debardage,
            DataModule1->FDM_Lookup_Transport};
}

// The override cursor is restored because ImpressionClick sets it before work that may throw.
bool TDDM_DevisOperation::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DatasetError& e) {
        QApplication::restoreOverrideCursor();
        Messages::show(e.text);
        return false;
    }
}

void TDDM_DevisOperation::build()
{
    // Docked over the map beside a sheet the window may be narrower than the lines and the quote
    // side by side: the quote then goes under the lines, and the window scrolls from its left,
    // where its close button stays.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("X"), this);
    cancel->setObjectName(QStringLiteral("Fermer"));
    cancel->setToolTip(QStringLiteral("Fermer"));
    cancel->setFixedWidth(32);
    top->addWidget(cancel);
    top->addWidget(new QLabel(QStringLiteral("Propriétaire"), this));
    Owner = new QComboBox(this);
    Owner->setObjectName(QStringLiteral("Owner"));
    Owner->setMinimumWidth(240);
    Owner->setEditable(true);
    Owner->setInsertPolicy(QComboBox::NoInsert);
    // It works on the box's own model, so the search keys Init stores as item data are what it
    // matches.
    auto* search = new AccentBlindCompleter(Owner->model(), Owner);
    Owner->setCompleter(search);
    top->addWidget(Owner);
    top->addStretch();
    layout->addLayout(top);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    // Its prescription, code and treatment columns in sight, never a strip.
    Grid->setMinimumWidth(Grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 44);
    Grid->setMinimumHeight(160);

    auto* quoteSide = new QWidget(this);
    auto* quoteLayout = new QVBoxLayout(quoteSide);
    quoteLayout->setContentsMargins(0, 0, 0, 0);
    auto* quoteBox = new QGroupBox(QStringLiteral("Devis"), quoteSide);
    auto* form = new QGridLayout(quoteBox);
    const auto& categories = QuoteDatabase::categories();
    // Row i holds the label, the item list and the text of categories()[i]; Lists and Texts grow
    // in the same order.
    for (int i = 0; i < categories.size(); ++i) {
        form->addWidget(new QLabel(QString::fromUtf8(categories[i].label), quoteBox), i, 0);
        auto* list = new QComboBox(quoteBox);
        list->setMinimumWidth(120);
        auto* text = new QLineEdit(quoteBox);
        text->setObjectName(QString::fromLatin1(categories[i].column));
        Lists << list;
        Texts << text;
        form->addWidget(list, i, 1);
        form->addWidget(text, i, 2);
        // A choice of the user (never the window's own refilling of the list).
        connect(list, QOverload<int>::of(&QComboBox::activated), this, [this, i](int item) { categoryChosen(i, item); });
        connect(text, &QLineEdit::editingFinished, this, [this, i] { categoryLeft(i); });
    }
    // The remarks take the row after the seven categories and span the list and text columns.
    form->addWidget(new QLabel(QStringLiteral("Remarques"), quoteBox), categories.size(), 0);
    Remarques = new QPlainTextEdit(quoteBox);
    Remarques->setObjectName(QStringLiteral("D_Remarques"));
    form->addWidget(Remarques, categories.size(), 1, 1, 2);
    form->setColumnStretch(2, 1);
    quoteLayout->addWidget(quoteBox, 1);

    // The record's commands, then the prints: on one line, or two when the side is narrow.
    const auto row = [quoteSide](std::initializer_list<QWidget*> widgets) {
        auto* bar = new QWidget(quoteSide);
        auto* line = new QHBoxLayout(bar);
        line->setContentsMargins(0, 0, 6, 0);
        for (QWidget* w : widgets) line->addWidget(w);
        line->addStretch();
        return bar;
    };
    Enregistrer = new QPushButton(QStringLiteral("Enregistrer"), quoteSide);
    Copier = new QPushButton(QStringLiteral("Copier"), quoteSide);
    Coller = new QPushButton(QStringLiteral("Coller"), quoteSide);
    auto* normes = new QPushButton(QStringLiteral("Normes de façonnage"), quoteSide);
    auto* impression = new QPushButton(QStringLiteral("Impression"), quoteSide);
    Recreer = new QCheckBox(QStringLiteral("Recréer les images"), quoteSide);
    quoteLayout->addWidget(new WrapRow(row({Enregistrer, Copier, Coller}), row({normes, impression, Recreer}), quoteSide));
    // The lines and the quote side, placed side by side or stacked as the width allows.
    Sides = new WrapRow(Grid, quoteSide, this);
    layout->addWidget(Sides, 1);

    connect(Owner, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ownerChosen(Owner->currentText()); });
    // A name picked among those offered: the owner chosen, unless the list has chosen it already.
    connect(search, QOverload<const QString&>::of(&QCompleter::activated), this,
            [this](const QString& name) {
                // Queued, so it runs after the box has handled the choice. The check skips the
                // owner already loaded, so its lines are not reloaded twice.
                const int item = Owner->findText(name);
                if (item < 0 || chosenOwner_ == name) return;
                Owner->setCurrentIndex(item);
                ownerChosen(name);
            },
            Qt::QueuedConnection);
    // Enter on a name typed in part: the one owner it designates, or a word saying why none is.
    // Once the list and its completer have taken the key (the box and the list both pass it on).
    connect(Owner->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The key can arrive more than once; the flag folds it into one queued call.
        if (ownerTypedPending_) return;
        ownerTypedPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            ownerTypedPending_ = false;
            ownerTyped();
        }, Qt::QueuedConnection);
    });
    connect(Grid, &QTableView::clicked, this, &TDDM_DevisOperation::linesSelected);
    connect(Enregistrer, &QPushButton::clicked, this, &TDDM_DevisOperation::EnregistrerClick);
    connect(Copier, &QPushButton::clicked, this, &TDDM_DevisOperation::CopierClick);
    connect(Coller, &QPushButton::clicked, this, &TDDM_DevisOperation::CollerClick);
    connect(normes, &QPushButton::clicked, this, &TDDM_DevisOperation::NormesClick);
    connect(impression, &QPushButton::clicked, this, &TDDM_DevisOperation::ImpressionClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

bool TDDM_DevisOperation::Init()
{
    // Without the quote connection nothing below can be prepared, so the window stays hidden.
    if (!DataModule1 || !DataModule1->ADOConnection_FDM().isOpen()) {
        const QString error = DataModule1 ? DataModule1->lastError() : QString();
        Messages::show(QStringLiteral("La base de données des devis %1 n'est pas ouverte : le devis d'opération ne "
                                      "peut pas être préparé.%2")
                           .arg(TDataModule1::quoteDatabaseLabel(),
                                error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return false;
    }
    // Grid stays null until build has run, so the widgets are made only once.
    if (!Grid) build();
    // The main connection comes first, the quote connection second, as OperationQuotes takes them.
    quotes_ = std::make_unique<OperationQuotes>(DataModule1->ADOConnection_kaldo(), DataModule1->ADOConnection_FDM());
    quotes_->describeQuotes();
    lines_ = DataModule1->FDM_Inf_Pres;
    quote_ = DataModule1->FDM_DevisOperation;
    const bool ok = guarded([&] {
        Dataset* owners = DataModule1->FDM_listePrescription;
        owners->close();
        owners->open();
        QStringList names;
        for (owners->first(); !owners->eof(); owners->next()) names << owners->field(QStringLiteral("Nom")).asString();
        // Sorted with NameOrder::less. The folded keys below are then computed once, per item.
        std::sort(names.begin(), names.end(), NameOrder::less);
        Owner->clear();
        Owner->addItems(names);
        for (int i = 0; i < names.size(); ++i) Owner->setItemData(i, TextTests::searchKey(names[i]), SearchKeyRole);
        // No owner is chosen, and chosenOwner_ is empty, so ownerTyped does not take a stale name
        // for a choice.
        Owner->setCurrentIndex(-1);
        chosenOwner_.clear();
        const auto& categories = QuoteDatabase::categories();
        const QVector<Dataset*> all = lists();
        for (int i = 0; i < all.size(); ++i) {
            Dataset* list = all[i];
            list->close();
            list->open();
            Lists[i]->clear();
            const QString suffix = QString::fromLatin1(categories[i].suffix);
            for (list->first(); !list->eof(); list->next())
                Lists[i]->addItem(list->field("Type_" + suffix).asString(), list->field("Description_" + suffix).asString());
            Lists[i]->setCurrentIndex(-1);
        }
        DataModule1->FDM_Lookup_Taux->close();
        DataModule1->FDM_Lookup_Taux->open();
        auto* model = new DatasetModel(lines_, this);
        model->setColumns({"NO_PRESC", "CODE_INT", "CODE_TRAV", "TRAITEMENT", "SUPERF_P", "ETAT", "ENV_BUDGET"});
        for (const auto& [f, c] : {std::pair{"NO_PRESC", "No.presc"}, {"CODE_INT", "Code interne"}, {"CODE_TRAV", "Code"},
                                   {"TRAITEMENT", "Traitement"}, {"SUPERF_P", "Superficie"}, {"ETAT", "Etat"},
                                   {"ENV_BUDGET", "Env.budget"}})
            model->setHeaderCaption(f, c);
        model->setReadOnly(true);
        model->attachView(Grid);
        // Texts[i] is bound to the quote column of categories()[i].
        for (int i = 0; i < categories.size(); ++i) FieldLink::bind(Texts[i], quote_, QString::fromLatin1(categories[i].column));
        FieldLink::bind(Remarques, quote_, QStringLiteral("D_Remarques"));
    });
    if (!ok) return false;
    QString error;
    // The standards template is installed under the geomatics path. A failure is shown, but the
    // window still opens.
    if (!Global_v::Path_geomatique.isEmpty() && !QuotePrinting::installStandards(Global_v::Path_geomatique, &error))
        Messages::show(error);
    clipboard.copied = false;
    // Nothing is shown until an owner and then one line are chosen, and editing stays disabled
    // until then.
    lines_->close();
    quote_->close();
    SetDevisEditingEnabled(false);
    show();
    return true;
}

void TDDM_DevisOperation::OpenDevisPresc(qlonglong id)
{
    guarded([&] { OperationQuotes::openQuote(*quote_, id); });
}

// The owner box, the grid and the print buttons stay enabled either way.
void TDDM_DevisOperation::SetDevisEditingEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(Enregistrer), static_cast<QWidget*>(Copier), static_cast<QWidget*>(Coller),
                       static_cast<QWidget*>(Remarques)})
        w->setEnabled(on);
    for (QComboBox* list : Lists) list->setEnabled(on);
    for (QLineEdit* text : Texts) text->setEnabled(on);
}

void TDDM_DevisOperation::ownerChosen(const QString& owner)
{
    chosenOwner_ = owner;
    // The former owner's quote is posted before its lines are replaced and the quote closed, so
    // typed text is kept.
    SetDevisEditingEnabled(false);
    guarded([&] {
        if (quote_->isEditing()) quote_->post();
        quotes_->openWorksLines(*lines_, owner, QDate::currentDate());
        quote_->close();
        Grid->resizeColumnsToContents();
    });
}

void TDDM_DevisOperation::ownerTyped()
{
    const QString typed = Owner->lineEdit()->text().trimmed();
    // The list's activated signal has already loaded this owner.
    if (!chosenOwner_.isEmpty() && typed == chosenOwner_) return;  // chosen already, from the list
    if (typed.isEmpty()) {
        Messages::show(QStringLiteral("Tapez le nom du propriétaire, ou une partie de son nom, puis choisissez-le dans "
                                      "la liste offerte."));
        return;
    }
    const QString key = TextTests::searchKey(typed);
    QVector<int> holding;
    // An exact name, ignoring case, replaces any partial matches collected before it. For example,
    // with "Leroy, Paul" listed before "Roy" and "roy" typed, "Leroy, Paul" may be collected
    // first; then "Roy" matches exactly, so holding becomes that one item.
    for (int i = 0; i < Owner->count(); ++i) {
        if (Owner->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            holding = {i};
            break;
        }
        if (Owner->itemData(i, SearchKeyRole).toString().contains(key)) holding << i;
    }
    if (holding.size() == 1) {
        Owner->setCurrentIndex(holding.first());
        ownerChosen(Owner->itemText(holding.first()));
        return;
    }
    if (holding.isEmpty()) {
        Messages::show(QStringLiteral("Aucun propriétaire n'a « %1 » dans son nom : aucun n'est choisi. Corrigez le "
                                      "nom tapé.").arg(typed));
        return;
    }
    Messages::show(QStringLiteral("« %1 » se trouve dans le nom de %2 propriétaires : choisissez le vôtre dans la "
                                  "liste offerte (flèches, puis Entrée), ou tapez davantage de son nom.")
                       .arg(typed).arg(holding.size()));
    // The popup of offered names is opened for the user to pick one.
    Owner->lineEdit()->setFocus();
    Owner->completer()->complete();
}

// Empty while no owner's lines are open. Grid rows are read by row number from lines_, which the
// model shows row for row.
QVector<OperationQuotes::Chosen> TDDM_DevisOperation::chosenLines() const
{
    QVector<OperationQuotes::Chosen> chosen;
    if (!lines_ || !lines_->active() || !Grid->selectionModel()) return chosen;
    const int id = lines_->fieldIndex(QStringLiteral("bt_ID"));
    const int presc = lines_->fieldIndex(QStringLiteral("NO_PRESC"));
    // In the order the user chose them.
    for (const QModelIndex& row : Grid->selectionModel()->selectedRows())
        chosen << OperationQuotes::Chosen{lines_->valueAt(row.row(), id).toLongLong(),
                                          lines_->valueAt(row.row(), presc).toString()};
    return chosen;
}

void TDDM_DevisOperation::linesSelected()
{
    const auto chosen = chosenLines();
    // Zero or several lines leave nothing to edit. currentLine_ keeps the last line chosen alone.
    if (chosen.size() != 1) {
        SetDevisEditingEnabled(false);
        return;
    }
    guarded([&] {
        currentLine_ = chosen[0].btId;
        quotes_->selectLine(*quote_, chosen[0].btId, chosen[0].noPresc, QDate::currentDate());
        SetDevisEditingEnabled(true);
    });
}

void TDDM_DevisOperation::categoryChosen(int category, int item)
{
    // No item was chosen.
    if (item < 0) return;
    guarded([&] {
        OperationQuotes::appendCategory(*quote_, QString::fromLatin1(QuoteDatabase::categories()[category].column),
                                        Lists[category]->itemData(item).toString());
    });
}

void TDDM_DevisOperation::categoryLeft(int category)
{
    guarded([&] { OperationQuotes::leaveCategory(*quote_, QString::fromLatin1(QuoteDatabase::categories()[category].column)); });
}

// The quote saved is the one of currentLine_, the last line chosen alone.
void TDDM_DevisOperation::EnregistrerClick()
{
    guarded([&] { OperationQuotes::save(*quote_, currentLine_, QDate::currentDate()); });
}

// The seven texts are copied as they are shown; the remarks are not copied.
void TDDM_DevisOperation::CopierClick()
{
    clipboard.texts.clear();
    for (QLineEdit* text : Texts) clipboard.texts << text->text();
    clipboard.copied = true;
}

void TDDM_DevisOperation::CollerClick()
{
    guarded([&] { OperationQuotes::paste(*quote_, clipboard); });
}

void TDDM_DevisOperation::NormesClick()
{
    TemplatePrint::Request request;
    request.templatePath = QuotePrinting::standardsPath(Global_v::Path_geomatique);
    request.output = Global_v::Mode_administrateur ? TemplatePrint::Output::Designer : TemplatePrint::Output::Preview;
    // One row with a single null column "ligne".
    request.rows = std::make_shared<ReportTable>(QStringList{"ligne"}, QVector<QVector<QVariant>>{{QVariant()}});
    printer_->print(request);
}

void TDDM_DevisOperation::ImpressionClick()
{
    const auto chosen = chosenLines();
    if (chosen.isEmpty()) {
        Messages::show(QStringLiteral("Veuillez sélectionner un élément dans la liste"));
        return;
    }
    guarded([&] {
        // A pending edit is posted first, so the document prints what was typed.
        if (quote_->isEditing()) quote_->post();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The site map of the property of the line chosen last.
        const QString idProp = queryValue(DataModule1->ADOConnection_kaldo(),
                                          QStringLiteral("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :p"),
                                          {{"p", chosen.last().noPresc}})
                                   .toString();
        const QString noAct = queryValue(DataModule1->ADOConnection_kaldo(),
                                         QStringLiteral("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :i"), {{"i", idProp}})
                                  .toString();
        const QString folder = Paths::join({imagesRoot(), QStringLiteral("JPG_PRES")});
        QDir().mkpath(Paths::native(folder));
        const QString siteMap = Paths::join({folder, QStringLiteral("p_%1.jpg").arg(noAct)});
        // Redrawn only when a map maker is set and the picture is missing or "Recréer les images"
        // is checked.
        if (siteMap_ && (Recreer->isChecked() || !QFileInfo::exists(Paths::resolve(siteMap))))
            siteMap_->make(siteMap, idProp, OperationQuotes::mapPrescriptions(chosen));
        TemplatePrint::Request request;
        request.templatePath = QuotePrinting::quoteLayoutPath(Global_v::Path_geomatique);
        request.builtIn = QuotePrinting::QuoteLayoutResource;
        // The layout's text decides whether the rows are one per line or one per directive.
        request.rows = quotes_->documentRows(session_, chosen, imagesRoot(),
                                             OperationQuotes::shapeOf(QuotePrinting::layoutText(request.templatePath)));
        request.output = Global_v::Mode_administrateur ? TemplatePrint::Output::Designer : TemplatePrint::Output::Preview;
        // Restored before the modal print, so the preview does not keep the wait cursor.
        QApplication::restoreOverrideCursor();
        printer_->print(request);
        // The session's tmp_sel rows are removed once the print returns.
        quotes_->removeSelection(session_);
    });
}

// True when there is nothing to post. Otherwise it returns post's own result, or false after
// showing a DatasetError.
bool TDDM_DevisOperation::keepTyped()
{
    if (!DataModule1 || !quote_) return true;
    try {
        if (quote_->isEditing()) return quote_->post();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    return true;
}

void TDDM_DevisOperation::closeEvent(QCloseEvent* event)
{
    if (DataModule1 && quote_) {
        if (!keepTyped()) {
            // The window stays open with the edit in place.
            event->ignore(); // the typed quote is not lost
            return;
        }
        // The datasets Init opened are closed, so a later Init reopens them fresh.
        for (Dataset* ds : lists()) ds->close();
        DataModule1->FDM_Lookup_Taux->close();
        DataModule1->FDM_listePrescription->close();
        lines_->close();
        quote_->close();
    }
    if (DDM_DevisOperation == this) DDM_DevisOperation = nullptr;
    event->accept();
    // The window deletes itself once the event loop returns; the global pointer was cleared just
    // before.
    deleteLater();
}
