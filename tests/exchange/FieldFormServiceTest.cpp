// The field-forms service's requests and the exchange dialog, against a stand-in service over TLS
// on 127.0.0.1: what is sent (paths, headers, bodies), what is read from the answers, and that
// every failure ends with its message and no workbook, the key never written anywhere.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "FieldServiceStandIn.h"
#include "StandInServers.h"
#include "exchange/FieldFormService.h"
#include "exchange/FieldWorkbookSource.h"
#include "exchange/TDDM_TestKizeoRest.h"
#include "platform/HttpsClient.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"

namespace {

// The account key; expectKeyNowhere searches the log, messages and user files for it.
const QString Key = QStringLiteral("CLE-SECRETE-123");
// An owner with a quote and a backslash, to test escaping in the request body and in the log line.
const QString Owner = QStringLiteral("O\"Brien \\ fils");
// What the export request returns; the saved workbook must equal it byte for byte.
const QByteArray Workbook = QByteArrayLiteral("PK\x03\x04 classeur du service");

// Five forms whose names differ by case and whose id 105 is a string, so filtering by kind is
// tested case-sensitively.
const QByteArray Forms = R"({"forms": [{"id": 101, "name": "Prescription 2024"}, {"id": 102, "name": "prescription brouillon"},
    {"id": 103, "name": "Plan d'aménagement"}, {"id": 104, "name": "plan sommaire"}, {"id": "105", "name": "Rapport"}]})";
// Ids in 64 bits, numbers where text is expected, nulls.
const QByteArray Records = R"({"recordsFiltered": 2, "data": [
    {"_id": 9007199254740993, "nom_du_proprietaire1": "O\"Brien \\ fils", "lot": 12, "traitement_a_prescrire": "EPC",
     "traitement_2_a_prescrire": null, "traitement_3_a_prescrire": 2.5, "traitement_4_a_prescrire": "",
     "_update_time": "2024-06-01 10:00:00", "technicien": "Tremblay", "remarque": null},
    {"_id": "77", "nom_du_proprietaire1": "O\"Brien \\ fils", "lot": "12A", "traitement_a_prescrire": "PL",
     "traitement_2_a_prescrire": "", "traitement_3_a_prescrire": "", "traitement_4_a_prescrire": "",
     "_update_time": "2024-05-01 09:00:00", "technicien": "Roy", "remarque": "Chemin fermé"}]})";
// Two exports carry the exact wanted name (ids 7 and 9); id 8 differs only by case. The expected
// export path uses 9, the last match.
const QByteArray Exports = R"({"exports": [{"id": 7, "name": "KALDO"}, {"id": 8, "name": "kaldo"}, {"id": 9, "name": "KALDO"}]})";

// Each test starts a local TLS server on generated certificates with one answer per request of the
// exchange, and trusts its authority through caFile.
class FieldService : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // Without openssl the certificates cannot be made, so the test is skipped rather than
        // failed.
        if (!pki.make(&error)) GTEST_SKIP() << "openssl: " << error.toStdString();
        ASSERT_TRUE(server.start(pki.goodCert, pki.goodKey, &error)) << error.toStdString();
        security.caFile = pki.caFile;
        // One second, so the silent-server case ends quickly.
        security.timeoutMs = 1000;
        server.answer("GET", "/rest/v3/forms", Forms);
        server.answer("POST", "/rest/v3/forms/101/data/advanced", Records);
        server.answer("GET", "/rest/v3/forms/101/exports", Exports);
        server.answer("POST", "/rest/v3/forms/101/multiple_data/exports/9/", {200, Workbook, {}, false});
        // The per-user data folder resolves under userDir, so the workbook and anything else
        // written there can be searched for the key.
        qputenv("XDG_DATA_HOME", userDir.path().toUtf8()); // the per-user folder under it
        Global_v::reset();
        Global_v::Kizeo_api_key = Key;
    }
    void TearDown() override
    {
        Global_v::reset();
        qunsetenv("XDG_DATA_HOME");
    }
    // The dialog on the stand-in, its forms listed.
    std::unique_ptr<TDDM_TestKizeoRest> dialog(const QString& kind = QStringLiteral("PRESC"))
    {
        // The service must be set before FormActivate, which fetches the forms at once; the list
        // is filled when this returns.
        auto d = std::make_unique<TDDM_TestKizeoRest>();
        d->service = {server.address(), Key, security};
        d->InitFormulaire(nullptr, "0101A01240001", "0001", Owner, "12", kind);
        d->FormActivate();
        return d;
    }
    static void select(TDDM_TestKizeoRest& d, int row)
    {
        // Both current and selected, since the button's state and the click read the selection.
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(row));
        d.ListView1->topLevelItem(row)->setSelected(true);
    }
    static QStringList rows(const QTreeWidget* list)
    {
        // One string per row, cells joined by '|', so a whole list compares in one check.
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    static QStringList headers(const QTreeWidget* list)
    {
        QStringList out;
        for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
        return out;
    }
    // Nothing the run wrote may hold the key: log, messages, files of the user folder.
    void expectKeyNowhere(const QStringList& texts)
    {
        // Every given text and every file under the user folder, subdirectories included, is
        // searched for the key.
        for (const QString& t : texts) EXPECT_FALSE(t.contains(Key)) << t.toStdString();
        QDirIterator files(userDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains(Key.toUtf8())) << f.fileName().toStdString();
        }
    }
    QString workbook() const { return FieldWorkbookSource::workbookPath(); }

    StandIn::Pki pki;
    FieldServiceStandIn server;
    Transfer::Security security;
    QTemporaryDir userDir;
};

TEST_F(FieldService, TheDialogFetchesTheRecordThroughBothSteps)
{
    Messages::Recorder messages;
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Échange Kizeo");
    EXPECT_EQ(d->size(), QSize(1027, 535));
    // Forms whose name holds "Prescription", case counting.
    EXPECT_EQ(headers(d->ListView1), (QStringList{"#", "KID", "Formulaire"}));
    // Of the five forms only "Prescription 2024" keeps the kind, since "prescription brouillon"
    // differs in case.
    EXPECT_EQ(rows(d->ListView1), QStringList{"1|101|Prescription 2024"});
    EXPECT_EQ(d->PageControl1->currentIndex(), 1);
    // The next-step button stays disabled until a row is selected.
    EXPECT_FALSE(d->SpeedButton2->isEnabled());

    select(*d, 0);
    ASSERT_TRUE(d->SpeedButton2->isEnabled());
    d->SpeedButton2Click();
    EXPECT_EQ(d->step(), 2);
    EXPECT_EQ(headers(d->ListView1), (QStringList{"#", "KID", "Nom prop.", "Lot", "Traitement(s)", "Date dern. maj.",
                                                  "Technicien", "Remarques"}));
    // The 64-bit id is 2^53 + 1, which a double cannot hold exactly, so it must be read without a
    // floating-point round trip. Treatments are joined with ", ": null and "" give empty parts,
    // 2.5 prints as written; a null remark is an empty cell.
    EXPECT_EQ(rows(d->ListView1),
              (QStringList{"1|9007199254740993|O\"Brien \\ fils|12|EPC, , 2.5, |2024-06-01 10:00:00|Tremblay|",
                           "2|77|O\"Brien \\ fils|12A|PL, , , |2024-05-01 09:00:00|Roy|Chemin fermé"}));
    // Refilling the list clears the selection, so the button is disabled again.
    EXPECT_FALSE(d->SpeedButton2->isEnabled());

    // Row 1 is the record with id "77", the one the export request names.
    select(*d, 1);
    d->SpeedButton2Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    QFile file(workbook());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Workbook);
    EXPECT_EQ(d->workbookPath(), workbook());
    // The workbook is written inside the per-user data folder pointed at userDir.
    EXPECT_TRUE(workbook().startsWith(userDir.path()));

    EXPECT_EQ(d->Memo1->toPlainText().split('\n'),
              (QStringList{"Ouverture de la connection...", "Construction de l'autorisation...",
                           "Réception de la liste des formulaires dans le compte...", "Transformation de la réponse en JSON...",
                           "Terminé. Voir onglet Sélection.", "", "Ouverture de la connection...",
                           "Construction de l'autorisation...", "Envoit de la requête (PRESC) pour \"O\"Brien \\ fils\"...",
                           "Transformation de la réponse en JSON...", "Nombre d'enregistrements: 2",
                           "Terminé. Voir onglet Sélection.", "", "Ouverture de la connection...",
                           "Construction de l'autorisation...", "Extraction EXCEL pour l'enregistrement: 77",
                           "Ouverture de la connection...", "Réception de la liste des exportation pour le formulaire 101...",
                           "Transformation de la réponse en JSON...", "Exportation KALDO trouvée (id: 7)",
                           "Exportation KALDO trouvée (id: 9)", "Envoit de la requête...",
                           "Fichier sauvegarde sous " + workbook()}));

    // The four requests in order, with their headers and bodies; the last "KALDO" export used.
    const QList<FieldServiceStandIn::Request> sent = server.requests();
    QStringList lines;
    for (const auto& r : sent) {
        lines << r.method + ' ' + r.path;
        EXPECT_EQ(r.headers.value("authorization"), Key.toUtf8());
        EXPECT_EQ(r.headers.value("content-type"), "application/json");
        EXPECT_EQ(r.headers.value("accept"), "application/json");
    }
    EXPECT_EQ(lines, (QStringList{"GET /rest/v3/forms", "POST /rest/v3/forms/101/data/advanced",
                                  "GET /rest/v3/forms/101/exports", "POST /rest/v3/forms/101/multiple_data/exports/9/"}));
    // Checked before sent[1] and sent[3] are read.
    ASSERT_EQ(sent.size(), 4);
    // The search body is compared as a JSON object, then byte for byte with searchBody, then by
    // its compact prefix, so key order and spacing are fixed.
    const QJsonObject expected = QJsonDocument::fromJson(R"({"filters": [{"field": "nom_du_proprietaire1", "operator": "=",
        "type": "simple", "val": "O\"Brien \\ fils"}], "order": [{"col": "_update_time", "type": "DESC"}]})").object();
    EXPECT_EQ(QJsonDocument::fromJson(sent[1].body).object(), expected);
    EXPECT_EQ(sent[1].body, FieldFormService::searchBody(Owner));
    EXPECT_TRUE(sent[1].body.startsWith(R"({"filters":[{"field":"nom_du_proprietaire1","operator":"=","type":"simple","val":)"));
    EXPECT_EQ(sent[3].body, R"({"data_ids":["77"]})");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    expectKeyNowhere(d->Memo1->toPlainText().split('\n') + messages.shown);

    // Shown under a screen when asked, the records of the stand-in listed.
    const QString shots = qEnvironmentVariable("KALDO_SHOT_DIR");
    // Only when the variable names a folder is the dialog shown and captured.
    if (!shots.isEmpty()) {
        TDDM_TestKizeoRest shown;
        shown.service = {server.address(), Key, security};
        shown.InitFormulaire(nullptr, "0101A01240001", "0001", Owner, "12", "PRESC");
        shown.show(); // the forms are asked once the window is up
        // The forms are asked once the window is up, so events are processed up to 100 times until
        // the list fills.
        for (int i = 0; i < 100 && shown.ListView1->topLevelItemCount() == 0; ++i) QApplication::processEvents();
        select(shown, 0);
        shown.SpeedButton2Click();
        QApplication::processEvents();
        auto* again = &shown;
        again->grab().save(QDir(shots).filePath("echange-kizeo-selection.png"));
    }
}

TEST_F(FieldService, FormsAreKeptByKindCaseCounting)
{
    const struct {
        const char* kind;
        QStringList rows;
    } cases[] = {
        {"PRESC", {"1|101|Prescription 2024"}},
        {"PEUP", {"1|103|Plan d'aménagement"}},
        {"EXEC", {"1|105|Rapport"}},
        {"AUTRE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(rows(dialog(c.kind)->ListView1), c.rows);
    }
}

// Each case spoils one answer; the dialog says so, stays open and leaves no workbook.
TEST_F(FieldService, FailuresEndWithTheirMessageAndNoWorkbook)
{
    using A = FieldServiceStandIn::Answer;
    // Failures other than the export's are checked against their own text, with no prefix.
    const QString general; // the general error box: the failure's own text
    const QString prefix = QStringLiteral("Une erreur est survenue à la demande du classeur au service de formulaires terrain : ");
    struct Case {
        const char* name;
        QByteArray method, path;
        A answer;
        int step;            // the step the spoiled request belongs to (0: the forms list)
        QString message;     // start of the one message ("" for none)
        QString lastLog;
    };
    const QByteArray search = "/rest/v3/forms/101/data/advanced", exports = "/rest/v3/forms/101/exports",
                     exportOne = "/rest/v3/forms/101/multiple_data/exports/9/";
    // Each case names the request it spoils, how far the dialog is driven (0 list, 1 records, 2
    // export) and the expected message start and last log line. Cases whose message is empty end
    // with a log line alone. A trailing space in the export name is enough to find none.
    const Case cases[] = {
        {"malformed JSON", "GET", "/rest/v3/forms", {200, "{\"forms\": [", {}, false}, 0,
         "La réponse du service n'est pas du JSON valide", "Réception de la liste des formulaires dans le compte..."},
        {"missing key", "POST", search, {200, R"({"data": []})", {}, false}, 1,
         "La clé « recordsFiltered » est absente", "Envoit de la requête (PRESC) pour \"O\"Brien \\ fils\"..."},
        {"missing record key", "POST", search, {200, R"({"recordsFiltered": 1, "data": [{"_id": 1}]})", {}, false}, 1,
         "La clé « nom_du_proprietaire1 » est absente", "Envoit de la requête (PRESC) pour \"O\"Brien \\ fils\"..."},
        {"nothing found", "POST", search, {200, R"({"recordsFiltered": 0, "data": []})", {}, false}, 1, "",
         "Aucun enregistrement trouvé. Opération arrêtée."},
        {"no KALDO export", "GET", exports, {200, R"({"exports": [{"id": 8, "name": "KALDO "}]})", {}, false}, 2, "",
         "Exportation non trouvée. Opération arrêtée."},
        {"HTTP 401", "GET", exports, {401, "{}", {}, false}, 2,
         "Réception de la liste des exportations du formulaire 101 impossible : le serveur 127.0.0.1 a répondu par une "
         "erreur (HTTP 401).",
         "Réception de la liste des exportation pour le formulaire 101..."},
        {"HTTP 500 to the export", "POST", exportOne, {500, "{}", {}, false}, 2,
         prefix + "Téléchargement du classeur de l'enregistrement 77 impossible : le serveur 127.0.0.1 a répondu par une "
                  "erreur (HTTP 500).",
         "ERREUR: La requête n'a donnée aucun résultat"},
        {"JSON to the export", "POST", exportOne, {200, R"({"status": "error"})", {}, false}, 2,
         prefix + "La réponse du service n'est pas un classeur Excel.", "ERREUR: La requête n'a donnée aucun résultat"},
        {"empty export", "POST", exportOne, {200, "", {}, false}, 2, "", "ERREUR: La requête n'a donnée aucun résultat"},
        {"silent server", "POST", exportOne, {200, "", {}, true}, 2,
         prefix + "Téléchargement du classeur de l'enregistrement 77 impossible : le serveur 127.0.0.1 n'a pas répondu dans "
                  "le délai permis",
         "ERREUR: La requête n'a donnée aucun résultat"},
        {"redirect", "POST", exportOne, {302, "", "https://127.0.0.1:9/ailleurs", false}, 2,
         prefix + "Téléchargement du classeur de l'enregistrement 77 impossible : le serveur 127.0.0.1 a répondu par le "
                  "statut HTTP 302 au lieu d'une réponse.",
         "ERREUR: La requête n'a donnée aucun résultat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the previous case's spoiled answer, so all four are restored before
        // this case spoils one.
        server.answer("GET", "/rest/v3/forms", Forms);
        server.answer("POST", search, Records);
        server.answer("GET", exports, Exports);
        server.answer("POST", exportOne, {200, Workbook, {}, false});
        server.answer(c.method, c.path, c.answer);
        // Removed so a workbook from an earlier case cannot satisfy or upset the no-workbook
        // check.
        QFile::remove(workbook());
        Messages::Recorder messages;
        auto d = dialog();
        // Step 1 opens the record search with the one listed form; step 2 also selects the second
        // record and asks for its export.
        if (c.step >= 1) {
            select(*d, 0);
            d->SpeedButton2Click();
        }
        if (c.step >= 2) {
            select(*d, 1);
            d->SpeedButton2Click();
        }
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_FALSE(QFile::exists(workbook()));
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].startsWith(c.message)) << messages.shown[0].toStdString();
        }
        EXPECT_EQ(d->Memo1->toPlainText().split('\n').last(), c.lastLog);
        EXPECT_FALSE(d->SpeedButton2->isEnabled());
        expectKeyNowhere(d->Memo1->toPlainText().split('\n') + messages.shown);
    }
    // The redirect was not followed: its address was never asked.
    EXPECT_FALSE(server.requests().last().path.contains("ailleurs"));
}

TEST_F(FieldService, AnUntrustedServerIsRefusedBeforeAnythingIsSent)
{
    // With no caFile, only the system's authorities are trusted, so the local server's certificate
    // is refused during the handshake.
    security.caFile.clear(); // the stand-in's authority is not trusted by the system
    Messages::Recorder messages;
    auto d = dialog();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Réception de la liste des formulaires impossible : le certificat du serveur "
                                             "127.0.0.1 n'est pas reconnu"))
        << messages.shown[0].toStdString();
    EXPECT_TRUE(d->ListView1->topLevelItemCount() == 0);
    // The refusal happens before any HTTP request reaches the server.
    EXPECT_TRUE(server.requests().isEmpty());
    expectKeyNowhere(messages.shown);
}

TEST_F(FieldService, WithoutKeyOrAddressNothingIsSent)
{
    Messages::Recorder messages;
    Global_v::Kizeo_api_key.clear();
    // Without a key, download returns false with a message that names the configuration entry to
    // set.
    EXPECT_FALSE(TDDM_TestKizeoRest::download(nullptr, "P", "0001", Owner, "12", "PRESC"));
    Global_v::Kizeo_api_key = Key;
    // With a key but no service address, it fails with a second message; neither attempt sends
    // anything.
    EXPECT_FALSE(TDDM_TestKizeoRest::download(nullptr, "P", "0001", Owner, "12", "PRESC")); // no address set
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].startsWith("Vous n'avez pas accès à cette fonction. Elle demande la clé du compte"));
    EXPECT_TRUE(messages.shown[0].contains("[KIZEO API KEY]")) << messages.shown[0].toStdString();
    EXPECT_TRUE(messages.shown[1].startsWith("L'adresse du service de formulaires n'est pas configurée"));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
