/*
 * Backs a quote window for works lines. It lists an owner's recent works lines from the main
 * database, keeps one Devis_Presc row per line with category texts and remarks, and builds the
 * rows of the quote document. The editing methods act on the quote row that openQuote or
 * selectLine opened, and several of them post and then reopen editing so that each change is
 * written at once. documentRows writes the session's chosen line IDs into tmp_sel in both
 * databases. It then joins through that table to read site and line data from the main database
 * and directives from the quote database.
 */
#include "billing/OperationQuotes.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/QuoteDatabase.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Decimal.h"
#include "platform/Paths.h"
#include "platform/RecordEdit.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPictures.h"

namespace {

// The directives as the quote document lists them: caption, quote column.
const std::vector<std::pair<const char*, const char*>>& directiveOrder()
{
    // The eight captions and their columns, in print order; in PerDirective shape, documentRows
    // repeats each line once per entry.
    static const std::vector<std::pair<const char*, const char*>> order{
        {"Accès aux travaux", "D_Acces"},         {"Débardage du bois", "D_Debardage"},
        {"Qualité du bois", "D_Faconnage"},        {"Mitigation et environ.", "D_Mitigation"},
        {"Demande du propriétaire", "D_Proprio"},  {"Dif. terrain et cours d'eau", "D_Taficabilite"},
        {"Transport du bois", "D_Transport"},      {"Remarques", "D_Remarques"}};
    return order;
}

// Species groups of the stand inventory totals.
int groupOf(const QString& species)
{
    static const QHash<QString, int> groups = [] {
        QHash<QString, int> g;
        for (const char* s : {"SAB", "EPB", "EPN", "EPO"}) g.insert(s, 0);
        for (const char* s : {"MEL", "THO", "PIR", "PIB", "PIG", "PRU"}) g.insert(s, 1);
        for (const char* s : {"PET", "PEB"}) g.insert(s, 2);
        for (const char* s : {"BOP", "BOJ", "ERS", "ERR", "ERP", "FRN", "CEP", "CHR", "HEG", "AUT", "CET", "TIL", "FRA", "SAL"})
            g.insert(s, 3);
        return g;
    }();
    // The lookup trims and uppercases, so " sab" falls in group 0; a species not listed answers
    // -1, which volumes() skips.
    return groups.value(species.trimmed().toUpper(), -1);
}

// Binds the values in order and returns every record, read forward-only.
QVector<QSqlRecord> rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::runPositional(q, sql, values);
    QVector<QSqlRecord> out;
    while (q.next()) out << q.record();
    return out;
}

QString textOf(Dataset& quote, const QString& column) { return quote.field(column).asString(); }

} // namespace

void OperationQuotes::describeQuotes() const
{
    QHash<QString, QString> captions;
    for (const QuoteDatabase::Category& c : QuoteDatabase::categories())
        captions.insert(QString::fromLatin1(c.column), QString::fromUtf8(c.label));
    captions.insert(QStringLiteral("D_Remarques"), QStringLiteral("Remarques"));
    // By the connection's name: the registry outlives the window, not the connection.
    const QString main = main_.connectionName();
    RecordEdit::describeRows(QStringLiteral("Devis_Presc"), [main](const QVariantMap& row) {
        const QVariant line = row.value(QStringLiteral("NO_REF_PRESC"));
        // Passing false looks the named connection up without opening it, so a closed or removed
        // connection gives an empty description.
        const QSqlDatabase db = QSqlDatabase::database(main, false);
        if (line.isNull() || !db.isOpen()) return QString();
        try {
            // The line is named by its works code and prescription number; a missing Banque_t row
            // or a DatasetError falls back to the bare ID.
            const QVector<QSqlRecord> found =
                rows(db, QStringLiteral("SELECT CODE_INT, NO_PRESC FROM Banque_t WHERE ID = ?"), {line});
            if (found.isEmpty()) return QStringLiteral("le devis de la ligne de travaux ID %1").arg(line.toString());
            return QStringLiteral("le devis de la ligne de travaux %1 de la prescription %2")
                .arg(found.first().value(0).toString().trimmed(), found.first().value(1).toString().trimmed());
        } catch (const DatasetError&) {
            return QStringLiteral("le devis de la ligne de travaux ID %1").arg(line.toString());
        }
    }, false, captions);
}

void OperationQuotes::openWorksLines(Dataset& lines, const QString& owner, const QDate& today) const
{
    lines.close();
    lines.setDatabase(main_);
    // The constant sel column starts at 0 on every row. Only lines in states PS, PF or PE are
    // listed, newest prescription first, then by prescription and line ID.
    lines.setSql(QStringLiteral(
        "SELECT 0 AS sel, Inf_prod.NO_ACT, Inf_prod.NOM_PROD, Banque_t.*, Banque_t.ID AS bt_ID, TRAVAUX.CODE_TRAV, "
        "TRAVAUX.TRAITEMENT, Inf_pres.DATE_PRESC "
        "FROM Inf_prod INNER JOIN Inf_prop ON Inf_prod.NO_ACT = Inf_prop.NO_ACT "
        "INNER JOIN Inf_pres ON Inf_pres.ID_PROP = Inf_prop.ID_PROP "
        "INNER JOIN Banque_t ON Inf_pres.NO_PRESC = Banque_t.NO_PRESC "
        "INNER JOIN TRAVAUX ON Banque_t.CODE_INT = TRAVAUX.CODE_INT "
        "WHERE Inf_pres.DATE_PRESC >= :depuis AND Inf_prod.NOM_PROD = :nom AND Banque_t.ETAT IN ('PS', 'PF', 'PE') "
        "ORDER BY Inf_pres.DATE_PRESC DESC, Banque_t.NO_PRESC, Banque_t.ID"));
    lines.clearParams();
    // The cutoff is 1825 days back from today; a prescription dated on that exact day is still
    // listed, because the comparison is >=.
    lines.setParam(QStringLiteral("depuis"), today.addDays(-1825));
    lines.setParam(QStringLiteral("nom"), owner);
    lines.open();
}

void OperationQuotes::openQuote(Dataset& quote, qlonglong btId)
{
    // Typed remarks of the former line are kept.
    if (quote.isEditing()) quote.post();
    // Reopened on the line's ID, the dataset holds only that line's quote rows, or nothing.
    quote.close();
    quote.setSql(QStringLiteral("SELECT Devis_Presc.* FROM Devis_Presc WHERE No_Ref_Presc = :ref"));
    quote.clearParams();
    quote.setParam(QStringLiteral("ref"), btId);
    quote.open();
}

void OperationQuotes::selectLine(Dataset& quote, qlonglong btId, const QString& noPresc, const QDate& today) const
{
    openQuote(quote, btId);
    // A quote that already has remarks is left as it is; otherwise the remarks are seeded from the
    // prescription's Pres_mem text.
    if (!quote.isEmpty() && !textOf(quote, QStringLiteral("D_Remarques")).isEmpty()) return;
    const QVariant texts = queryValue(main_, QStringLiteral("SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = :p"),
                                      {{"p", noPresc}});
    // When there is no quote yet, a row is created for the line and stamped with today as its
    // creation date.
    if (quote.isEmpty()) {
        quote.append();
        quote.field(QStringLiteral("No_Ref_Presc")).setValue(btId);
        quote.field(QStringLiteral("Date_creation")).setValue(today);
    } else {
        quote.edit();
    }
    // An invalid result leaves the remarks unchanged, but the row is still posted, so a line
    // without Pres_mem text still gets its quote row.
    if (texts.isValid()) quote.field(QStringLiteral("D_Remarques")).setValue(texts);
    quote.post();
    // Reopened so the dataset shows the row as stored.
    openQuote(quote, btId);
}

void OperationQuotes::appendCategory(Dataset& quote, const QString& column, const QString& description)
{
    // Without an open quote row there is nothing to append to.
    if (!quote.active() || quote.isEmpty()) return;
    if (!quote.isEditing()) quote.edit();
    // Each pick adds its description and "; " to the column's text, so "A; " followed by a pick of
    // "B" gives "A; B; ".
    quote.field(column).setValue(textOf(quote, column) + description + QStringLiteral("; "));
    quote.post();
    // Posted so the addition is written, then editing is reopened on the same row.
    quote.edit();
}

void OperationQuotes::leaveCategory(Dataset& quote, const QString& column)
{
    if (!quote.active() || quote.isEmpty() || !textOf(quote, column).isEmpty()) return;
    if (!quote.isEditing()) quote.edit();
    // An empty category gets a single space when it is left; a filled one is untouched.
    quote.field(column).setValue(QStringLiteral(" "));
    quote.post();
}

void OperationQuotes::save(Dataset& quote, qlonglong btId, const QDate& today)
{
    // An existing row only gets Date_MAJ stamped. A missing row is created with No_Ref_Presc and
    // Date_creation, and no Date_MAJ.
    if (quote.active() && !quote.isEmpty()) {
        if (!quote.isEditing()) quote.edit();
        quote.field(QStringLiteral("Date_MAJ")).setValue(today);
        quote.post();
        return;
    }
    openQuote(quote, btId);
    quote.append();
    quote.field(QStringLiteral("No_Ref_Presc")).setValue(btId);
    quote.field(QStringLiteral("Date_creation")).setValue(today);
    quote.post();
    openQuote(quote, btId);
}

void OperationQuotes::paste(Dataset& quote, const Clipboard& clipboard)
{
    // Nothing happens until something has been copied.
    if (!clipboard.copied || !quote.active() || quote.isEmpty()) return;
    if (!quote.isEditing()) quote.edit();
    const auto& categories = QuoteDatabase::categories();
    // Clipboard texts match the categories by position. An empty text leaves its category as it
    // is, and any surplus on either side is ignored.
    for (int i = 0; i < categories.size() && i < clipboard.texts.size(); ++i)
        if (!clipboard.texts[i].isEmpty())
            quote.field(QString::fromLatin1(categories[i].column)).setValue(clipboard.texts[i]);
    quote.post();
    quote.edit();
}

QStringList OperationQuotes::mapPrescriptions(const QVector<Chosen>& chosen)
{
    QStringList out;
    // Each prescription appears once, in the order it was first chosen; lines of A, B, A give A,
    // B.
    for (const Chosen& c : chosen)
        if (!out.contains(c.noPresc)) out << c.noPresc;
    return out;
}

QVector<double> OperationQuotes::volumes(const QString& noPresc) const
{
    // Keeps one sum for each species group 0 to 3. Each sum adds VOL_HA × POURC_ENL / 100 exactly
    // and is then rounded half-even to the cent, so a volume of 120 at 35 adds 42.00.
    QVector<Decimal> sums(4);
    for (const QSqlRecord& r : rows(main_, QStringLiteral("SELECT ESSENCE, VOL_HA, POURC_ENL FROM Presc_inv WHERE NO_PRESC = ?"),
                                    {noPresc})) {
        const int group = groupOf(r.value(0).toString());
        const auto volume = Decimal::fromVariant(r.value(1));
        const auto share = Decimal::fromVariant(r.value(2));
        // A row whose species is not listed, or whose volume or share is unreadable, adds nothing.
        if (group < 0 || !volume || !share) continue;
        sums[group] += *volume * *share * *Decimal::parse(QStringLiteral("0.01"));
    }
    QVector<double> out;
    for (const Decimal& d : sums) out << d.roundedHalfEven(2).toDouble();
    return out;
}

void OperationQuotes::removeSelection(const QString& session) const
{
    // Deletes only this session's rows, in each database separately and outside any transaction.
    for (const QSqlDatabase& db : {quotes_, main_})
        execSql(db, QStringLiteral("DELETE FROM tmp_sel WHERE CLE_SESSION = :s"), {{"s", session}});
}

OperationQuotes::Shape OperationQuotes::shapeOf(const QString& layoutText)
{
    // A layout holding a DIRECTIVE data source gets one row per line and directive; any other
    // layout gets one row per line.
    return layoutText.contains(QStringLiteral("item-data-source=\"DIRECTIVE\"")) ? Shape::PerDirective : Shape::PerLine;
}

std::shared_ptr<ReportTable> OperationQuotes::documentRows(const QString& session, const QVector<Chosen>& chosen,
                                                           const QString& imagesRoot, Shape shape) const
{
    // This session's selection, in both databases (another workstation's rows stay).
    for (const QSqlDatabase& db : {quotes_, main_})
        inTransaction(db, [&] {
            // Each database's delete and inserts share one transaction, so that database holds
            // either the old selection or the whole new one.
            execSql(db, QStringLiteral("DELETE FROM tmp_sel WHERE CLE_SESSION = :s"), {{"s", session}});
            for (const Chosen& c : chosen)
                execSql(db, QStringLiteral("INSERT INTO tmp_sel (CLE_SESSION, idpresc) VALUES (:s, :i)"),
                        {{"s", session}, {"i", c.btId}});
        });
    // Site and line rows from the main database.
    const auto lines = rows(main_,
                            QStringLiteral(
                                "SELECT S.idpresc, Inf_prop.NO_ACT, Inf_prop.RANG, Inf_prop.LOT, Inf_prod.NOM_PROD, "
                                "Municipa.NOM_MUNIC, Banque_t.NO_PRESC, Banque_t.CODE_INT, Banque_t.SUPERF_P, "
                                "TRAVAUX.CODE_TRAV "
                                "FROM tmp_sel S INNER JOIN Banque_t ON S.idpresc = Banque_t.ID "
                                "INNER JOIN Inf_pres ON Banque_t.NO_PRESC = Inf_pres.NO_PRESC "
                                "INNER JOIN Inf_prop ON Inf_pres.ID_PROP = Inf_prop.ID_PROP "
                                "INNER JOIN Inf_prod ON Inf_prop.NO_ACT = Inf_prod.NO_ACT "
                                "LEFT JOIN Municipa ON Inf_prop.MUNICIP = Municipa.CODE_MUNIC "
                                "LEFT JOIN TRAVAUX ON Banque_t.CODE_INT = TRAVAUX.CODE_INT "
                                "WHERE S.CLE_SESSION = ? "
                                "ORDER BY Inf_prop.NO_ACT, Inf_prop.RANG, Inf_prop.LOT, S.ID"),
                            {session});
    // Directive rows from the quote database.
    QHash<qlonglong, QSqlRecord> directives;
    // Directives are keyed by line ID. A line without a quote reads an empty record whose values
    // are null, so its directive columns stay empty.
    for (const QSqlRecord& r : rows(quotes_,
                                    QStringLiteral("SELECT Devis_Presc.* FROM tmp_sel S INNER JOIN Devis_Presc ON "
                                                   "S.idpresc = Devis_Presc.No_Ref_Presc WHERE S.CLE_SESSION = ?"),
                                    {session}))
        directives.insert(r.value(QStringLiteral("No_Ref_Presc")).toLongLong(), r);

    // The names must follow the order in which each row is built below: 17 fixed columns, then
    // each category, then D_Remarques, then CATEGORIE and DIRECTIVE when the shape is per
    // directive.
    QStringList names{"idpresc", "NO_ACT_KALDO", "RG", "LOT", "NOM", "MUNICIP", "SITE", "No_Presc", "SE1", "AR1", "TP1",
                      "AF1", "CODE_TRAV_P", "CODE_INT", "Superficie_p", "Carte_chantier", "Carte_presc"};
    for (const auto& c : QuoteDatabase::categories()) names << QString::fromLatin1(c.column);
    names << "D_Remarques";
    QVector<QVector<QVariant>> table;
    QHash<QString, QVector<double>> volumeCache;
    // Pictures are looked up under JPG_PRES in the images root; a missing file gives a null value
    // rather than an error.
    const QString folder = Paths::join({imagesRoot, QStringLiteral("JPG_PRES")});
    auto picture = [&](const QString& file) {
        const QString path = Paths::resolve(Paths::join({folder, file}));
        return QFileInfo::exists(path) ? QVariant(ReportPictures::readImage(path)) : QVariant();
    };
    for (const QSqlRecord& r : lines) {
        const QString noPresc = r.value(6).toString();
        // Volumes are read once per prescription, however many of its lines are chosen.
        if (!volumeCache.contains(noPresc)) volumeCache.insert(noPresc, volumes(noPresc));
        const QVector<double>& v = volumeCache[noPresc];
        const QString noAct = r.value(1).toString();
        // SE1, AR1, TP1 and AF1 take the four group volumes in group order. The LEFT JOINs may
        // leave MUNICIP and CODE_TRAV_P null.
        QVector<QVariant> row{r.value(0), noAct, r.value(2), r.value(3), r.value(4), r.value(5),
                              // The group key of the site: one heading per lot.
                              noAct + '|' + r.value(2).toString() + '|' + r.value(3).toString(),
                              noPresc, v[0], v[1], v[2], v[3], r.value(9), r.value(7), r.value(8),
                              picture(QStringLiteral("p_%1.jpg").arg(noAct)), picture(noPresc.mid(7, 6) + ".jpg")};
        const QSqlRecord d = directives.value(r.value(0).toLongLong());
        for (const auto& c : QuoteDatabase::categories()) row << d.value(QString::fromLatin1(c.column));
        row << d.value(QStringLiteral("D_Remarques"));
        if (shape == Shape::PerLine) {
            table << row;
            continue;
        }
        // Each line becomes eight rows, one per directive. Each row is a copy of the line followed
        // by the caption and that directive's text.
        for (const auto& [caption, column] : directiveOrder())
            table << (QVector<QVariant>(row) << QString::fromUtf8(caption) << d.value(QLatin1String(column)));
    }
    if (shape == Shape::PerDirective) names << "CATEGORIE" << "DIRECTIVE";
    return std::make_shared<ReportTable>(names, table);
}
