/*
 * Builds the modal year-closing dialog: a read-only explanation panel, a year box with the run
 * button, a calendar giving the new report date, and grids of the agency counters and, in sector
 * mode, the sector counters. The constructor lays out the widgets, then FormCreate opens or
 * refreshes the shared datasets and binds them to the grids, recording in openedAgencies_ and
 * openedSectors_ which ones it opened itself. SpeedButton1Click checks the year, asks for
 * confirmation, posts a pending agency edit, runs YearClosing::close and reports its counts. done
 * posts any counter still being edited and closes only the datasets this dialog opened before
 * QDialog finishes.
 */
#include "billing/TFiche_ferm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "billing/YearClosing.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Questions.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

// Global pointer to the live dialog; the destructor clears it only while it still points at that
// instance.
TFiche_ferm* Fiche_ferm = nullptr;

// Each empty QString becomes a blank line between paragraphs once the constructor joins the list
// with '\n'.
QStringList TFiche_ferm::explanationLines()
{
    // One line per paragraph: the box wraps them to its width.
    return {
        QStringLiteral("Cette fonction transfère toutes les lignes de rapports d'exécutions qui sont facturées (ETAT = PF) "
                       "dans l'historique des travaux et ensuite élimine ces travaux du fichier des travaux courants."),
        QString(),
        QStringLiteral("NOUVEAU !!!!! NOUVEAU !!!!! NOUVEAU !!!!! NOUVEAU !!!!!"),
        QString(),
        QStringLiteral("Il est très important de mettre un numéro de facture (celui-ci peut être bidon car il ne sera pas "
                       "transmis au SIGGA) MÊME aux lignes de rapports d’exécutions concernant le programme de crédit de "
                       "remboursement des taxes foncières (PRTF) afin que celles-ci soient transférées dans l’historique. "
                       "Si ce n’est pas fait, un problème d’affichage dans les fiches de rapports d’exécutions et de "
                       "production des rapports d’ingénieurs sont possible. De plus, la liste sur les travaux facturés "
                       "dans l’année en cours (ETAT=PF) ne sera pas exhaustive."),
        QString(),
        QStringLiteral("Les dates des rapports d'exécution non facturés seront changées pour LA DATE SÉLECTIONNÉE DANS LE "
                       "CALENDRIER CI-BAS."),
        QString(),
        QStringLiteral("Vous devez déclencher cette fonction au plus tard avant votre première facturation de la prochaine année."),
        QString(),
        QStringLiteral("Pour ceux qui utilisent les compteurs de no envoi de prescriptions, de facturation et de "
                       "prescriptions, les redémarrer à 01 pour l’année en cours dans la gestion des constantes"),
    };
}

TFiche_ferm::TFiche_ferm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fiche_ferm"));
    setWindowTitle(QStringLiteral("Kaldo forestier - Fermeture d'année"));
    auto* layout = new QGridLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The joined text keeps paragraphs as single lines, so WidgetWidth wrapping reflows them when
    // the dialog is resized.
    Memo->setPlainText(explanationLines().join('\n'));
    Memo->setMinimumSize(760, 330);
    layout->addWidget(Memo, 0, 0, 1, 3);
    Edit_annee = new QLineEdit(this);
    Edit_annee->setObjectName(QStringLiteral("Edit_annee"));
    auto* run = new QPushButton(QStringLiteral("Fermeture de l'année ->"), this);
    run->setObjectName(QStringLiteral("SpeedButton1"));
    // The closing cannot be undone: Return typed in a box or a counter never runs it.
    run->setAutoDefault(false);
    run->setDefault(false);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Année"), this));
    yearRow->addWidget(Edit_annee);
    yearRow->addWidget(run);
    yearRow->addStretch();
    layout->addLayout(yearRow, 1, 0, 1, 3);
    auto* dateColumn = new QVBoxLayout;
    dateColumn->addWidget(new QLabel(QStringLiteral("Nouvelle date des rapports"), this));
    Calendar = new QCalendarWidget(this);
    dateColumn->addWidget(Calendar);
    layout->addLayout(dateColumn, 2, 0);
    Grid_agence = new QTableView(this);
    Grid_agence->setObjectName(QStringLiteral("Grid_agence"));
    Grid_secteur = new QTableView(this);
    Grid_secteur->setObjectName(QStringLiteral("Grid_secteur"));
    // Both grids get 20-pixel rows and no row-number column; their horizontal headers are set in
    // FormCreate once the columns exist.
    for (QTableView* view : {Grid_agence, Grid_secteur}) {
        view->verticalHeader()->setDefaultSectionSize(20);
        view->verticalHeader()->hide();
    }
    layout->addWidget(Grid_agence, 2, 1);
    layout->addWidget(Grid_secteur, 2, 2);
    connect(run, &QPushButton::clicked, this, &TFiche_ferm::SpeedButton1Click);
    // Runs last because it fills Calendar, Edit_annee and both grids, which must already exist.
    FormCreate();
}

TFiche_ferm::~TFiche_ferm()
{
    // A newer dialog that has since replaced the global keeps its pointer.
    if (Fiche_ferm == this) Fiche_ferm = nullptr;
}

void TFiche_ferm::FormCreate()
{
    Calendar->setSelectedDate(QDate::currentDate());
    Edit_annee->setText(YearClosing::defaultYear(QDate::currentDate()));
    // The sector grid is shown, and its dataset bound below, only in sector mode.
    Grid_secteur->setVisible(Global_v::Mode_secteur);
    // Without the data module the grids stay unbound; the year, the calendar and the explanation
    // still work.
    if (!DataModule1) return;
    try {
        // Opens a closed dataset and flags it through opened so that done() closes it again; a
        // dataset already open elsewhere is only refreshed and stays open. Each column pair is
        // field name then caption, shown in the given order.
        auto bind = [this](Dataset* ds, QTableView* view, const QList<QPair<QString, QString>>& columns, bool* opened) {
            if (!ds->active()) {
                ds->open();
                *opened = true;
            } else if (!ds->isEditing()) {
                // Read again: invoices, dispatches and other workstations have moved the counters
                // since the dataset was opened.
                ds->refresh();
            }
            // Parented to the dialog, so the model goes away with it.
            auto* model = new DatasetModel(ds, this);
            QStringList names;
            for (const auto& c : columns) {
                names << c.first;
                model->setHeaderCaption(c.first, c.second);
            }
            model->setColumns(names);
            model->attachView(view);
        };
        if (Global_v::Mode_secteur)
            bind(DataModule1->wwSecteur, Grid_secteur, {{"SECTEUR", "Secteur"}, {"COMPTEUR", "Compteur"}}, &openedSectors_);
        // An agency has a row per programme, each with its counters: the programme tells them apart.
        bind(DataModule1->wwAgence, Grid_agence,
             {{"CODE", "Agence"}, {"PROGRAMME", "Prog."}, {"NEXT_ENVOI", "Envoi"}, {"NEXT_PRESC", "Presc"},
              {"NO_FACTURE", "Fact"}},
             &openedAgencies_);
        // The counters side by side in the grid's width, none scrolled out of view.
        for (QTableView* view : {Grid_agence, Grid_secteur}) {
            view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
    } catch (const DatasetError& e) {
        // A failed open or bind is reported and the dialog still opens, with the failing grid and
        // any after it left unbound.
        Messages::show(e.text);
    }
}

void TFiche_ferm::SpeedButton1Click()
{
    // A year it cannot close is said before the question, not after a Oui.
    if (const QString problem = YearClosing::yearProblem(Edit_annee->text()); !problem.isEmpty()) {
        Messages::show(problem);
        return;
    }
    // Nothing is posted or written before the user answers yes.
    if (!Questions::yes(Questions::Id::CloseYear)) return;
    try {
        // A counter being typed goes in first.
        if (DataModule1 && DataModule1->wwAgence->isEditing()) DataModule1->wwAgence->post();
        // Set after the post, and restored on the normal path as soon as close returns, before any
        // message box appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const YearClosing::Result r =
            YearClosing::close(DataModule1->ADOConnection_kaldo(), Edit_annee->text(), Calendar->selectedDate());
        QApplication::restoreOverrideCursor();
        // When the closing reports it is not done, no summary is shown and the dialog stays open
        // for another try.
        if (!r.done) return;
        Messages::show(QStringLiteral("Fermeture terminée : %1 ligne(s) transférée(s) dans l'historique, %2 rapport(s) "
                                      "redaté(s).").arg(r.archived).arg(r.redated));
        // accept() ends in done() below, which posts and releases the datasets.
        accept();
    } catch (const DatasetError& e) {
        QApplication::restoreOverrideCursor();
        Messages::show(e.text);
    }
}

// Every way out of the dialog, accept, reject, Escape or the title bar, passes through here.
void TFiche_ferm::done(int result)
{
    // A cell still open hands what was typed to its counter when it loses the focus.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    if (DataModule1) {
        // Both datasets are checked even outside sector mode; an edit pending in either one is
        // posted before closing.
        for (Dataset* ds : {DataModule1->wwAgence, DataModule1->wwSecteur})
            if (ds->isEditing()) {
                try {
                    ds->post();
                } catch (const DatasetError& e) {
                    Messages::show(e.text);
                    return; // stays open: the typed counter is not lost
                }
            }
        // Only datasets this dialog opened are closed; one open before it stays open for its other
        // users.
        if (openedAgencies_) DataModule1->wwAgence->close();
        if (openedSectors_) DataModule1->wwSecteur->close();
        // Reset so a later call of done cannot close them a second time.
        openedAgencies_ = openedSectors_ = false;
    }
    QDialog::done(result);
}
