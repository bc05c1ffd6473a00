// Choice lists sent to the field-forms service: the items made from the agency's tables, on
// SQLite and PostgreSQL, and whole runs against a stand-in list service over TLS.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/ListSync.h"
#include "platform/HttpsClient.h"
#include "shell/MainSchema.h"

namespace {

// An ASSERT inside a void helper returns from the helper only; the calling test goes on and
// reports the failure.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    if (binds.isEmpty()) { // PostgreSQL does not prepare DDL
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text() << sql;
        return;
    }
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text() << sql;
    for (const QVariant& v : binds) q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text() << sql;
}

// An unknown name fails the test and returns a default definition kept static, so the caller still
// gets a valid reference.
const ListSync::ListDef& list(const QString& name)
{
    for (const ListSync::ListDef& l : ListSync::lists())
        if (l.name == name) return l;
    static ListSync::ListDef none;
    ADD_FAILURE() << "no list " << name;
    return none;
}

const QString Session = QStringLiteral("session-a");

// head is taken by value, so the caller's array is not changed.
QJsonArray joined(QJsonArray head, const QJsonArray& tail)
{
    for (const QJsonValue& v : tail) head << v;
    return head;
}

// A small agency: one owner "Ferme A\B" with lots, dictionary words, memo keywords, species, works
// and prescriptions of 2017 and 2018 (works lines EC, PL, EC), and another session's tmp_ti row.
void fillMain(const QSqlDatabase& db)
{
    // The same schema is created on SQLite and on PostgreSQL, so checkItems can expect the same
    // items from both.
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db, &error)) << error;
    // The backslash, the double quotes, the newline and the \x01 in the owner's fields are there
    // to show, in checkItems, how each list cleans its text.
    exec(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD, ADRESSE, MUNICIP) VALUES (?, ?, ?, ?)",
         {"0007", "Ferme A\\B", "1 rang \"Nord\"\nbis", "Val\x01lée"});
    exec(db, "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)", {"0008", "Sans lot"});
    exec(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, RANG, LOT, MUNICIP) VALUES (?, ?, ?, ?, ?, ?)",
         {"0007-01", "0007", "01", "R2:nord", "12", "Ham"});
    exec(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, RANG, LOT, MUNICIP) VALUES (?, ?, ?, ?, ?, ?)",
         {"0007-01b", "0007", "01", "R2:nord", "14", "Ham"});
    exec(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, RANG, LOT) VALUES (?, ?, ?, NULL, ?)",
         {"0008-01", "0008", "01", "3"});
    // The empty description gives no item in li_hauteur_kaldo; the two others come out sorted,
    // with double quotes turned to apostrophes.
    for (const char* word : {"Sol: humide", "", "Haut \"fût\""})
        exec(db, "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES (?, ?, ?)",
             {"CHOIX_H", word, 1});
    exec(db, "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES (?, ?, ?)",
         {"CHOIX_D", "Dense", 1});
    // The rows with an empty MOT_CLE give no item in either memo list.
    for (const char* table : {"Choix_m_p", "Choix_m_r"}) {
        exec(db, QStringLiteral("INSERT INTO %1 (MOT_CLE, DESCRIP) VALUES (?, ?)").arg(table), {"SOL", "Sol: humide"});
        exec(db, QStringLiteral("INSERT INTO %1 (MOT_CLE, DESCRIP) VALUES (?, ?)").arg(table), {"", "sans clé"});
    }
    // The inactive work XX is left out of li_travaux.
    exec(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES (?, ?, ?, ?, ?)",
         {"001", "A1", "EC", "Éclaircie", 1});
    exec(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES (?, ?, ?, ?, ?)",
         {"002", "A2", "PL", "Plantation", 1});
    exec(db, "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF) VALUES (?, ?, ?, ?, ?)",
         {"003", "A3", "XX", "Retiré", 0});
    // Numbers of 13 characters, the year in characters 8 and 9.
    const QString recent = "0007-01180001", old = "0007-01170001";
    for (const QString& n : {recent, old})
        exec(db, "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, PTNM_TOT) VALUES (?, ?, ?)", {n, "0007-01", 5});
    const struct { QString presc; const char* line; const char* code; const char* state; } lines[] = {
        {recent, "3", "001", "PS"}, {recent, "1", "001", "PE"}, {recent, "2", "002", "PF"},
        {recent, "4", "002", "AN"}, {old, "1", "001", "PS"}};
    for (const auto& l : lines)
        exec(db, "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ETAT, SUPERF_P) VALUES (?, ?, ?, ?, ?)",
             {l.presc, l.line, l.code, l.state, 2.5});
    // The two identical rows are summed: 1+1, 2+2 and 3+3 give the 2, 4 and 6 of li_prescriptions,
    // beside PTNM_TOT's 5.
    exec(db, "INSERT INTO Presc_inv (NO_PRESC, SURFT_HA, SURFT_RES, VOL_HA) VALUES (?, ?, ?, ?)", {recent, 1, 2, 3});
    exec(db, "INSERT INTO Presc_inv (NO_PRESC, SURFT_HA, SURFT_RES, VOL_HA) VALUES (?, ?, ?, ?)", {recent, 1, 2, 3});
    // This row carries another session's key; checkItems requires it to survive the run.
    exec(db, "INSERT INTO tmp_ti (CLE_SESSION, NO_PRESC, SommeDeSURFT_HA) VALUES (?, ?, ?)",
         {"session-b", recent, 99});
}

// The quote database is separate from the main one; the row with an empty type gives no item.
void fillQuotes(const QSqlDatabase& db)
{
    exec(db, "CREATE TABLE Devis_acces (Type_acces VARCHAR(20), Description_acces VARCHAR(200))");
    exec(db, "INSERT INTO Devis_acces VALUES (?, ?)", {"Chemin", "Sol: humide"});
    exec(db, "INSERT INTO Devis_acces VALUES (?, ?)", {"", "sans type"});
}

// A fixed today makes the year test of prescription numbers give the same result on every run, and
// quoteAvailable lets li_devis_acces be built.
ListSync::Options options(const QString& address = {})
{
    ListSync::Options o;
    o.address = address;
    o.token = QStringLiteral("jeton_secret_0123456789abcdef");
    o.group = QStringLiteral("AB");
    o.session = Session;
    o.today = QDate(2023, 6, 1);
    o.quoteAvailable = true;
    return o;
}

// Each item starts with "AB:AB\" and joins "value:value" fields with "|". Colons are kept, dropped
// or turned to "_" depending on the list. In li_proprietaire the owner's key keeps its backslash
// while the label gets a space, and AB0007 is the group followed by NO_ACT.
void checkItems(const QSqlDatabase& main, const QSqlDatabase& quotes)
{
    const ListSync::Connections db{main, quotes};
    const std::pair<QString, QStringList> cases[] = {
        {"li_devis_acces", {"AB:AB\\Chemin|Sol humide"}},
        {"li_hauteur_kaldo", {"AB:AB\\Haut 'fût':Haut 'fût'", "AB:AB\\Sol: humide:Sol: humide"}},
        {"li_remarques_derog", {"AB:AB\\SOL:SOL|Sol_ humide:Sol_ humide"}},
        {"li_choix_m_r", {"AB:AB\\SOL:SOL|Sol humide:Sol humide"}},
        {QStringLiteral("mémos rapports exécutions"), {"AB:AB\\SOL:SOL|Sol: humide:Sol: humide"}},
        {"li_travaux", {"AB:AB\\EC:EC|Éclaircie:Éclaircie|A1:A1|001:001|1:1", "AB:AB\\PL:PL|Plantation:Plantation|A2:A2|002:002|1:1"}},
        {"li_proprietaire_courte", {"AB:AB\\Ferme A B:Ferme A B|0007:0007|AB0007:AB0007", "AB:AB\\Sans lot:Sans lot|0008:0008|AB0008:AB0008"}},
        {"li_proprietaire", {"AB:AB\\Ferme A\\B:Ferme A B\\01:01|Ferme A B:Ferme A B|R2:R2|14:14|0007:0007|AB0007:AB0007|Ham:Ham"}},
        {"li_infoprop", {"AB:AB\\Ferme A\\B:Ferme A B\\0007:0007|Ferme A B:Ferme A B|1 rang 'Nord'bis:1 rang 'Nord'bis|"
                         "Val\x01lée:Val\x01lée|:|:|:|:|:|:|:|:",
                         "AB:AB\\Sans lot:Sans lot\\0008:0008|Sans lot:Sans lot|:|:|:|:|:|:|:|:|:|:"}},
        {"li_prescriptions_mesurage", {"AB:AB\\0007-01180001:0007-01180001|Ferme A\\B:Ferme A\\B|EC,PL,EC:EC,PL,EC|2.5:2.5"}},
        {"li_prescriptions", {"AB:AB\\AB0007:AB0007\\EC:EC\\0007-01180001:0007-01180001|Ferme A\\B:Ferme A\\B|"
                              "EC,PL,EC:EC,PL,EC|2.5:2.5|2:2|4:4|5:5|6:6|:|:|:|:|:|:|0007-01:0007-01|"}},
    };
    for (const auto& c : cases) {
        QStringList items;
        QString error;
        // Each list is built on its own from the same connections and options.
        EXPECT_TRUE(ListSync::buildItems(list(c.first), db, options(), &items, &error)) << c.first << error;
        EXPECT_EQ(items, c.second) << c.first;
    }
    // This run's tmp_ti rows are gone, another session's stay.
    QSqlQuery q(main);
    ASSERT_TRUE(q.exec("SELECT CLE_SESSION FROM tmp_ti"));
    QStringList sessions;
    while (q.next()) sessions << q.value(0).toString();
    EXPECT_EQ(sessions, QStringList{"session-b"});
}

// The PostgreSQL half runs only when a server is reachable; otherwise the test ends after the
// SQLite half has passed.
TEST(ListSyncItems, EachListKindOnBothEngines)
{
    TestSupport::SqliteDb main, quotes;
    fillMain(main.db());
    fillQuotes(quotes.db());
    checkItems(main.db(), quotes.db());
    TestSupport::PostgresDb pg, pgQuotes;
    if (!pg.valid()) return;
    fillMain(pg.db());
    fillQuotes(pgQuotes.db());
    checkItems(pg.db(), pgQuotes.db());
}

TEST(ListSyncItems, NoRecentPrescriptionGivesNoItem)
{
    TestSupport::SqliteDb main;
    fillMain(main.db());
    ListSync::Options o = options();
    o.today = QDate(2030, 1, 1);
    QStringList items;
    QString error;
    // An empty QSqlDatabase is given for quotes, since the prescription list reads only the main
    // database.
    EXPECT_TRUE(ListSync::buildItems(list("li_prescriptions"), {main.db(), {}}, o, &items, &error)) << error;
    EXPECT_TRUE(items.isEmpty()) << items.join(" / ");
}

// groupOf keeps the text up to the first ":" or "\", whichever comes first, and the whole text
// when neither appears.
TEST(ListSyncItems, GroupOfAnItem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"AB:AB\\12|x", "AB"}, {"ABC:ABC\\12", "ABC"}, {"12", "12"}, {"", ""}, {"X\\Y:Z", "X"}};
    for (const auto& c : cases) EXPECT_EQ(ListSync::groupOf(c.first), c.second) << c.first;
}

// SetUp writes the JSON files that web serves from root. requests() reads back requests.jsonl from
// that same folder, and a put_fails_at file there makes a later PUT fail.
class ListService : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        QString why;
        ASSERT_TRUE(pki.make(&why)) << why;
        // LI_ESSENCES is matched without regard to case, while li_essences_2 never receives a PUT.
        const QJsonArray lists{QJsonObject{{"name", "LI_ESSENCES"}, {"id", 11}},
                               QJsonObject{{"name", "li_essences_2"}, {"id", 12}},
                               QJsonObject{{"name", "li_remarques_derog"}, {"id", 13}},
                               QJsonObject{{"name", "li_hauteur_kaldo"}, {"id", 14}},
                               QJsonObject{{"name", "li_peuplements"}, {"id", 15}},
                               QJsonObject{{"name", "li_devis_acces"}, {"id", 16}}};
        site("rest/v3/lists.json", QJsonObject{{"lists", lists}});
        // Every list already holds an old AB item, which must be dropped, beside other groups'
        // items, which must come back in order.
        for (int id : {11, 12, 13, 14, 15, 16})
            site(QStringLiteral("rest/v3/lists/%1.json").arg(id),
                 QJsonObject{{"list", QJsonObject{{"items", joined({"AB:AB\\vieux|x", ForeignItem, "12"}, Others)}}}});
        ASSERT_TRUE(web.start(root.path(), pki.goodCert, pki.goodKey, &why)) << why;
        fillMain(main.db());
        exec(main.db(), "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def) VALUES (?, ?, ?)", {"EPN", "Épinette", 1.5});
        exec(main.db(), "INSERT INTO Peuple (CODE_PEUP, NOM) VALUES (?, ?)", {"RR", "Résineux"});
    }
    void site(const QString& path, const QJsonObject& content)
    {
        TestSupport::writeFile(root.filePath(path), QJsonDocument(content).toJson());
    }
    // Trusting the fixture's own CA lets the good certificate verify.
    Transfer::Security trusting() const
    {
        Transfer::Security s;
        s.caFile = pki.caFile;
        s.timeoutMs = 20000; // a loaded machine can be slow to finish the handshake
        return s;
    }
    QString address(quint16 port) const { return QStringLiteral("https://127.0.0.1:%1/").arg(port); }
    struct Request { QString method, path, authorization; QJsonDocument body; };
    // Each line of the log is one JSON object, and its body field is text that is parsed a second
    // time.
    QList<Request> requests() const
    {
        QList<Request> out;
        QFile f(root.filePath("requests.jsonl"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out << Request{o["method"].toString(), o["path"].toString(), o["authorization"].toString(),
                           QJsonDocument::fromJson(o["body"].toString().toUtf8())};
        }
        return out;
    }
    ListSync::Result run(const ListSync::Options& o, Transfer::Security security)
    {
        HttpsClient client(std::move(security));
        // Progress lines are gathered into lines so that tests can check them.
        return ListSync::run({main.db(), QSqlDatabase()}, client, o, [this](const QString& l) { lines << l; });
    }

    // Quotes, a tab, backticks and backslashes in a foreign item must come back unchanged.
    const QString ForeignItem = QStringLiteral("CD:CD\\a \"b\"\t''c`|\\\\d");
    // Items of other groups that are not texts: sent back as they came.
    const QJsonArray Others{12, 2.5, QJsonObject{{"code", "EF"}, {"n", 3}}, QJsonValue(), true, false};
    StandIn::Pki pki;
    QTemporaryDir root;
    StandIn::Web web;
    TestSupport::SqliteDb main;
    QStringList lines;
};

TEST_F(ListService, FullRunReplacesOnlyTheGroupsItems)
{
    ListSync::Options o = options(address(web.port));
    // With quotes unavailable li_devis_acces (id 16) is skipped, so four PUTs go out, in the order
    // 11, 13, 14, 15.
    o.quoteAvailable = false;
    const ListSync::Result r = run(o, trusting());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.replaced, (QStringList{"Li_essences", "Li_remarques_derog", "Li_hauteur_KALDO", "Li_peuplements"}));
    EXPECT_EQ(lines.last(), QStringLiteral("Opération terminée !"));
    QStringList puts;
    QMap<QString, QJsonArray> sent;
    for (const Request& q : requests()) {
        EXPECT_EQ(q.authorization, o.token) << q.path;
        if (q.method == "PUT") {
            puts << q.path;
            sent[q.path] = q.body.object()["items"].toArray();
        }
    }
    EXPECT_EQ(puts, (QStringList{"/rest/v3/lists/11", "/rest/v3/lists/13", "/rest/v3/lists/14", "/rest/v3/lists/15"}));
    // "AB:AB\vieux|x" is gone, the foreign item, "12" and Others stay in order, and the new AB
    // item is appended. "12" stays because its group is "12", not AB.
    EXPECT_EQ(sent["/rest/v3/lists/11"],
              joined(joined({ForeignItem, "12"}, Others), {"AB:AB\\EPN:EPN|Épinette:Épinette|EPN:EPN|1.5:1.5"}));
    EXPECT_EQ(sent["/rest/v3/lists/13"], joined(joined({ForeignItem, "12"}, Others), {"AB:AB\\SOL:SOL|Sol_ humide:Sol_ humide"}));
    // The token must not appear in any progress line.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(o.token)) << line;
}

// The host listed among those reached without TLS: the token still goes over TLS only (the
// stand-in speaks nothing else).
TEST_F(ListService, TheTokenNeverGoesWithoutTls)
{
    Transfer::Security security = trusting();
    // The host is listed as plain and the address is http, yet the run succeeds and each request
    // carried the token, so every request went over TLS.
    security.plainHosts = QStringList{"127.0.0.1"};
    ListSync::Options o = options(QStringLiteral("http://127.0.0.1:%1/").arg(web.port));
    o.quoteAvailable = false;
    const ListSync::Result r = run(o, security);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_FALSE(requests().isEmpty());
    for (const Request& q : requests()) EXPECT_EQ(q.authorization, o.token) << q.path;
}

TEST_F(ListService, ACancelledRunSendsNoFurtherList)
{
    ListSync::Options o = options(address(web.port));
    o.quoteAvailable = false;
    int asked = 0;
    // cancelled is asked before each list: false the first time, true from then on.
    o.cancelled = [&] { return ++asked > 1; }; // the first list goes, then the user cancels
    const ListSync::Result r = run(o, trusting());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("Mise à jour des listes annulée.")) << r.message;
    EXPECT_EQ(r.replaced, QStringList{"Li_essences"});
    int puts = 0;
    for (const Request& q : requests()) puts += q.method == "PUT";
    EXPECT_EQ(puts, 1);
}

TEST_F(ListService, RefusedPutStopsTheRun)
{
    // The third PUT is refused: lists 11 and 13 went through, and Li_hauteur_KALDO is the one that
    // fails. The message names it and the last list replaced.
    TestSupport::writeFile(root.filePath("put_fails_at"), "3");
    const ListSync::Result r = run(options(address(web.port)), trusting());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.replaced, (QStringList{"Li_essences", "Li_remarques_derog"}));
    EXPECT_TRUE(r.message.contains("Li_hauteur_KALDO")) << r.message;
    EXPECT_TRUE(r.message.contains("Li_remarques_derog")) << r.message;
    EXPECT_FALSE(r.message.contains(options().token));
    int puts = 0;
    for (const Request& q : requests()) puts += q.method == "PUT";
    EXPECT_EQ(puts, 3);
    EXPECT_FALSE(lines.contains(QStringLiteral("Opération terminée !")));
    // One "Ok!" for each of the two PUTs that succeeded.
    EXPECT_EQ(lines.count("Ok!"), 2);
}

TEST_F(ListService, MissingSourceTableIsNotSent)
{
    // li_devis_acces is read from a quote database without that table.
    TestSupport::SqliteDb emptyQuotes;
    ListSync::Options o = options(address(web.port));
    HttpsClient client(trusting());
    // An empty progress function is accepted.
    const ListSync::Result r = ListSync::run({main.db(), emptyQuotes.db()}, client, o, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("Li_Devis_Acces")) << r.message;
    for (const Request& q : requests())
        if (q.method == "PUT") EXPECT_NE(q.path, "/rest/v3/lists/16");
    // Four lists are replaced, so the failure comes after the fourth PUT, and no PUT reaches list
    // 16.
    EXPECT_EQ(r.replaced.size(), 4); // the lists before it stay replaced, and the message says so
    EXPECT_TRUE(r.message.contains("Li_peuplements")) << r.message;
}

TEST_F(ListService, NoRequestWithBadCertificateOrGroupOrSettings)
{
    // All three servers serve root, so the single requests.jsonl shows whether any of them was
    // reached.
    StandIn::Web expired, selfSigned;
    QString why;
    ASSERT_TRUE(expired.start(root.path(), pki.expiredCert, pki.expiredKey, &why)) << why;
    ASSERT_TRUE(selfSigned.start(root.path(), pki.selfCert, pki.selfKey, &why)) << why;
    auto with = [&](quint16 port, const QString& group, const QString& token = "t") {
        ListSync::Options o = options(address(port));
        o.group = group;
        o.token = token;
        return o;
    };
    // The cases are an expired certificate, a self-signed one, an empty group, a group holding ":"
    // or "\" (the separators groupOf splits on), and an empty token.
    const ListSync::Options cases[] = {with(expired.port, "AB"), with(selfSigned.port, "AB"),
                                       with(web.port, ""), with(web.port, "A:B"), with(web.port, "A\\B"),
                                       with(web.port, "AB", "")};
    for (const ListSync::Options& o : cases) {
        const ListSync::Result r = run(o, trusting());
        EXPECT_FALSE(r.ok) << o.group;
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_TRUE(r.replaced.isEmpty());
    }
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include "exchange/TMAJListesKizeo.h"

namespace {

TEST(ListSyncWindow, RunsOnceAfterShownAndReportsFailure)
{
    Messages::Recorder messages;
    int runs = 0;
    // The injected function takes the place of the sync: its progress lines fill Memo1, and the
    // result's message goes through Messages, which the Recorder captures.
    TMAJListesKizeo window(nullptr, [&](const std::function<void(const QString&)>& progress, const std::function<bool()>&) {
        ++runs;
        progress("Initialisation...");
        progress("---- Li_essences ----");
        ListSync::Result r;
        r.message = "Envoi de la liste Li_essences refusé : le service a répondu 500";
        return r;
    });
    window.show();
    // The run starts from the event loop after show, so events must be processed; hiding and
    // showing again must not start a second run.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    window.hide();
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window.Memo1->toPlainText(), "Initialisation...\n---- Li_essences ----");
    EXPECT_EQ(messages.shown, QStringList{"Envoi de la liste Li_essences refusé : le service a répondu 500"});
    // After a failure the button stays enabled so that the window can be closed.
    EXPECT_TRUE(window.SpeedButton1->isEnabled());
    // When KALDO_SHOTS is set, a picture of the window is saved into that folder.
    if (qEnvironmentVariableIsSet("KALDO_SHOTS")) window.grab().save(qEnvironmentVariable("KALDO_SHOTS") + "/listes.png");
}

} // namespace

namespace {

// While the run goes the button reads "Annuler" and stops it; afterwards it closes the window.
TEST(ListSyncWindow, TheButtonCancelsARunningSync)
{
    Messages::Recorder messages;
    // The window does not exist yet when the lambda is built, so the lambda uses a pointer that is
    // set before show; the run only starts after show.
    TMAJListesKizeo* shown = nullptr;
    bool stopped = false;
    TMAJListesKizeo window(nullptr, [&](const std::function<void(const QString&)>& progress,
                                        const std::function<bool()>& cancelled) {
        progress("Réception des listes...");
        EXPECT_TRUE(shown->SpeedButton1->isEnabled());
        EXPECT_EQ(shown->SpeedButton1->text(), "Annuler");
        EXPECT_FALSE(cancelled());
        // The click comes from inside the run, and cancelled() reports it right away without
        // closing the window.
        shown->SpeedButton1->click();
        stopped = cancelled();
        ListSync::Result r;
        r.message = "Mise à jour des listes annulée.";
        return r;
    });
    shown = &window;
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(window.isVisible()) << "the click stopped the run, it did not close the window";
    EXPECT_EQ(window.SpeedButton1->text(), "Fermer");
    EXPECT_EQ(messages.shown, QStringList{"Mise à jour des listes annulée."});
    // Once the run has ended, the same button closes the window.
    window.SpeedButton1->click();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
