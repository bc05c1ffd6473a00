#include "shell/TF_main.h"
#include "shell/TForm_sel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include "billing/TDDM_DevisOperation.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"
#include "shell/Startup.h"
#include "sheets/OpenEdits.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"
#include "shell/rules/RecordRules.h"
#include "exchange/TUpdate_version.h"
#include <QSqlQuery>

TF_main* F_main = nullptr;

TF_main::TF_main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("F_main"));
    showUpdateOffer = [] {
        if (!Update_version) return;
        Update_version->FormActivate();
        Update_version->exec();
    };
    askText = [this](const QString& caption, const QString& prompt, QString& answer) {
        bool ok = false;
        answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, answer, &ok); // pre-filled
        return ok;
    };
    askOpenFile = [this](const QString& caption, const QString& folder) {
        return QFileDialog::getOpenFileName(this, caption, folder);
    };
    askNewName = [this](const QString& caption, const QString& folder) {
        return QFileDialog::getSaveFileName(this, caption, folder, QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    };
    // A lot is deleted only once its polygon has left the map.
    RecordRules::programContext().polygonesDuLot = [](const QString& idProp) {
        return F_main ? F_main->lotPolygons(idProp) : 0;
    };
    buildFrame();
}

TF_main::~TF_main()
{
    // The sheets and the search window are global windows of their own: they outlive the frame.
    for (QWidget* window : std::initializer_list<QWidget*>{Info_prod, Info_peup, Info_pres, Info_exec, F_recherche})
        if (window && isAncestorOf(window)) window->setParent(nullptr);
}

void TF_main::FormCreate(const QStringList& arguments)
{
    SetProgramFormatSettings();
    const QString workingFolder = QDir::currentPath();
    Startup::deleteOldProgramFile(QCoreApplication::applicationFilePath());
    QString error;
    const bool pathFileRead = Startup::readPathFile(QDir(workingFolder).filePath(Startup::PathFileName), &error);
    if (!pathFileRead) Messages::show(error);
    Startup::readCommandLine(arguments, Paths::programFolder());
    Global_v::Mode_administrateur = false;
    Global_v::Resultat_carte = false;
    if (pathFileRead) {
        if (Global_v::Path_geomatique.isEmpty() || !QFileInfo(Paths::native(Global_v::Path_geomatique)).isDir()) {
            Messages::show(QStringLiteral("Le répertoire de données est introuvable : %1\n"
                                          "Vérifiez la ligne [PATH KALDO GEOMATIQUE] du fichier %2.")
                               .arg(Global_v::Path_geomatique, Startup::PathFileName));
        }
        Startup::createWorkingFolders();
        const QString config = Paths::findExisting(Paths::join(Global_v::Path_geomatique, "Config_gis.ini"));
        if (!Global_v::Path_geomatique.isEmpty() && !config.isEmpty()) {
            if (mapSettings.read(config, &error)) {
                mapSettingsRead = true;
                Global_v::Lot_visible_impression = mapSettings.lotVisibleImpression;
                Global_v::Sans_numerotation_paf = mapSettings.sansNumerotationPaf;
                if (!mapSettings.defautDir.isEmpty()) Global_v::Defaut_dir = mapSettings.defautDir;
                Global_v::Zone_mtm = mapSettings.zoneMtm;
                if (mapSettings.zone() == 0 && mapSettings.zoneMtm.trimmed().isEmpty())
                    Messages::show(QStringLiteral("La zone MTM est absente du fichier Config_gis.ini : "
                                                  "choisissez-la dans la gestion des paramètres géomatiques."));
                else if (mapSettings.zone() == 0)
                    Messages::show(QStringLiteral("La zone MTM « %1 » du fichier Config_gis.ini est illisible : "
                                                  "choisissez-la dans la gestion des paramètres géomatiques.")
                                       .arg(mapSettings.zoneMtm.trimmed()));
            } else {
                Messages::show(error);
            }
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    const QString updateError = Startup::checkForUpdate(workingFolder, Startup::serverVersionFetcher());
    if (!updateError.isEmpty()) Messages::show(updateError);
    setWindowTitle(QStringLiteral("Kaldo Géomatique ") + Global_v::Version_courante);
    firstActivationDone_ = false;
}

void TF_main::FormActivate()
{
    if (firstActivationDone_) return;
    firstActivationDone_ = true; // set first: the modal update window re-activates the main window
    addAgencyMenuItems(agencyMenuCaptions());
    // The search window lives over the docking area from now on.
    if (F_recherche && F_recherche->parentWidget() != centralWidget()) F_recherche->setParent(centralWidget());
    if (F_recherche) F_recherche->installEventFilter(this); // its closing may leave the docking area empty
    B_show_panel_lClick();
    if (Global_v::Maj_disponible && showUpdateOffer) showUpdateOffer();
    OuvrirProjet(Global_v::Path_projet, QStringLiteral("defaut.fpf"));
    // For whoever sets a workstation up: which settings file was read and which database it opened.
    const QSqlDatabase main = DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase();
    Messages::log(QStringLiteral("Kaldo Géomatique %1 : réglages %2 ; base de données : %3.")
                      .arg(Global_v::Version_courante, QDir::toNativeSeparators(Settings::fileName()),
                           main.isOpen() ? DbConnection::describe(main) : QStringLiteral("aucune")));
}

QStringList TF_main::agencyMenuCaptions()
{
    QStringList captions;
    if (!DataModule1 || !DataModule1->ADOConnection_kaldo().isOpen()) return captions;
    QSqlQuery q(DataModule1->ADOConnection_kaldo());
    try {
        DatasetSql::run(q, QStringLiteral("SELECT CODE, NO_AGENCE, CONS_FOR, NOM_AGENCE FROM agence ORDER BY CODE"), {});
    } catch (const DatasetError&) {
        return captions;  // no agency menu items; the sheets report the table's failure where it is used
    }
    while (q.next())
        captions << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}.join('_');
    return captions;
}

void TF_main::FormClose()
{
    SauverProjet();
    DeleteSessionWorkRows();
}


void TF_main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstActivationDone_ && !activationPending_) {
        activationPending_ = true;
        QTimer::singleShot(0, this, [this] { activationPending_ = false; FormActivate(); });
    }
}

void TF_main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TF_main::endSession()
{
    sessionEnding_ = true;
    close();
}

void TF_main::closeEvent(QCloseEvent* event)
{
    // What the sheets hold typed is saved or dropped as the user says: the program's end would
    // otherwise drop it unasked. A record edited within another comes before it, and the owner
    // sheet's rows with navigators of their own (certificates, visits, calls) before the lot.
    const auto record = [](QWidget* sheet, const char* navigator) {
        return OpenEdits::Record{sheet, sheet ? sheet->findChild<DbNavigator*>(QLatin1String(navigator)) : nullptr};
    };
    const QList<OpenEdits::Record> records{
        record(Info_exec, "DBNavigator1"), record(Info_pres, "DBNavigator1"), record(Info_peup, "DBNavigator1"),
        record(Info_prod, "DBNavigator3"), record(Info_prod, "DBNavigator8"), record(Info_prod, "DBNavigator9"),
        record(Info_prod, "DBNavigator2"), record(Info_prod, "DBNavigator1")};
    if (!OpenEdits::settleBeforeClosing(records, !sessionEnding_)) {
        event->ignore();
        return;
    }
    // The quote docked over the map keeps what is typed in it, as its own X does; a session ending
    // drops it, as it drops a record.
    if (!sessionEnding_ && DDM_DevisOperation && !DDM_DevisOperation->keepTyped()) {
        event->ignore();
        return;
    }
    // So do the values typed into the information window for the shape it shows.
    if (!sessionEnding_ && Form_sel && !Form_sel->settleTyped()) {
        event->ignore();
        return;
    }
    // And a map edit not yet written (vertices moved).
    if (!sessionEnding_ && !settleMapEdit()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // Closing the main window ends the program: the windows left open (the information window,
    // a list) close with it, so none keeps the process running unseen behind them.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose)) window->close();
}
