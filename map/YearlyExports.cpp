/*
 * Builds yearly shapefile exports from the database. Each export selects the rows of a two-digit
 * year, runs inside guarded so that a thrown QString becomes an Outcome message, and hands the
 * rows to write. write passes each row to a LinkChecks call, and a true result counts the row as
 * exported. The ministry export first rewrites a semicolon-separated report, and refuses, removing
 * an earlier export, when the year has no rows or a contract row fails its check. YearPrompt
 * supplies and validates the year typed by the user.
 */
#include "map/YearlyExports.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>

#include "map/ExportFieldSets.h"
#include "map/ExportLayer.h"
#include "map/LinkChecks.h"
#include "map/StagedShapefile.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Paths.h"

namespace YearPrompt {

// Returns the year before today's, so any date in year Y gives Y−1.
QString defaultYear(const QDate& today) { return QString::number(today.year() - 1); }

bool check(const QString& text, QString* error)
{
    // Surrounding spaces are tolerated, but the error quotes the text as typed. Empty text fails
    // because its size is not 4.
    const QString t = text.trimmed();
    bool digits = t.size() == 4;
    // isDigit also accepts digits from other scripts, and the code below 128 limits the check to
    // ASCII 0–9.
    for (const QChar ch : t) digits = digits && ch.isDigit() && ch.unicode() < 128;
    if (!digits && error) *error = QStringLiteral("L'année de référence doit compter quatre chiffres (par exemple 2023) : « %1 » ne convient pas.").arg(text);
    return digits;
}

} // namespace YearPrompt

namespace {

// Returns the third and fourth characters of the trimmed year, so " 2023 " gives "23". This is the
// form matched against H.ETAT and against characters 8–9 of NO_PLAN_G.
QString yy(const QString& year) { return year.trimmed().mid(2, 2); }

// The query run with its values bound; throws the engine's message in French.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery q(db);
    // A forward-only query can be walked only once, which is why rowsOf copies the rows.
    q.setForwardOnly(true);
    try {
        DatasetSql::run(q, sql, values);
    } catch (const DatasetError& e) {
        // The database error becomes a QString throw, which guarded turns into an Outcome instead
        // of letting it escape.
        throw QStringLiteral("La requête d'exportation a échoué : %1").arg(e.text);
    }
    return q;
}

QDate dateOf(const QVariant& value)
{
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime) return value.toDate();
    // Other values are read from their first ten characters as an ISO date, so "yyyy-MM-dd
    // hh:mm:ss" text works. Anything else gives an invalid QDate.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

double numberOrZero(const QVariant& value)
{
    bool ok = false;
    const double n = value.toString().trimmed().toDouble(&ok);
    return ok ? n : 0;
}

// Rows of a forward-only query, for the passes that read them twice.
QVector<QVector<QVariant>> rowsOf(QSqlQuery& q, int columns)
{
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        // The columns argument must match the SELECT list, and each caller passes that list's
        // count.
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i) row[i] = q.value(i);
        rows << row;
    }
    return rows;
}

} // namespace

YearlyExports::YearlyExports(Context context) : c_(std::move(context)) {}

QString YearlyExports::reportKey(const QVariant& dateExc, const QString& noRap)
{
    const QDate date = dateOf(dateExc);
    // An invalid date falls back to the raw text, which is cut at the same positions.
    const QString formatted = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : dateExc.toString();
    // The key is the two-digit year, then the month, then the trimmed report number. A date in
    // year 20YY, month MM, with report " 7" gives "YYMM7".
    return formatted.mid(2, 2) + formatted.mid(5, 2) + noRap.trimmed();
}

void YearlyExports::progress(int done, int total) const
{
    // The progress callback is optional, and without it progress reports are dropped.
    if (c_.progress) c_.progress(done, total);
}

YearlyExports::Outcome YearlyExports::guarded(const std::function<Outcome()>& work)
{
    // Only QString throws are caught. They come from run, from the checks in the exports, and from
    // the rethrown errors of safeFileName.
    try {
        return work();
    } catch (const QString& message) {
        Outcome o;
        o.message = message;
        return o;
    }
}

YearlyExports::Rows YearlyExports::rows(const QString& sql, const QVariantMap& values, int columns) const
{
    QSqlQuery q = run(c_.db, sql, values);
    return rowsOf(q, columns);
}

YearlyExports::Outcome YearlyExports::write(const QString& id, const QVector<ExportFieldSets::Field>& fields,
                                            const Rows& rows, const std::function<bool(ExportLayer&, const Row&)>& link)
{
    // The layer exists before the loop so that each link call can add its row to it. Nothing
    // reaches disk until save.
    ExportLayer layer(c_.folder, id, fields, c_.epsg);
    int exported = 0;
    for (int i = 0; i < rows.size(); ++i) {
        exported += link(layer, rows.at(i)) ? 1 : 0;
        // Progress is reported after every row, from 1 to the total. No rows means no progress
        // calls.
        progress(i + 1, rows.size());
    }
    Outcome o;
    o.path = layer.path();
    o.layerName = layer.fileName();
    o.exported = exported;
    // Rows whose link call returned false are counted as having no polygon.
    o.skipped = rows.size() - exported;
    QString error;
    // If save fails, the path and counts are still filled in, but the message is only the save
    // error and written stays unset.
    if (!layer.save(&error)) {
        o.message = error;
        return o;
    }
    o.written = true;
    o.message = QStringLiteral("Fichier %1 créé : %2 ligne(s) exportée(s), %3 ligne(s) sans polygone.")
                    .arg(QDir::toNativeSeparators(o.path)).arg(o.exported).arg(o.skipped);
    // The layer's notices are appended only when they are not empty.
    for (const QString& notice : {layer.cutNotice(), layer.notWrittenNotice()})
        if (!notice.isEmpty()) o.message += QLatin1Char(' ') + notice;
    return o;
}

YearlyExports::Outcome YearlyExports::worksFirstAgency(const QString& year)
{
    return guarded([&] {
        LinkChecks checks(c_.works, c_.stands);
        // The lambda reads columns by position, in the order of this SELECT. ORDER BY H.ID fixes
        // the row order in the layer.
        const Rows found = rows("SELECT R.DATE_EXC, R.NO_PRESC, R.NO_RAP, H.ID_ARC, H.CODE_ACT FROM Banque_h H, Inf_rap R "
                                "WHERE H.NO_PRESC = R.NO_PRESC AND H.NO_RAP = R.NO_RAP AND H.ETAT = :yy ORDER BY H.ID",
                                {{"yy", yy(year)}}, 5);
        return write(QStringLiteral("Total_") + year, ExportFieldSets::works("BSL"), found, [&](ExportLayer& layer, const Row& r) {
            const QString idArc = r[3].toString();
            // Holds NO_PRESC, the report key built from DATE_EXC and NO_RAP, CODE_ACT and ID_ARC.
            const LinkRecords::Bsl values{r[1].toString(), reportKey(r[0], r[2].toString()), r[4].toString(), idArc};
            return checks.Check_link(idArc, "A", &layer, values);
        });
    });
}

YearlyExports::Outcome YearlyExports::planFirstAgency(const QString& year)
{
    return guarded([&] {
        // The LEFT JOIN on Inf_prod keeps stands without a producer, leaving their NO_PROD empty.
        // The second-agency plan uses an INNER JOIN, which drops such stands.
        LinkChecks checks(c_.works, c_.stands);
        // Named columns: "P.*, L.*" gives duplicate names that the two engines tell apart differently.
        const Rows found = rows("SELECT P.ID_PEUP, L.NO_PLAN_G, PP.NO_PROD, L.MUNICIP, L.UNITE_C, L.RANG, L.LOT, P.SUPERF, "
                                "P.NO_PEUP, P.NOM_P, P.TOT_VOL FROM Inf_peup P "
                                "INNER JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP "
                                "LEFT JOIN Inf_prod PP ON PP.NO_ACT = L.NO_ACT "
                                "WHERE substr(L.NO_PLAN_G, 8, 2) = :yy ORDER BY P.ID_PEUP",
                                {{"yy", yy(year)}}, 11);
        return write(QStringLiteral("Paf_") + year, ExportFieldSets::plan("BAS"), found, [&](ExportLayer& layer, const Row& r) {
            LinkRecords::Paf stand;
            stand.noPlanG = r[1].toString();
            stand.noProd = r[2].toString();
            stand.municip = r[3].toString();
            stand.uniteC = r[4].toString();
            stand.rang = r[5].toString();
            stand.lot = r[6].toString();
            // A null SUPERF or TOT_VOL becomes 0.
            stand.superf = r[7].toDouble();
            stand.noPeup = r[8].toString();
            stand.nomP = r[9].toString();
            stand.totVol = r[10].toDouble();
            return checks.Check_link_paf(r[0].toString(), &layer, stand);
        });
    });
}

YearlyExports::Outcome YearlyExports::worksSecondAgency(const QString& year)
{
    return guarded([&] {
        // The layer is named after the first agency row's forest adviser.
        const Rows agency = rows("SELECT CONS_FOR FROM agence ORDER BY ID", {}, 1);
        // Takes the adviser of the lowest-ID agency row. An empty agency table leaves the name
        // empty for safeFileName to judge.
        const QString consFor = agency.isEmpty() ? QString() : agency.first()[0].toString();
        QString safe, error;
        if (!Paths::safeFileName(consFor, QStringLiteral("le conseiller forestier (CONS_FOR) de la première agence"),
                                 &safe, &error))
            throw error;
        LinkChecks checks(c_.works, c_.stands);
        const Rows found = rows("SELECT R.DATE_EXC, H.ID_ARC, R.NO_PRESC, R.NO_RAP, H.CODE_ACT, H.CODE_TRAV, H.SUPERFICIE, "
                                "P.TYPE_ECOL, PP.NO_PROD, L.UNITE_C, L.RANG, L.LOT, L.CERTIFIE FROM Banque_h H "
                                "INNER JOIN Inf_pres P ON P.NO_PRESC = H.NO_PRESC "
                                "INNER JOIN Inf_rap R ON R.NO_PRESC = H.NO_PRESC AND R.NO_RAP = H.NO_RAP "
                                "INNER JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP "
                                "INNER JOIN Inf_prod PP ON PP.NO_ACT = L.NO_ACT "
                                "WHERE H.ETAT = :yy ORDER BY H.ID",
                                {{"yy", yy(year)}}, 13);
        // The statement is prepared once and rebound for each works row, so each row's plants come
        // only from its own NO_PRESC and NO_RAP.
        QSqlQuery plants(c_.db);
        plants.prepare("SELECT ESSENCE, QUANTITE_E, DENSITE FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID");
        // The layer is named "<adviser>_<year>_PL".
        return write(safe + '_' + year + QStringLiteral("_PL"), ExportFieldSets::works("GAS"), found,
                     [&](ExportLayer& layer, const Row& r) {
                         LinkRecords::Gas line;
                         line.noPresc = r[2].toString();
                         line.codeAct = r[4].toString();
                         line.codeTrav = r[5].toString();
                         line.superficie = r[6].toDouble();
                         line.typeEcol = r[7].toString();
                         line.noProd = r[8].toString();
                         line.uniteC = r[9].toString();
                         line.rang = r[10].toString();
                         line.lot = r[11].toString();
                         line.certifie = r[12].toString();
                         plants.bindValue(":p", r[2]);
                         plants.bindValue(":r", r[3]);
                         // A failure here throws out of write before save, so nothing is written
                         // and the Outcome carries only this message.
                         if (!plants.exec())
                             throw QStringLiteral("La lecture des demandes de plants a échoué : %1").arg(plants.lastError().text());
                         while (plants.next())
                             line.plants.append({plants.value(0).toString(), plants.value(1).toInt(), plants.value(2).toInt()});
                         return checks.Check_link_gas(r[1].toString(), "A", &layer, line);
                     });
    });
}

YearlyExports::Outcome YearlyExports::planSecondAgency(const QString& year)
{
    return guarded([&] {
        LinkChecks checks(c_.works, c_.stands);
        const Rows found = rows("SELECT P.ID_PEUP, L.NO_PLAN_G, PP.NO_PROD, L.LOT, P.SUPERF, P.NOM_P, P.AGE, P.TYPE_ECO, "
                                "L.CERTIFIE FROM Inf_peup P "
                                "INNER JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP "
                                "INNER JOIN Inf_prod PP ON PP.NO_ACT = L.NO_ACT "
                                "WHERE substr(L.NO_PLAN_G, 8, 2) = :yy ORDER BY P.ID_PEUP",
                                {{"yy", yy(year)}}, 9);
        // Uses the same layer name as planFirstAgency, with the GAS field set.
        return write(QStringLiteral("Paf_") + year, ExportFieldSets::plan("GAS"), found, [&](ExportLayer& layer, const Row& r) {
            LinkRecords::PafGas stand;
            stand.noPlanG = r[1].toString();
            stand.noProd = r[2].toString();
            stand.lot = r[3].toString();
            stand.superf = r[4].toDouble();
            stand.nomP = r[5].toString();
            stand.age = r[6].toString();
            stand.typeEco = r[7].toString();
            stand.certifie = r[8].toString();
            return checks.Check_link_paf_gas(r[0].toString(), &layer, stand);
        });
    });
}

YearlyExports::Outcome YearlyExports::ministry(const QString& year, const QString& agencyCaption)
{
    return guarded([&] {
        QString code, error;
        // The agency code is the first two characters of the caption, trimmed, so "01
        // Vallée-Verte" gives "01".
        if (!Paths::safeFileName(agencyCaption.left(2).trimmed(), QStringLiteral("le code de l'agence"), &code, &error))
            throw error;
        // The report: rewritten by every run, in the code page of the spreadsheet that opens it.
        const QString reportPath = QDir(c_.folder).filePath(ReportName);
        QStringList report{QStringLiteral("No de prescription;No. de rapport;Code d'activité;Code de travail")};

        // The adviser comes from the agency rows of the code, read once: a code with several rows
        // (one per programme) must not repeat the works lines, and a code without any row has no
        // lines. A municipality names its agency by the code's two characters, followed or not
        // by the agency's name ("01 Vallée-Verte"), as every other agency lookup reads it.
        const Rows agency = rows("SELECT COUNT(*), MIN(CONS_FOR) FROM agence WHERE CODE = :agency", {{"agency", code}}, 2);
        // COUNT(*) always returns one row, and a count of 0 means no agency row has this code.
        const bool agencyKnown = !agency.isEmpty() && agency.first()[0].toInt() > 0;
        const QString consFor = agencyKnown ? agency.first()[1].toString() : QString();
        // An unknown code selects nothing, which leads to the close-the-year line and a refusal.
        const Rows found = !agencyKnown ? Rows()
            : rows("SELECT R.DATE_EXC, R.NO_PRESC, R.NO_RAP, H.ID_ARC, H.CODE_ACT, H.CODE_TRAV, T.CONTRAT_I, "
                   "T.GROUPE, H.ENV_BUDGET, H.TEX_TEG, H.SUPERFICIE, P.NOM_P, P.AGE, R.VOL_INTB "
                   "FROM Banque_h H, Inf_rap R, Inf_pres P, TRAVAUX T, Inf_prop L, Municipa M "
                   "WHERE H.NO_PRESC = R.NO_PRESC AND H.NO_RAP = R.NO_RAP AND H.NO_PRESC = P.NO_PRESC "
                   "AND L.ID_PROP = P.ID_PROP AND M.CODE_MUNIC = L.MUNICIP AND H.CODE_INT = T.CODE_INT "
                   "AND substr(M.AGENCE, 1, 2) = :agency AND H.ETAT = :yy ORDER BY H.ID",
                   {{"agency", code}, {"yy", yy(year)}}, 14);
        LinkChecks checks(c_.works, c_.stands);
        bool allowed = true;
        if (found.isEmpty()) {
            report << QStringLiteral("Vous devez fermer votre année");
            allowed = false;
        }
        for (const Row& r : found) {
            // Only rows whose CONTRAT_I is "O" are checked, but every found row is exported later.
            if (r[6].toString() != QLatin1String("O")) continue;
            // This check passes mode "V" and no layer, so nothing is drawn. A failing row adds one
            // report line and forbids the export.
            if (checks.Check_link_MFFP(r[3].toString(), "V", nullptr, {})) continue;
            report << QStringList{r[1].toString(), reportKey(r[0], r[2].toString()), r[4].toString(), r[5].toString()}
                          .join(';');
            allowed = false;
        }
        // QSaveFile replaces the report only on commit, so a failed write keeps the previous
        // report whole. Lines end in CRLF, including the last one.
        QSaveFile file(reportPath);
        const QByteArray bytes = QTextCodec::codecForName("Windows-1252")->fromUnicode(report.join("\r\n") + "\r\n");
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw QStringLiteral("Le rapport de validation %1 n'a pas pu être écrit.").arg(QDir::toNativeSeparators(reportPath));
        if (!allowed) {
            Outcome o;
            o.refused = true;
            // An export of an earlier run must not stay beside the refusal, looking current.
            ExportLayer previous(c_.folder, QStringLiteral("MFFP_AGENCE_%1_%2").arg(year, code), {}, c_.epsg);
            o.path = previous.path();
            o.layerName = previous.fileName();
            const bool hadPrevious = QFileInfo::exists(o.path);
            // removed is true when there was nothing to remove.
            const bool removed = !hadPrevious || StagedShapefile::remove(o.path);
            QStringList lines = report.mid(1);
            // At most ten report lines are shown, not counting the header. For example, fourteen
            // lines show ten plus "… et 4 autre(s) ligne(s)."
            const int shown = 10;
            if (lines.size() > shown) {
                const int more = lines.size() - shown;
                lines = lines.mid(0, shown);
                lines << QStringLiteral("… et %1 autre(s) ligne(s).").arg(more);
            }
            o.message = QStringLiteral("Exportation pour le ministère refusée (agence %1, année %2) :\n%3\nLe rapport de validation "
                                       "est le fichier %4.")
                            .arg(code, year, lines.join(QLatin1Char('\n')), QDir::toNativeSeparators(reportPath));
            if (hadPrevious)
                o.message += removed ? QStringLiteral("\nL'exportation précédente %1 a été retirée.").arg(o.layerName)
                                     : QStringLiteral("\nL'exportation précédente %1 n'a pas pu être retirée : ne l'envoyez pas.")
                                           .arg(QDir::toNativeSeparators(o.path));
            // The report is opened only when an openUrl callback is set.
            if (c_.openUrl) c_.openUrl(QUrl::fromLocalFile(reportPath));
            return o;
        }

        QHash<QString, QString> programmes;
        // The first PROGRAMME by ID wins for each ENV_BUDGET. An unknown budget later gives an
        // empty programme.
        for (const Row& p : rows("SELECT ENV_BUDGET, PROGRAMME FROM Programme ORDER BY ID", {}, 2))
            if (!programmes.contains(p[0].toString())) programmes.insert(p[0].toString(), p[1].toString());

        return write(QStringLiteral("MFFP_AGENCE_%1_%2").arg(year, code), ExportFieldSets::works("MRN"), found,
                     [&](ExportLayer& layer, const Row& r) {
                         const QString noPresc = r[1].toString();
                         LinkRecords::Mffp line;
                         // noAg is the first three characters of NO_PRESC. noRap is NO_PRESC
                         // followed by the report key.
                         line.noAg = noPresc.left(3);
                         line.noRap = noPresc + reportKey(r[0], r[2].toString());
                         line.date = dateOf(r[0]);
                         line.grEss = r[11].toString();
                         line.clAge = r[12].toString();
                         line.progr = programmes.value(r[8].toString());
                         line.codeTr = r[4].toString();
                         line.typTaux = r[9].toString();
                         line.superf = r[10].toDouble();
                         // A blank or non-numeric VOL_INTB is exported as 0.
                         line.volPrel = numberOrZero(r[13]);
                         line.groupeTr = r[7].toString();
                         line.noConseil = consFor;
                         // Unlike the validation pass, this call uses mode "A" and a layer, so
                         // linked rows are written.
                         return checks.Check_link_MFFP(r[3].toString(), "A", &layer, line);
                     });
    });
}
