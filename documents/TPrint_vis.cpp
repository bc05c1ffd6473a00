/*
 * Runs the field-visit window. Its top half takes works groups, years and tenures as check lists,
 * and a search through FieldVisitForms enables the summary, detailed and form prints. Its lower
 * box takes a date period, a format and a works choice, looks up the visits done and prints them
 * either as a summary list or as one letter per visit type. Every print goes through
 * FieldVisitPrints with the same settings. Closing clears this session's rows in the database
 * before the dialog closes.
 */
#include "documents/TPrint_vis.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "documents/FieldVisitForms.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Dataset.h"
#include "platform/DateBox.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "shell/PickLists.h"
#include "platform/WaitCursor.h"

TPrint_vis* Print_vis = nullptr;

namespace {

// The displayed works groups, kept in this order; FieldVisitForms::groupCodes receives the ticked
// texts and turns them into codes.
const char* const groupItems[] = {"TP-Travaux préparatoires",  "PT-Préparation de terrain",
                                  "PL- Plantations",          "RG-Regarni ",
                                  "ER- Entretien de la régénération", "PP- Protection des peuplements",
                                  "CC- Coupes commerciales",  "CP- Coupes précommerciales",
                                  "DR- Drainage",             "AU- Autre"};

// Items can be checked and are enabled but cannot be selected, so only the check state carries the
// choice.
QListWidget* checkList(const QStringList& items, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Returns the texts of the checked items in list order; it is empty when nothing is checked.
QStringList ticked(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
}

QStringList all(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A failed lookup is reported and gives an empty list, so the window still opens with that list
// empty.
QStringList dictionary(const QSqlDatabase& db, const char* name)
{
    try {
        return PickLists::descriptions(db, QString::fromLatin1(name));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return {};
    }
}

} // namespace

TPrint_vis::TPrint_vis(const FieldVisitPrints::Settings& settings, bool administrator, QWidget* parent)
    : QDialog(parent), settings_(settings), administrator_(administrator)
{
    setObjectName(QStringLiteral("Print_vis"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Impression des formulaires de visite terrain"));

    QStringList groupTexts;
    for (const char* item : groupItems) groupTexts << QString::fromUtf8(item);
    groups_ = checkList(groupTexts, this);
    years_ = checkList(FieldVisitForms::yearItems(QDate::currentDate().year()), this);
    // Two columns, read across, scrolled down.
    years_->setFlow(QListView::LeftToRight);
    years_->setWrapping(true);
    // With 72-pixel cells and a fixed width of 2 × 72 + 24 = 168 pixels, two cells fit on each row
    // and the 24 leave room for the frame and the scroll bar.
    years_->setResizeMode(QListView::Adjust);
    years_->setGridSize(QSize(72, 20));
    years_->setFixedWidth(2 * 72 + 24);
    tenures_ = checkList(dictionary(settings.db, "TENURE"), this);
    visitTypes_ = checkList(dictionary(settings.db, "TYPE_RAP"), this);

    search_ = new QPushButton(QStringLiteral("Rechercher"), this);
    summary_ = new QPushButton(QStringLiteral("Liste sommaire"), this);
    detailed_ = new QPushButton(QStringLiteral("Liste détaillée"), this);
    form_ = new QPushButton(QStringLiteral("Formulaire "), this);
    mapResult_ = new QCheckBox(QStringLiteral("Résultat sur la carte"), this);
    mapResult_->setEnabled(false);
    // These prints stay off until a search finds at least one parcel.
    for (QPushButton* b : {summary_, detailed_, form_}) b->setEnabled(false);

    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(QStringLiteral("Choisir les groupes de travaux désirés"), this), 0, 0);
    choices->addWidget(new QLabel(QStringLiteral("Réalisés en ..."), this), 0, 1);
    choices->addWidget(new QLabel(QStringLiteral("Tenure(s)"), this), 0, 2);
    choices->addWidget(groups_, 1, 0);
    choices->addWidget(years_, 1, 1);
    choices->addWidget(tenures_, 1, 2);
    choices->setColumnStretch(0, 3);
    choices->setColumnStretch(1, 2);
    choices->setColumnStretch(2, 2);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{search_, summary_, detailed_, form_, mapResult_})
        buttons->addWidget(w);
    buttons->addStretch();

    auto* visits = new QGroupBox(QStringLiteral("Visites terrain réalisées"), this);
    // From the start of last year: the visits of the last season are in.
    from_ = new DateBox(visits, DateBox::Use::Unbound);
    to_ = new DateBox(visits, DateBox::Use::Unbound);
    // If today is in 2024, the period starts on 2023-01-01 and ends today.
    from_->setDate(QDate(QDate::currentDate().year() - 1, 1, 1));
    to_->setDate(QDate::currentDate());
    auto* format = new QGroupBox(QStringLiteral("Format"), visits);
    asList_ = new QRadioButton(QStringLiteral("Liste"), format);
    asLetter_ = new QRadioButton(QStringLiteral("Lettre"), format);
    asList_->setChecked(true);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(asList_);
    formatLayout->addWidget(asLetter_);
    auto* works = new QGroupBox(QStringLiteral("Travaux"), visits);
    toDo_ = new QRadioButton(QStringLiteral("À faire"), works);
    notToDo_ = new QRadioButton(QStringLiteral("À ne pas faire"), works);
    toDo_->setChecked(true);
    auto* worksLayout = new QVBoxLayout(works);
    worksLayout->addWidget(toDo_);
    worksLayout->addWidget(notToDo_);
    visitsPrint_ = new QPushButton(QStringLiteral("Imprimer"), visits);
    auto* visitsLayout = new QGridLayout(visits);
    visitsLayout->addWidget(new QLabel(QStringLiteral("Entre le"), visits), 0, 0);
    visitsLayout->addWidget(from_, 0, 1);
    visitsLayout->addWidget(new QLabel(QStringLiteral("et le"), visits), 1, 0);
    visitsLayout->addWidget(to_, 1, 1);
    visitsLayout->addWidget(format, 2, 0, 1, 2);
    visitsLayout->addWidget(visitTypes_, 0, 2, 4, 1);
    visitsLayout->addWidget(works, 0, 3, 2, 1);
    visitsLayout->addWidget(visitsPrint_, 2, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices, 1);
    layout->addLayout(buttons);
    layout->addWidget(visits);
    resize(820, 620);

    connect(search_, &QPushButton::clicked, this, &TPrint_vis::SpeedButton3Click);
    connect(form_, &QPushButton::clicked, this, &TPrint_vis::SpeedButton4Click);
    connect(detailed_, &QPushButton::clicked, this, &TPrint_vis::SpeedButton2Click);
    connect(summary_, &QPushButton::clicked, this, &TPrint_vis::SpeedButton1Click);
    connect(visitsPrint_, &QPushButton::clicked, this, &TPrint_vis::SpeedButton5Click);
}

TPrint_vis::~TPrint_vis()
{
    // The global is cleared only when it points to this window, so a newer window stored there
    // keeps its pointer.
    if (Print_vis == this) Print_vis = nullptr;
}

void TPrint_vis::SpeedButton3Click()
{
    // Groups and years are required, while tenures may all be left unchecked, which passes an
    // empty tenure list to the search.
    if (ticked(groups_).isEmpty() || ticked(years_).isEmpty()) {
        Messages::show(QStringLiteral("Cochez au moins un groupe de travaux et une année : rien n'a été cherché."));
        return;
    }
    WaitCursor wait;
    int found = 0;
    try {
        found = FieldVisitForms(settings_.db, settings_.sessionKey)
                    .search({FieldVisitForms::groupCodes(ticked(groups_)), FieldVisitForms::yearCodes(ticked(years_)),
                             FieldVisitForms::tenureCodes(ticked(tenures_))});
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return;
    }
    // An empty result leaves the print buttons as they were, enabled only if an earlier search
    // found rows.
    if (found == 0) {
        Messages::show(QStringLiteral("Aucune parcelle ne correspond aux groupes et aux années cochés : rien à "
                                      "imprimer."));
        return;
    }
    for (QPushButton* b : {summary_, detailed_, form_, visitsPrint_}) b->setEnabled(true);
}

void TPrint_vis::SpeedButton4Click() { printKind(FieldVisitPrints::Kind::Form); }
void TPrint_vis::SpeedButton2Click() { printKind(FieldVisitPrints::Kind::DetailedList); }
void TPrint_vis::SpeedButton1Click() { printKind(FieldVisitPrints::Kind::SummaryList); }

// A null print or a failed load shows nothing and gives no message here. administrator_ is passed
// on to show().
void TPrint_vis::printKind(FieldVisitPrints::Kind kind)
{
    try {
        auto print = FieldVisitPrints::print(settings_, kind);
        if (print && print->load()) print->show(administrator_, this);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TPrint_vis::SpeedButton5Click()
{
    // An empty optional ends the click: the date box is handed the caption to use for its own
    // message.
    const std::optional<QDate> from = from_->requiredDate(QStringLiteral("Entre le"));
    if (!from) return;
    const std::optional<QDate> to = to_->requiredDate(QStringLiteral("et le"));
    if (!to) return;
    if (*from > *to) {
        Messages::show(QStringLiteral("« Entre le » (%1) est après « et le » (%2) : la période est inversée, rien "
                                      "n'a été imprimé.")
                           .arg(Formats::date(*from), Formats::date(*to)));
        return;
    }
    // Visit types are needed only for letters; the list format prints without them.
    if (!asList_->isChecked() && ticked(visitTypes_).isEmpty()) {
        Messages::show(QStringLiteral("Cochez au moins un type de visite : rien n'a été imprimé."));
        return;
    }
    int found = 0;
    try {
        // Scoped inside the try, so the wait cursor is gone before any message below is shown.
        WaitCursor wait;
        found = FieldVisitForms(settings_.db, settings_.sessionKey)
                    .visitsDone({*from, *to, FieldVisitForms::tenureCodes(ticked(tenures_)), toDo_->isChecked()});
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return;
    }
    if (found == 0) {
        Messages::show(QStringLiteral("Aucune visite du %1 au %2 pour ces choix : rien n'a été imprimé.")
                           .arg(Formats::date(*from), Formats::date(*to)));
        return;
    }
    if (asList_->isChecked())
        printKind(FieldVisitPrints::Kind::SummaryList);
    else
        printLetters();
}

void TPrint_vis::printLetters()
{
    // Letters always print, administrator or not; a missing one does not stop the others.
    for (const FieldVisitPrints::Letter& letter : FieldVisitPrints::letters(all(visitTypes_), ticked(visitTypes_))) {
        try {
            auto print = FieldVisitPrints::letter(settings_, letter);
            if (print && print->load()) print->show(false, this);
        } catch (const DatasetError& e) {
            Messages::show(e.text);
        }
    }
}

void TPrint_vis::done(int result)
{
    // The rows carry the owners' social insurance numbers: none stays behind the window.
    try {
        // A failure is reported but the window still closes, because QDialog::done follows in
        // every case.
        FieldVisitForms::clearSession(settings_.db, settings_.sessionKey);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    QDialog::done(result);
}
