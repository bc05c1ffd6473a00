/*
 * Builds the management-plan print window: one tab per model, each holding twelve radio choices in
 * three columns, next to a page check list, a registration-page box and a PDF box. Captions come
 * from the captions file under the data root, and the saved checks are applied to the list of the
 * first tab. The list is refilled from the current tab's radio texts whenever the tab changes.
 * Imprimer checks the choices, asks for a PDF target if needed, fills a PlanPrintRun::Choice and
 * runs it while the controls are disabled. Closing writes the checks back only when they differ
 * from those read.
 */
#include "documents/TPrint_rap_tech.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <exception>

#include "documents/PlanPrintRun.h"
#include "documents/ReportCaller.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"

TPrint_rap_tech* Print_rap_tech = nullptr;

namespace {
// Caption of every radio whose id is PlanPageForms::Pages or more; it is also quoted in the
// message shown when no page is checked.
const QString AllPagesCaption = QStringLiteral("Toutes les pages");
}

TPrint_rap_tech::TPrint_rap_tech(const Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), captions_(PlanPageForms::defaults())
{
    setWindowTitle(QStringLiteral("Impression de plan de gestion"));
    setFixedSize(679, 249);
    // The controls keep their places; a small font lets the captions fit them.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Imprimer"));
    SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                           style()->standardIcon(QStyle::SP_DialogSaveButton)));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setGeometry(480, 8, 89, 25);
    CheckBox2 = new QCheckBox(QStringLiteral("PDF"), this);
    CheckBox2->setGeometry(574, 11, 97, 17);
    CheckBox1 = new QCheckBox(QStringLiteral("Page d'enregistrement au statut de producteur"), this);
    CheckBox1->setGeometry(14, 39, 293, 17);
    Label1 = new QLabel(QStringLiteral("Choix de page à imprimer"), this);
    QFont font = Label1->font();
    font.setPixelSize(13); // the title's height, in a face wide enough to fill the list's width
    Label1->setFont(font);
    Label1->move(493, 40);
    Label1->adjustSize();
    Button1 = new QPushButton(QStringLiteral("Exportation"), this);
    Button1->setGeometry(8, 8, 81, 25);
    Button1->hide();

    QString error;
    // A captions file that cannot be read is reported but does not stop the window: captions_
    // keeps the defaults set in the initializer list.
    if (!PlanPageForms::readCaptions(PlanPageForms::captionsFile(settings_.dataRoot), &captions_, &error))
        Messages::show(error);

    Type_rapport = new QTabWidget(this);
    Type_rapport->setGeometry(8, 62, 473, 161);
    for (int m = 0; m < PlanPageForms::Models; ++m) {
        auto* box = new QGroupBox(QStringLiteral("Choix de formulaires"));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(0);
        auto* group = new QButtonGroup(box);
        // The ids run from 0 to 11. With i = 5, the radio goes to row 5 % 4 = 1, column 5 / 4 = 1.
        for (int i = 0; i < 12; ++i) {
            auto* radio = new QRadioButton(i < PlanPageForms::Pages ? captions_.pages[m][i] : AllPagesCaption, box);
            group->addButton(radio, i);
            grid->addWidget(radio, i % 4, i / 4);  // three columns of four
        }
        Choix_rapport << box;
        Choix_items << group;
        Type_rapport->addTab(box, captions_.tabs[m]);
    }
    Liste_groupe = new QListWidget(this);
    Liste_groupe->setGeometry(487, 62, 185, 160);
    // Only tab 0 exists in the list at this point, so the saved checks below apply to its items;
    // switching tabs rebuilds the list unchecked.
    fillList(0);
    QVector<bool> checks;
    // checksFileRead_ receives the file's stamp as read, and done() passes it back when writing.
    if (!PlanPageForms::readChecks(PlanPageForms::checksFile(settings_.dataRoot), &checks, &error, &checksFileRead_))
        Messages::show(error);
    // Kept so that done() can tell whether the user changed anything.
    checksRead_ = checks;
    for (int p = 0; p < PlanPageForms::Pages; ++p)
        Liste_groupe->item(p)->setCheckState(checks.at(p) ? Qt::Checked : Qt::Unchecked);

    connect(Type_rapport, &QTabWidget::currentChanged, this, &TPrint_rap_tech::Type_rapportChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TPrint_rap_tech::SpeedButton1Click);
}

// Rebuilds the check list from the radio texts of one tab, in id order, all unchecked. An
// out-of-range index, such as -1, leaves the list empty.
void TPrint_rap_tech::fillList(int model)
{
    Liste_groupe->clear();
    if (model < 0 || model >= Choix_items.size()) return;
    for (QAbstractButton* button : Choix_items[model]->buttons()) {
        auto* item = new QListWidgetItem(button->text(), Liste_groupe);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TPrint_rap_tech::Type_rapportChange(int index) { fillList(index); }

// Returns the first chosen file, or an empty string when the dialog is cancelled;
// SpeedButton1Click treats empty as a cancel.
QString TPrint_rap_tech::defaultPdfTarget()
{
    QFileDialog dialog(this, QStringLiteral("Entrez le nom du fichier PDF à sauvegarder"), QDir::currentPath(),
                       QStringLiteral("Fichier PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

void TPrint_rap_tech::SpeedButton1Click()
{
    const int model = Type_rapport->currentIndex();
    // The "Toutes les pages" choice prints the checked list pages, so it needs at least one of
    // them. Other choices ignore the list here.
    if (model >= 0 && model < Choix_items.size() && Choix_items[model]->checkedId() == PlanPageForms::Pages) {
        bool any = false;
        for (int p = 0; p < PlanPageForms::Pages && p < Liste_groupe->count(); ++p)
            any = any || Liste_groupe->item(p)->checkState() == Qt::Checked;
        if (!any) {
            Messages::show(QStringLiteral("« %1 » imprime les pages cochées dans la liste : cochez-en au moins une. "
                                          "Rien n'a été imprimé.").arg(AllPagesCaption));
            return;
        }
    }
    g_toPDF = CheckBox2->isChecked();
    // Cleared on every click so that a target from an earlier run never carries over into a run
    // without PDF.
    g_filePDF.clear();
    if (g_toPDF) {
        g_filePDF = askPdfTarget ? askPdfTarget() : defaultPdfTarget();
        if (g_filePDF.isEmpty()) {
            Messages::show(QStringLiteral("Opération annulée."));
            // The flag is reset so that the globals do not claim a PDF run that never started.
            g_toPDF = false;
            return;
        }
    }
    PlanPrintRun::Choice choice;
    choice.model = Type_rapport->currentIndex();
    choice.page = Choix_items[choice.model]->checkedId();
    // Bounded by both counts, so a list shorter than PageCount leaves the remaining entries of
    // checked as they were.
    for (int p = 0; p < PlanPrintRun::PageCount && p < Liste_groupe->count(); ++p)
        choice.checked[p] = Liste_groupe->item(p)->checkState() == Qt::Checked;
    choice.registration = CheckBox1->isChecked();
    choice.pdfTarget = g_filePDF;
    // The same GUID is stored globally and passed to run(), so both refer to one print.
    Global_v::Guid_impression = PlanPrintRun::ReturnGuid();

    // The run can take a while: show it works, and refuse a second click meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QWidget*> controls = {SpeedButton1, CheckBox1, CheckBox2, Type_rapport, Liste_groupe};
    for (QWidget* w : controls) w->setEnabled(false);
    // Its destructor re-enables the controls and restores the cursor on every exit from this
    // method, including after a caught exception, so the window cannot stay locked.
    struct Restore {
        QList<QWidget*> controls;
        ~Restore()
        {
            for (QWidget* w : controls) w->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{controls};
    // Built on every click but used only when no reportCaller has been set.
    WindowReportCaller windowCaller(this, settings_.db);
    try {
        PlanPrintRun(settings_.db, settings_.sessionKey, reportCaller ? *reportCaller : windowCaller, this)
            .run(choice, Global_v::Guid_impression);
    } catch (const std::exception& e) {
        // A failed run is reported in the window instead of leaving the slot by an exception.
        Messages::show(QStringLiteral("L'impression du plan de gestion a échoué : %1").arg(QString::fromUtf8(e.what())));
    }
}

// Runs for every way of closing. It reads the checks of the list as currently shown, so they
// belong to the current tab, and pages missing from the list count as unchecked.
void TPrint_rap_tech::done(int result)
{
    QVector<bool> checks(PlanPageForms::Pages, false);
    for (int p = 0; p < PlanPageForms::Pages && p < Liste_groupe->count(); ++p)
        checks[p] = Liste_groupe->item(p)->checkState() == Qt::Checked;
    QString error;
    // The window closes all the same: a data root that cannot be written must not trap the user.
    if (checks != checksRead_
        && !PlanPageForms::writeChecks(PlanPageForms::checksFile(settings_.dataRoot), checks, &checksFileRead_, &error))
        Messages::show(QStringLiteral("Les pages cochées n'ont pas été retenues. %1").arg(error));
    // Reached even when writing failed.
    QDialog::done(result);
}
