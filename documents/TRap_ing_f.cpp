/*
 * Builds the dialog that collects the tax-refund report's period, budget envelopes and options,
 * and turns them into a TaxRefundReport::Choice when the print button is clicked. Printing runs in
 * two steps: run() fills this session's rows, then printout() loads the template over those rows
 * and shows it. A refusal or an empty result stops before the print. Database errors in either
 * step, and while the envelope list is filled, are shown as a message and do not leave the dialog.
 */
#include "documents/TRap_ing_f.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "documents/OwnTemplatePrint.h"
#include "documents/TaxRefundReport.h"
#include "platform/Dataset.h"
#include "platform/DateBox.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/ReportDataSource.h"
#include "shell/PickLists.h"

TRap_ing_f* Rap_ing_f = nullptr;

TRap_ing_f::TRap_ing_f(const Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Rap_ing_f"));
    setWindowTitle(QStringLiteral("Impression du formulaire de remboursement de taxes "));

    // Only the year of today matters: a dialog opened on any day of year Y proposes the whole of
    // year Y-1.
    const auto [from, to] = TaxRefundReport::presetPeriod(QDate::currentDate());
    first_ = new DateBox(this, DateBox::Use::Unbound);
    last_ = new DateBox(this, DateBox::Use::Unbound);
    first_->setDate(from);
    last_->setDate(to);
    envelopes_ = new QListWidget(this);
    envelopes_->setSelectionMode(QAbstractItemView::MultiSelection);
    // If the envelope list cannot be read, it stays empty and the dialog still opens; with nothing
    // ticked, the report takes every line.
    try {
        envelopes_->addItems(PickLists::descriptions(settings.db, QStringLiteral("ENV_BUDG")));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    allOwners_ = new QCheckBox(QStringLiteral("Imprimer les rapports de tous les propriétaires"), this);
    selectedLots_ = new QCheckBox(QStringLiteral("Propriétés sélectionnées seulement"), this);
    auto* dates = new QGroupBox(QStringLiteral("Choix de date de validation"), this);
    byStart_ = new QRadioButton(QStringLiteral("Date de début des travaux"), dates);
    byEnd_ = new QRadioButton(QStringLiteral("Date de fin des travaux"), dates);
    // Start of works is the default; only byEnd_ is read to set Choice::byEndDate.
    byStart_->setChecked(true);
    auto* datesLayout = new QVBoxLayout(dates);
    datesLayout->addWidget(byStart_);
    datesLayout->addWidget(byEnd_);
    zeroLines_ = new QCheckBox(QStringLiteral("Imprimer les lignes à zéro"), this);
    letter_ = new QCheckBox(QStringLiteral("Imprimer une lettre personnalisée"), this);
    print_ = new QPushButton(QStringLiteral("Imprimer"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Travaux réalisés entre le"), first_);
    form->addRow(QStringLiteral("et le"), last_);
    form->addRow(QStringLiteral("Env. budgétaire"), envelopes_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QWidget* w : std::initializer_list<QWidget*>{allOwners_, selectedLots_, dates, zeroLines_, letter_, print_})
        layout->addWidget(w);
    resize(480, 520);
    connect(print_, &QPushButton::clicked, this, &TRap_ing_f::SpeedButton1Click);
}

void TRap_ing_f::SpeedButton1Click()
{
    // If either box answers nothing, the click ends with nothing computed; the text passed is the
    // field's caption on the form.
    const std::optional<QDate> first = first_->requiredDate(QStringLiteral("Travaux réalisés entre le"));
    if (!first) return;
    const std::optional<QDate> last = last_->requiredDate(QStringLiteral("et le"));
    if (!last) return;
    TaxRefundReport::Choice choice;
    choice.first = *first;
    choice.last = *last;
    // Only the first ten characters of each ticked entry are kept as its envelope code; run()
    // trims them again before comparing.
    for (const QListWidgetItem* item : envelopes_->selectedItems()) choice.envelopes << item->text().left(10);
    choice.allOwners = allOwners_->isChecked();
    choice.selectedLotsOnly = selectedLots_->isChecked();
    choice.byEndDate = byEnd_->isChecked();
    choice.zeroLines = zeroLines_->isChecked();
    choice.letter = letter_->isChecked();
    // Fixing today here lets run(), the certified-lot rows and the letter values of printout() all
    // use the same day.
    choice.today = QDate::currentDate();
    try {
        std::optional<int> rows;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard restores the cursor whether run() returns or throws, so a DatasetError
            // never leaves the wait cursor on.
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            rows = TaxRefundReport(settings_.db, settings_.sessionKey).run(choice);
        }
        // No value means run() refused the choice and has already shown its message; zero rows
        // gets the explanation built from the same choice.
        if (!rows) return;
        if (*rows == 0) {
            Messages::show(TaxRefundReport::nothingToPrint(choice));
            return;
        }
        // A second TaxRefundReport on the same database and session key reads the rows the first
        // one just wrote; the print is shown only when its template loads.
        const auto print = TaxRefundReport(settings_.db, settings_.sessionKey).printout(settings_.dataRoot, choice);
        if (print->load()) print->show(settings_.administrator, this);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}
