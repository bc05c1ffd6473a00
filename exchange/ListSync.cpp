/*
 * Rebuilds, for one group, the choice lists a field-forms service holds, from the program's main
 * and quote databases. lists() is a fixed table: each entry names a service list, the database to
 * read, a query, the column whose empty value skips a row, and a pattern that turns each row into
 * one item text; the two prescription lists merge the rows of each prescription instead. run
 * fetches the service's lists and, for each known one, keeps the other groups' items, appends this
 * group's new items and sends the list back. It stops at the first failure and reports which lists
 * were already replaced. The prescription sums go through tmp_ti under a session key and are
 * deleted afterwards.
 */
#include "exchange/ListSync.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/HttpsClient.h"
#include "platform/NameOrder.h"
#include "platform/Settings.h"

namespace ListSync {

namespace {

ListDef rows(const QString& name, const QString& title, Source source, const QString& sql, const QString& keptWhen,
             const QString& pattern, const QVariantList& binds = {})
{
    ListDef d;
    d.name = name;
    d.title = title;
    d.source = source;
    d.sql = sql;
    d.binds = binds;
    d.keptWhen = keptWhen;
    d.pattern = pattern;
    return d;
}

// The prescriptions of the recent years with their works lines in line order; tmp_ti holds this
// run's sums per prescription (bound session key). A prescription number is 13 characters, its
// year in characters 8 and 9: both are read in the walk, where they are portable.
const QString PrescriptionSql = QStringLiteral(
    "SELECT Inf_prod.NO_ACT, Inf_prod.NOM_PROD, Inf_prop.ID_PROP, Inf_pres.NO_PRESC, TRAVAUX.CODE_TRAV, "
    "Banque_t.SUPERF_P, Inf_pres.PTNM_TOT, Inf_pres.STOCK AS cd_total, Inf_pres.REG_F_R AS cd_fi, "
    "Inf_pres.REG_F_RT AS cd_ft, Inf_pres.REG_R_F AS cd_r, Inf_pres.REG_RES, Inf_pres.REG_FEU, "
    "tmp_ti.SommeDeSURFT_HA AS SURFT_H, tmp_ti.SommeDeSURFT_RES AS SURFT_R, tmp_ti.SommeDeVOL_HA AS VOL_HA "
    "FROM Inf_prod JOIN Inf_prop ON Inf_prod.NO_ACT = Inf_prop.NO_ACT "
    "JOIN Inf_pres ON Inf_prop.ID_PROP = Inf_pres.ID_PROP "
    "JOIN Banque_t ON Inf_pres.NO_PRESC = Banque_t.NO_PRESC "
    "JOIN TRAVAUX ON Banque_t.CODE_INT = TRAVAUX.CODE_INT "
    "LEFT JOIN tmp_ti ON Inf_pres.NO_PRESC = tmp_ti.NO_PRESC AND tmp_ti.CLE_SESSION = ? "
    "WHERE TRAVAUX.CODE_TRAV IS NOT NULL AND Banque_t.ETAT IN (?, ?, ?) "
    "ORDER BY Inf_pres.NO_PRESC, Banque_t.NO_LIGNE, Banque_t.ID");

// A prescription list has no row pattern: walkPrescriptions builds each item from head, the work
// codes and tail.
ListDef prescriptions(const QString& name, const QString& title, const QString& head, const QString& tail)
{
    ListDef d = rows(name, title, Source::Main, PrescriptionSql, QStringLiteral("NO_PRESC"), {});
    d.walk = Walk::Prescriptions;
    d.head = head;
    d.tail = tail;
    return d;
}

QVector<ListDef> makeLists()
{
    QVector<ListDef> all;
    // Each quote list is named after its title in lower case. Its rows are ordered and kept by
    // Type_<column>, and the pattern gives items such as "G1:G1\X|ab" for group G1, type X and
    // description "a:b", because '-' drops the colons.
    const struct { const char* table; const char* title; const char* column; } quotes[] = {
        {"Devis_acces", "Li_Devis_Acces", "acces"},
        {"Devis_Debardage", "Li_Devis_Debardage", "debardage"},
        {"Devis_Faconnage", "Li_Devis_Faconnage", "faconnage"},
        {"Devis_mitigation", "Li_Devis_Mitigation", "mitigation"},
        {"Devis_proprio", "Li_Devis_Proprietaire", "proprio"},
        {"Devis_remarques", "Li_Devis_Remarques", "remarques"},
        {"Devis_traficabilite", "Li_Devis_Traficabilite", "traficabilite"},
        {"Devis_transport", "Li_Devis_Transport", "transport"},
    };
    for (const auto& q : quotes) {
        const QString type = QStringLiteral("Type_%1").arg(q.column);
        all << rows(QString::fromLatin1(q.title).toLower(), q.title, Source::Quote,
                    QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(q.table, type), type,
                    QStringLiteral("{G}:{G}\\{%1}|{Description_%2-}").arg(type, q.column));
    }
    const struct { const char* title; const char* dictionary; } dictionaries[] = {
        {"Li_hauteur_KALDO", "CHOIX_H"}, {"Li_densite_KALDO", "CHOIX_D"}, {"Li_appareil", "PAPPAREI"},
        {"Li_age", "CHOIX_A"},           {"Li_envbudg", "ENV_BUDG"},      {"Li_equipements", "EQUIP"},
        {"Li_responsables", "RESP"},     {"Li_Type_eco", "TYPE_ECO"},     {"Li_Espacement", "ESPACEMENT"},
    };
    // The nine dictionary lists share one query, each bound with its own dictionary code.
    for (const auto& d : dictionaries)
        all << rows(
            QString::fromLatin1(d.title).toLower(), d.title, Source::Main,
            QStringLiteral(
                "SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = ? ORDER BY DESCRIPTION " NAME_ORDER_COLLATE),
            QStringLiteral("DESCRIPTION"), QStringLiteral("{G}:{G}\\{DESCRIPTION}:{DESCRIPTION}"),
            {QString::fromLatin1(d.dictionary)});
    all << rows("li_essences", "Li_essences", Source::Main, "SELECT * FROM Essence ORDER BY CODE_ESS", "CODE_ESS",
                "{G}:{G}\\{CODE_ESS-}:{CODE_ESS-}|{NOM_ESS}:{NOM_ESS}|{CODE_ESS-}:{CODE_ESS-}|{Coef_def}:{Coef_def}");
    all << rows("li_peuplements", "Li_peuplements", Source::Main, "SELECT * FROM Peuple ORDER BY CODE_PEUP",
                "CODE_PEUP", "{G}:{G}\\{CODE_PEUP}:{CODE_PEUP}|{NOM}:{NOM}");
    all << rows("li_remarques_derog", "Li_remarques_derog", Source::Main,
                "SELECT * FROM Choix_m_p ORDER BY MOT_CLE " NAME_ORDER_COLLATE, "MOT_CLE",
                "{G}:{G}\\{MOT_CLE}:{MOT_CLE}|{DESCRIP_}:{DESCRIP_}");
    // Four lists, one per table from Choix_m_f to Choix_m_r, with the same shape.
    for (const char* letter : {"f", "m", "t", "r"})
        all << rows(QStringLiteral("li_choix_m_%1").arg(letter), QStringLiteral("Li_choix_m_%1").arg(letter),
                    Source::Main,
                    QStringLiteral("SELECT * FROM Choix_m_%1 ORDER BY MOT_CLE " NAME_ORDER_COLLATE).arg(letter),
                    "MOT_CLE", "{G}:{G}\\{MOT_CLE}:{MOT_CLE}|{DESCRIP-}:{DESCRIP-}");
    all << rows("li_travaux", "Li_travaux", Source::Main, "SELECT * FROM TRAVAUX WHERE ACTIF = ? ORDER BY CODE_TRAV",
                "CODE_TRAV",
                "{G}:{G}\\{CODE_TRAV}:{CODE_TRAV}|{TRAITEMENT}:{TRAITEMENT}|{CODE_ACT}:{CODE_ACT}|"
                "{CODE_INT}:{CODE_INT}|1:1",
                {1}); // the schema stores true as 1
    all << rows(QStringLiteral("mémos rapports exécutions"), QStringLiteral("mémos rapports exécutions"), Source::Main,
                "SELECT * FROM Choix_m_r ORDER BY MOT_CLE " NAME_ORDER_COLLATE, "MOT_CLE",
                "{G}:{G}\\{MOT_CLE}:{MOT_CLE}|{DESCRIP}:{DESCRIP}");
    all << prescriptions("li_prescriptions", "Li_prescriptions",
                         "{G}:{G}\\{GA}:{GA}\\{CODE_TRAV}:{CODE_TRAV}\\{NO_PRESC}:{NO_PRESC}|{NOM_PROD}:{NOM_PROD}|",
                         "{SUPERF_P}:{SUPERF_P}|{SURFT_H}:{SURFT_H}|{SURFT_R}:{SURFT_R}|{PTNM_TOT}:{PTNM_TOT}|"
                         "{VOL_HA}:{VOL_HA}|{cd_fi}:{cd_fi}|{cd_ft}:{cd_ft}|{cd_r}:{cd_r}|{cd_total}:{cd_total}|"
                         "{REG_RES}:{REG_RES}|{REG_FEU}:{REG_FEU}|{ID_PROP}:{ID_PROP}|");
    all << prescriptions("li_prescriptions_mesurage", "Li_prescriptions_mesurage",
                         "{G}:{G}\\{NO_PRESC}:{NO_PRESC}|{NOM_PROD}:{NOM_PROD}|", "{SUPERF_P}:{SUPERF_P}");
    // The lot shown is the group's greatest.
    all << rows("li_proprietaire", "Li_proprietaire", Source::Main,
                "SELECT Inf_prod.NOM_PROD, Inf_prop.RANG, Inf_prop.MUNICIP, MAX(Inf_prop.LOT) AS DernierDeLOT, "
                "Inf_prod.NO_ACT, Inf_prop.NO_PROP FROM Inf_prod JOIN Inf_prop ON Inf_prod.NO_ACT = Inf_prop.NO_ACT "
                "WHERE Inf_prop.RANG IS NOT NULL "
                "GROUP BY Inf_prod.NOM_PROD, Inf_prop.RANG, Inf_prod.NO_ACT, Inf_prop.NO_PROP, Inf_prop.MUNICIP "
                "ORDER BY Inf_prod.NOM_PROD " NAME_ORDER_COLLATE
                ", Inf_prop.RANG, Inf_prop.NO_PROP, Inf_prop.MUNICIP, MAX(Inf_prop.LOT)",
                "RANG",
                "{G}:{G}\\{NOM_PROD}:{NOM_PROD/}\\{NO_PROP/-}:{NO_PROP/-}|{NOM_PROD/}:{NOM_PROD/}|{RANG</}:{RANG</}|"
                "{DernierDeLOT/}:{DernierDeLOT/}|{NO_ACT/}:{NO_ACT/}|{GA}:{GA}|{MUNICIP/}:{MUNICIP/}");
    all << rows("li_proprietaire_courte", "Li_proprietaire_courte", Source::Main,
                "SELECT NOM_PROD, NO_ACT FROM Inf_prod ORDER BY NO_ACT", "NO_ACT",
                "{G}:{G}\\{NOM_PROD/}:{NOM_PROD/}|{NO_ACT/}:{NO_ACT/}|{GA}:{GA}");
    // Eleven owner columns are appended, each with '/' so that backslashes become blanks and
    // cannot start a new level of the item.
    QString info = "{G}:{G}\\{NOM_PROD}:{NOM_PROD/}\\{NO_ACT/}:{NO_ACT/}";
    for (const char* c : {"NOM_PROD", "ADRESSE", "MUNICIP", "TEL_RES", "TEL_BUR", "TEL_CEL", "EMAIL", "REPRES",
                          "TEL_REP", "NO_PROD", "DATE_STAT"})
        info += QStringLiteral("|{%1/}:{%1/}").arg(c);
    all << rows("li_infoprop", "Li_infoprop", Source::Main, "SELECT * FROM Inf_prod ORDER BY NO_ACT", "NO_ACT", info);
    all << rows("li_code_stock", "Li_code_stock", Source::Main, "SELECT * FROM Stock_98 ORDER BY NO_STOCK", "NO_STOCK",
                "{G}:{G}\\{NO_STOCK}:{NO_STOCK/}");
    return all;
}

// A row read by column name without regard to case (PostgreSQL folds unquoted names).
class Row {
public:
    // Field names are indexed in lower case once per row. The reference to the query means a Row
    // reads whatever row the query is on and must not outlive it.
    explicit Row(const QSqlQuery& q) : q_(q)
    {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) index_.insert(r.fieldName(i).toLower(), i);
    }
    bool has(const QString& column) const { return index_.contains(column.toLower()); }
    QString text(const QString& column) const
    {
        const int i = index_.value(column.toLower(), -1);
        // A column the query lacks gives an empty text, so a pattern naming it yields nothing
        // rather than failing.
        return i < 0 ? QString() : DatasetValue::text(q_.value(i));
    }
private:
    const QSqlQuery& q_;
    QHash<QString, int> index_;
};

// Text outside braces is copied as it is. {G} is the group, and {GA} is the group followed
// directly by NO_ACT, with backslashes turned into blanks. Any other token is a column name
// followed by modifiers, applied from left to right. Every inserted value passes through itemText.
QString applyPattern(const QString& pattern, const Row& row, const QString& group)
{
    QString out;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        const int end = pattern.indexOf('}', i);
        QString token = pattern.mid(i + 1, end - i - 1);
        i = end + 1;
        if (token == "G") {
            out += itemText(group);
            continue;
        }
        if (token == "GA") {
            out += itemText(group + row.text("NO_ACT").replace('\\', ' '));
            continue;
        }
        int m = token.size();
        while (m > 0 && QStringLiteral("/-_<").contains(token.at(m - 1))) --m;
        QString value = row.text(token.left(m));
        for (const QChar mod : token.mid(m)) {
            if (mod == '/') value.replace('\\', ' ');
            else if (mod == '-') value.remove(':');
            else if (mod == '_') value.replace(':', '_');
            else if (mod == '<') value = value.section(':', 0, 0);
        }
        out += itemText(value);
    }
    return out;
}

// Turns the DatasetError thrown by runPositional into false and its text, for callers that chain
// steps with &&.
bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error)
{
    QSqlQuery q(db);
    try {
        DatasetSql::runPositional(q, sql, binds);
        return true;
    } catch (const DatasetError& e) {
        if (error) *error = e.text;
        return false;
    }
}

// This run's sums of species rows per prescription, under the session key.
bool fillTmpTi(const QSqlDatabase& db, const QString& session, QString* error)
{
    // The session's old rows are deleted first, so a second run does not add its sums twice; the
    // insert is skipped when the delete fails. The sums cover all of Presc_inv, grouped by
    // prescription.
    return exec(db, "DELETE FROM tmp_ti WHERE CLE_SESSION = ?", {session}, error) &&
           exec(db,
                "INSERT INTO tmp_ti (CLE_SESSION, NO_PRESC, SommeDeSURFT_HA, SommeDeSURFT_RES, SommeDeVOL_HA) "
                "SELECT ?, NO_PRESC, SUM(SURFT_HA), SUM(SURFT_RES), SUM(VOL_HA) FROM Presc_inv GROUP BY NO_PRESC",
                {session}, error);
}

// The rows come ordered by prescription and line, so the rows of one prescription are consecutive.
// The first of them sets head and tail, and each one adds its work code. The item is head + codes
// + ":" + codes + "|" + tail.
bool walkPrescriptions(const ListDef& list, QSqlQuery& q, const Options& options, QStringList* items)
{
    const int firstYear = options.today.year() - 5;
    QString current, head, codes, tail;
    bool started = false;
    auto flush = [&] {
        // Nothing is appended before the first kept prescription, so no empty item is produced.
        if (started) items->append(head + codes + ":" + codes + "|" + tail);
    };
    while (q.next()) {
        const Row row(q);
        const QString number = row.text("NO_PRESC");
        // Numbers that are not 13 characters long once trimmed are skipped, and so are unreadable
        // years, without closing the prescription in progress.
        if (number.trimmed().size() != 13) continue;
        if (number != current) {
            const QString n = number.right(6).left(2);
            bool ok = false;
            int year = n.toInt(&ok);
            if (!ok) continue;
            // Two digits above 50 go to the 1900s and the others to the 2000s: "98" gives 1998 and
            // "07" gives 2007. Only years from five years ago onward are kept.
            year += year > 50 ? 1900 : 2000;
            if (year < firstYear) continue;
            flush();
            started = true;
            current = number;
            head = applyPattern(list.head, row, options.group);
            codes = itemText(row.text("CODE_TRAV"));
            tail = applyPattern(list.tail, row, options.group);
        } else {
            // Later lines add their codes: "A" then "B" gives the codes "A,B", sent as "A,B:A,B|".
            codes += "," + itemText(row.text("CODE_TRAV"));
        }
    }
    flush();
    return true;
}

} // namespace

const QVector<ListDef>& lists()
{
    // Built once, on first use, and shared by every later call.
    static const QVector<ListDef> all = makeLists();
    return all;
}

QString itemText(const QString& value)
{
    QString s = value;
    // Doubled apostrophes are collapsed before double quotes and backticks become apostrophes, so
    // `a''b"c` gives `a'b'c`. The unit separator, tabs and line breaks are removed, so an item
    // stays on one line.
    s.replace(QStringLiteral("''"), QStringLiteral("'"));
    s.replace('"', '\'');
    s.replace('`', '\'');
    s.remove(QChar(0x1F));
    s.remove('\t');
    s.remove('\r');
    s.remove('\n');
    return s;
}

// The text before the first backslash, then before its first colon: "G1:G1\X|y" gives "G1". A text
// holding neither is returned whole.
QString groupOf(const QString& item) { return item.section('\\', 0, 0).section(':', 0, 0); }

QByteArray body(const QStringList& items) { return body(QJsonArray::fromStringList(items)); }

QByteArray body(const QJsonArray& items)
{
    // The service's list body: {"items":[...]} in compact JSON.
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

bool buildItems(const ListDef& list, const Connections& db, const Options& options, QStringList* items,
                QString* error)
{
    const QSqlDatabase& conn = list.source == Source::Quote ? db.quote : db.main;
    QVariantList binds = list.binds;
    if (list.walk == Walk::Prescriptions) {
        QString why;
        if (!fillTmpTi(conn, options.session, &why)) {
            *error = QStringLiteral("Lecture de la liste %1 impossible : %2").arg(list.title, why);
            return false;
        }
        // The prescription query takes the session key and then the three line states it keeps;
        // the ListDef's own binds are replaced.
        binds = {options.session, "PS", "PE", "PF"};
    }
    QSqlQuery q(conn);
    // The rows are read once, in order, so the query need not keep earlier rows.
    q.setForwardOnly(true);
    bool ok = true;
    try {
        DatasetSql::runPositional(q, list.sql, binds);
    } catch (const DatasetError& e) {
        ok = false;
        *error = QStringLiteral("Lecture de la liste %1 impossible : %2").arg(list.title, e.text);
    }
    if (ok && list.walk == Walk::Prescriptions) {
        walkPrescriptions(list, q, options, items);
    } else if (ok) {
        while (q.next()) {
            const Row row(q);
            if (row.text(list.keptWhen).isEmpty()) continue;
            items->append(applyPattern(list.pattern, row, options.group));
        }
    }
    // The result set is released before tmp_ti is cleaned on the same connection.
    q.finish();
    if (list.walk == Walk::Prescriptions) {
        QString ignored;
        // The cleanup runs even after a failed query, and its own failure is not reported.
        exec(conn, "DELETE FROM tmp_ti WHERE CLE_SESSION = ?", {options.session}, &ignored);
    }
    return ok;
}

QString addressSetting() { return Settings::value(QStringLiteral("FormulairesTerrain/Adresse")).toString().trimmed(); }
QString tokenSetting() { return Settings::value(QStringLiteral("FormulairesTerrain/JetonListes")).toString().trimmed(); }

namespace {

QString failureText(const HttpsClient::Reply& reply)
{
    // A cancelled transfer is reported as a cancellation; any other failure uses the client's
    // text, or a generic one when that text is empty.
    if (reply.failure.kind == Transfer::Failure::Aborted) return QStringLiteral("la mise à jour a été annulée");
    return reply.failure.text.isEmpty() ? QStringLiteral("échec de la requête") : reply.failure.text;
}

} // namespace

// The group and the settings are checked before any request. Then the lists are read, and each
// matching list is built and sent in turn. result.ok is true only when every list went through.
Result run(const Connections& db, HttpsClient& client, const Options& options,
           const std::function<void(const QString&)>& progress)
{
    Result result;
    auto say = [&](const QString& line) { if (progress) progress(line); };
    // Each failure message ends with the lists already replaced, or with the fact that none was.
    auto fail = [&](const QString& what) {
        result.message = what;
        if (!result.replaced.isEmpty())
            result.message += QStringLiteral("\nListes déjà remplacées : %1").arg(result.replaced.join(", "));
        else
            result.message += QStringLiteral("\nAucune liste n'a été remplacée.");
        return result;
    };
    const QString& g = options.group;
    // groupOf cuts at the first '\' and ':', so a group holding either one could never be
    // recognised in its own items.
    if (g.isEmpty() || g.contains(':') || g.contains('\\')) {
        result.message = QStringLiteral("Le code de groupement « %1 » ne convient pas (vide, ou contenant « : » ou "
                                        "« \\ »). Aucune liste n'a été envoyée.")
                             .arg(g);
        return result;
    }
    if (options.address.isEmpty() || options.token.isEmpty()) {
        result.message = QStringLiteral("L'adresse du service de formulaires ou son jeton n'est pas configuré "
                                        "(FormulairesTerrain/Adresse, FormulairesTerrain/JetonListes du fichier %1).")
                             .arg(QDir::toNativeSeparators(Settings::fileName()));
        return result;
    }
    QString base = options.address;
    while (base.endsWith('/')) base.chop(1);

    say(QStringLiteral("Initialisation..."));
    say(QStringLiteral("Autorisation en cours..."));
    client.setHeaders({"Content-Type: application/json", "Accept: application/json",
                       "Authorization: " + options.token.toUtf8()});
    say(QString());
    say(QStringLiteral("Réception des listes..."));
    const HttpsClient::Reply all = client.get(base + "/rest/v3/lists");
    if (!all.ok) return fail(QStringLiteral("Réception des listes impossible : %1").arg(failureText(all)));
    const QJsonDocument doc = QJsonDocument::fromJson(all.body);
    // The answer must be an object holding a "lists" array; anything else stops the run before any
    // list is replaced.
    if (!doc.isObject() || !doc.object().value("lists").isArray())
        return fail(QStringLiteral("Réponse inattendue du service à la demande des listes."));

    const auto stopped = [&] { return options.cancelled && options.cancelled(); };
    // The service's lists are taken in the service's order. Those whose lower-cased name matches
    // no ListDef are left alone, and a ListDef missing from the service is never sent.
    for (const QJsonValue& entry : doc.object().value("lists").toArray()) {
        const QString name = entry.toObject().value("name").toString().toLower();
        for (const ListDef& list : lists()) {
            if (list.name != name) continue;
            // Quote lists are skipped without a message when the quote database is not available.
            if (list.source == Source::Quote && !options.quoteAvailable) continue;
            // Cancellation is checked only between lists, so a list already being sent is
            // finished.
            if (stopped()) return fail(QStringLiteral("Mise à jour des listes annulée."));
            say(QStringLiteral("---- %1 ----").arg(list.title));
            const QJsonValue idValue = entry.toObject().value("id");
            if (!idValue.isDouble())
                return fail(QStringLiteral("Réponse inattendue du service pour la liste %1.").arg(list.title));
            // The id arrives as a JSON number and is written as an integer in the URL.
            const QString id = QString::number(qint64(idValue.toDouble()));
            say(QStringLiteral("Identifiant: %1").arg(id));

            const HttpsClient::Reply one = client.get(base + "/rest/v3/lists/" + id);
            if (!one.ok)
                return fail(QStringLiteral("Lecture de la liste %1 impossible : %2").arg(list.title, failureText(one)));
            const QJsonDocument listDoc = QJsonDocument::fromJson(one.body);
            const QJsonValue itemsValue = listDoc.object().value("list").toObject().value("items");
            if (!itemsValue.isArray())
                return fail(QStringLiteral("Réponse inattendue du service pour la liste %1.").arg(list.title));
            say(QStringLiteral("Extraction des éléments qui ne font pas partie du groupe \"%1\"...").arg(g));
            // The other groups' items go back exactly as received, whatever they are (a text, a
            // number, an object, null): only the user's group's texts are replaced.
            QJsonArray kept;
            // Non-text items and other groups' texts are kept in their order; only this group's
            // old texts are dropped, to be replaced by the new items appended below.
            for (const QJsonValue& item : itemsValue.toArray())
                if (!item.isString() || groupOf(item.toString()) != g) kept << item;
            say(QStringLiteral("Ajout des éléments pour le groupe \"%1\"...").arg(g));
            QStringList items;
            QString error;
            if (!buildItems(list, db, options, &items, &error)) return fail(error);
            for (const QString& item : items) kept << item;
            say(QStringLiteral("Envoi de la nouvelle liste..."));
            const HttpsClient::Reply sent = client.put(base + "/rest/v3/lists/" + id, body(kept), QByteArray());
            if (!sent.ok)
                return fail(QStringLiteral("Envoi de la liste %1 refusé : %2").arg(list.title, failureText(sent)));
            say(QStringLiteral("Ok!"));
            say(QString());
            // A list is recorded only after its PUT succeeded, so a failure message names exactly
            // the lists that were sent.
            result.replaced << list.title;
        }
    }
    say(QStringLiteral("Opération terminée !"));
    result.ok = true;
    return result;
}

} // namespace ListSync
