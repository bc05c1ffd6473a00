/*
 * Runs the two-step field-form exchange. On first show it lists the account's forms whose name
 * holds the type's word. A confirmed form lists the owner's records of that form, and a confirmed
 * record is exported to the workbook path before the dialog accepts. step_ picks which request
 * Confirmer sends, and selectedKey_ carries the chosen row's KID to it: a form id in step 1, a
 * record id in step 2. Each request runs inside running(), whose client pumps events while
 * waiting, so Annuler and closing only set cancelled_ and the dialog rejects once the step
 * returns.
 */
#include "exchange/TDDM_TestKizeoRest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "exchange/FieldFormService.h"
#include "exchange/FieldWorkbookSource.h"
#include "platform/HttpsClient.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"

// Null here; download() makes its own dialog on the stack and does not use this pointer.
TDDM_TestKizeoRest* DDM_TestKizeoRest = nullptr;

TDDM_TestKizeoRest::TDDM_TestKizeoRest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DDM_TestKizeoRest"));
    setWindowTitle(QStringLiteral("Échange Kizeo"));
    resize(1027, 535);

    PageControl1 = new QTabWidget(this);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListView1 = new QTreeWidget;
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    // No columns until the form list arrives; Confirmer stays off until a row with a numeric KID
    // is selected.
    ListView1->setColumnCount(0);
    PageControl1->addTab(Memo1, QStringLiteral("Information"));
    PageControl1->addTab(ListView1, QStringLiteral("Sélection"));

    SpeedButton2 = new QPushButton(QStringLiteral("Confirmer"));
    SpeedButton2->setEnabled(false);
    SpeedButton1 = new QPushButton(QStringLiteral("Annuler"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1SelectItem(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

    // The service is read once, here: settings or key changed while the dialog is open are not
    // seen by its requests.
    service.address = FieldFormService::addressSetting();
    service.key = Global_v::Kizeo_api_key;
    service.security = FieldFormService::securitySetting();
}

TDDM_TestKizeoRest::~TDDM_TestKizeoRest() = default;

// The sender is not used; only the five strings and step 1 are kept, so a dialog set up again
// starts with the form list's meaning of KID.
void TDDM_TestKizeoRest::InitFormulaire(QObject*, const QString& sCurPresc, const QString& sCurNoAct,
                                        const QString& sNomProprio, const QString& sCurIdLot, const QString& sType)
{
    curPresc_ = sCurPresc;
    curNoAct_ = sCurNoAct;
    nomProprio_ = sNomProprio;
    curIdLot_ = sCurIdLot;
    type_ = sType;
    step_ = 1;
}

bool TDDM_TestKizeoRest::download(QWidget* owner, const QString& sCurPresc, const QString& sCurNoAct,
                                  const QString& sNomProprio, const QString& sCurIdLot, const QString& sType)
{
    // A key of only spaces counts as missing, and so does an empty address setting; in both cases
    // no dialog is opened.
    if (Global_v::Kizeo_api_key.trimmed().isEmpty()) {
        Messages::show(FieldFormService::noAccountKeyMessage());
        return false;
    }
    if (FieldFormService::addressSetting().isEmpty()) {
        Messages::show(QStringLiteral("L'adresse du service de formulaires n'est pas configurée (réglage "
                                      "FormulairesTerrain/Adresse du fichier %1) : aucune demande n'a été envoyée.")
                           .arg(QDir::toNativeSeparators(Settings::fileName())));
        return false;
    }
    TDDM_TestKizeoRest dialog(owner);
    dialog.InitFormulaire(owner, sCurPresc, sCurNoAct, sNomProprio, sCurIdLot, sType);
    // Both must hold: an accepted dialog whose export did not leave a file at workbookPath() still
    // gives false.
    return dialog.exec() == QDialog::Accepted && QFile::exists(dialog.workbookPath());
}

void TDDM_TestKizeoRest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the primary screen at every show, using the size the dialog has by then.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // activated_ lets only the first show load the form list; the zero timer runs it after the
    // window has been shown and painted.
    if (activated_) return;
    activated_ = true;
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TDDM_TestKizeoRest::closeEvent(QCloseEvent* event)
{
    // The request under way is stopped first; the dialog closes once it has.
    if (busy_) {
        cancelled_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDDM_TestKizeoRest::log(const QString& line) { Memo1->appendPlainText(line); }

std::unique_ptr<HttpsClient> TDDM_TestKizeoRest::openClient()
{
    // A new client per request, with the security read at construction.
    auto client = std::make_unique<HttpsClient>(service.security);
    // Called by the client while it waits: up to 40 ms of events keep the window repainting and
    // let Annuler or close set cancelled_, and returning false tells the client to stop.
    client->setProgress([this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 40);
        return !cancelled_;
    });
    return client;
}

template <typename F>
void TDDM_TestKizeoRest::running(F&& step)
{
    // cancelled_ is cleared here, so a cancel applies only to the step under way.
    busy_ = true;
    cancelled_ = false;
    SpeedButton2->setEnabled(false);
    ListView1->setEnabled(false);
    try {
        // Only FieldFormService::Error is caught; Confirmer stays off afterwards until a new row
        // is selected.
        step();
    } catch (const FieldFormService::Error& e) {
        // The general error box, with the failure's own text; nothing when the user stopped it.
        if (!cancelled_) Messages::show(e.text);
    }
    busy_ = false;
    ListView1->setEnabled(true);
    // A cancelled step closes the dialog as rejected, which also completes a close that closeEvent
    // ignored.
    if (cancelled_) reject();
}

void TDDM_TestKizeoRest::setColumns(const QList<QPair<QString, int>>& columns)
{
    ListView1->clear();
    ListView1->setColumnCount(columns.size());
    QStringList labels;
    for (const auto& c : columns) labels << c.first;
    ListView1->setHeaderLabels(labels);
    // A width of 0 keeps the view's default; for example the "#" column ({"#", 0}) is never
    // resized.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].second > 0) ListView1->setColumnWidth(i, columns[i].second);
}

void TDDM_TestKizeoRest::FormActivate()
{
    QCoreApplication::processEvents();
    PageControl1->setCurrentIndex(0);
    running([this] {
        log(QStringLiteral("Ouverture de la connection..."));
        const std::unique_ptr<HttpsClient> http = openClient();
        FieldFormService::Client client(*http, service.address, service.key);
        log(QStringLiteral("Construction de l'autorisation..."));
        // Cleared so that a failed listing leaves no form chosen.
        formId_ = 0;
        log(QStringLiteral("Réception de la liste des formulaires dans le compte..."));
        const QVector<FieldFormService::Form> forms = client.forms();
        log(QStringLiteral("Transformation de la réponse en JSON..."));
        setColumns({{QStringLiteral("#"), 0}, {QStringLiteral("KID"), 75}, {QStringLiteral("Formulaire"), 300}});
        const FieldFormService::Kind* kind = FieldFormService::kind(type_);
        int counter = 1;
        for (const FieldFormService::Form& form : forms) {
            // An unknown type gives no kind, so every form is skipped and the list stays empty;
            // the match is case-sensitive.
            if (!kind || !form.name.contains(kind->formWord, Qt::CaseSensitive)) continue;
            // counter numbers only the rows shown, from 1, so "#" is not the position in the
            // service's list.
            new QTreeWidgetItem(ListView1, {QString::number(counter++), QString::number(form.id), form.name});
        }
        log(QStringLiteral("Terminé. Voir onglet Sélection."));
        PageControl1->setCurrentIndex(1);
    });
}

void TDDM_TestKizeoRest::ListView1SelectItem()
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    // No selection, or a request under way, turns Confirmer off.
    if (selected.isEmpty() || busy_) {
        SpeedButton2->setEnabled(false);
        return;
    }
    bool ok = false;
    // Column 1 is KID in both lists; a non-numeric KID keeps the previous selectedKey_ and shows a
    // message.
    const qint64 key = selected.first()->text(1).toLongLong(&ok);
    if (!ok) {
        SpeedButton2->setEnabled(false);
        Messages::show(QStringLiteral("« %1 » n'est pas un identifiant valide.").arg(selected.first()->text(1)));
        return;
    }
    selectedKey_ = key;
    SpeedButton2->setEnabled(true);
}

void TDDM_TestKizeoRest::SpeedButton2Click()
{
    if (busy_) return;
    SpeedButton2->setEnabled(false);
    PageControl1->setCurrentIndex(0);
    // An empty line separates this request's log from the previous one.
    log(QString());
    running([this] {
        log(QStringLiteral("Ouverture de la connection..."));
        log(QStringLiteral("Construction de l'autorisation..."));
        // Clears the rows and headers before either step, so the list is empty if the step fails.
        setColumns({});
        // step_ is 1 after InitFormulaire and 2 after any chooseRecord, whatever its outcome.
        if (step_ == 1) chooseRecord();
        else exportRecord();
    });
}

void TDDM_TestKizeoRest::chooseRecord()
{
    // Whatever happens below, the next confirmation exports.
    struct NextStep {
        // The destructor runs on every exit, including returns and a thrown
        // FieldFormService::Error, so step_ becomes 2 in each case.
        int& step;
        ~NextStep() { step = 2; }
    } next{step_};
    formId_ = selectedKey_;
    // Ids below 1 are taken as no form chosen.
    if (formId_ < 1) {
        log(QStringLiteral("Formulaire non trouvé. Opération arrêtée."));
        return;
    }
    const FieldFormService::Kind* kind = FieldFormService::kind(type_);
    if (!kind) return;
    log(QStringLiteral("Envoit de la requête (%1) pour \"%2\"...").arg(type_, nomProprio_));
    const std::unique_ptr<HttpsClient> http = openClient();
    FieldFormService::Client client(*http, service.address, service.key);
    const FieldFormService::Search found = client.search(formId_, nomProprio_, *kind);
    log(QStringLiteral("Transformation de la réponse en JSON..."));
    log(QStringLiteral("Nombre d'enregistrements: %1").arg(found.recordsFiltered));
    // With no matching record the list stays empty and Confirmer stays off.
    if (found.recordsFiltered < 1) {
        log(QStringLiteral("Aucun enregistrement trouvé. Opération arrêtée."));
        return;
    }
    setColumns({{QStringLiteral("#"), 0}, {QStringLiteral("KID"), 75}, {QStringLiteral("Nom prop."), 200},
                {QStringLiteral("Lot"), 100}, {kind->fifthColumn, 100}, {QStringLiteral("Date dern. maj."), 125},
                {QStringLiteral("Technicien"), 150}, {QStringLiteral("Remarques"), 200}});
    int counter = 1;
    for (const FieldFormService::Record& r : found.records)
        new QTreeWidgetItem(ListView1, QStringList{QString::number(counter++), QString::number(r.id)} + r.values);
    log(QStringLiteral("Terminé. Voir onglet Sélection."));
    PageControl1->setCurrentIndex(1);
}

void TDDM_TestKizeoRest::exportRecord()
{
    const qint64 recordId = selectedKey_;
    log(QStringLiteral("Extraction EXCEL pour l'enregistrement: %1").arg(recordId));
    log(QStringLiteral("Ouverture de la connection..."));
    // Reset so that an empty export list stops at the check below.
    exportId_ = 0;
    log(QStringLiteral("Réception de la liste des exportation pour le formulaire %1...").arg(formId_));
    const std::unique_ptr<HttpsClient> http = openClient();
    FieldFormService::Client client(*http, service.address, service.key);
    const QVector<qint64> exports = client.kaldoExports(formId_);
    log(QStringLiteral("Transformation de la réponse en JSON..."));
    // With several exports listed, each is logged and exportId_ ends on the last.
    for (const qint64 id : exports) {
        exportId_ = id; // the last one listed is used
        log(QStringLiteral("Exportation KALDO trouvée (id: %1)").arg(id));
    }
    if (exportId_ < 1) {
        log(QStringLiteral("Exportation non trouvée. Opération arrêtée."));
        return;
    }
    log(QStringLiteral("Envoit de la requête..."));
    // The path is set before the request, so workbookPath() names it even when the export fails.
    workbookPath_ = FieldWorkbookSource::workbookPath();
    // Caught here rather than in running() so that the message carries this prefix and the dialog
    // stays open for another try.
    try {
        client.exportRecord(formId_, exportId_, recordId, workbookPath_);
    } catch (const FieldFormService::Error& e) {
        // A cancelled export shows nothing; running() then rejects.
        if (cancelled_) return;
        if (!e.text.isEmpty()) Messages::show(QStringLiteral("Une erreur est survenue à la demande du classeur au service de formulaires terrain : ") + e.text);
        log(QStringLiteral("ERREUR: La requête n'a donnée aucun résultat"));
        return;
    }
    log(QStringLiteral("Fichier sauvegarde sous ") + workbookPath_);
    // Accept only after the file was written, which download() checks again.
    accept();
}

void TDDM_TestKizeoRest::SpeedButton1Click()
{
    if (busy_) {
        // Reject is left to running(), after the step returns.
        cancelled_ = true; // the request stops at its next progress call; the dialog closes then
        return;
    }
    reject();
}
