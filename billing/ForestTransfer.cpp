#include "billing/ForestTransfer.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/AdministrativeTransfer.h"
#include "billing/ForestConversions.h"
#include "billing/ForestValidation.h"
#include "platform/Dataset.h"
#include "platform/DbfReader.h"
#include "platform/Paths.h"

namespace FC = ForestConversions;

namespace {

// A failure outside one dictionary row's guard: the whole transfer stops before writing.
struct Stop {
    QString message;
};

QVector<QSqlRecord> records(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DatasetError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) throw DatasetError(q.lastError().text());
    QVector<QSqlRecord> out;
    while (q.next()) out << q.record();
    return out;
}

QSqlRecord first(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    const QVector<QSqlRecord> all = records(db, sql, values);
    return all.isEmpty() ? QSqlRecord() : all.first();
}

QVariant valueOf(const QSqlRecord& r, const QString& column)
{
    const int i = r.indexOf(column);
    return i < 0 ? QVariant() : r.value(i);
}

QString textOf(const QSqlRecord& r, const QString& column) { return valueOf(r, column).toString(); }

// A field the program always fills: a failure stops the whole transfer.
void setFixed(DbfTable& table, const QString& field, const QVariant& value)
{
    if (!table.set(field, value)) throw Stop{table.error()};
}

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

// The prescription with its lot and owner: a name they share reads the prescription's column.
struct ForestTransfer::Source {
    struct Part {
        QString table;
        QSqlRecord record;
        const QHash<QString, int>* columns;
    };
    QString noPresc;
    QVector<Part> parts;
    bool find(const QString& column, QVariant* value, QString* table) const
    {
        const QString key = column.toUpper();
        for (const Part& part : parts) {
            const auto it = part.columns->constFind(key);
            if (it == part.columns->constEnd()) continue;
            *value = part.record.value(it.value());
            *table = part.table;
            return true;
        }
        return false;
    }
    QVariant value(const QString& column) const
    {
        QVariant v;
        QString t;
        find(column, &v, &t);
        return v;
    }
};

const QStringList& ForestTransfer::fileNames()
{
    static const QStringList names = {QStringLiteral("foretpre.dbf"), QStringLiteral("volstpre.dbf"),
                                      QStringLiteral("foretrap.dbf")};
    return names;
}

QVector<DbfField> ForestTransfer::layout(const QString& fileName)
{
    auto c = [](const char* n, int w) { return DbfField{QString::fromLatin1(n), 'C', w, 0}; };
    auto n = [](const char* name, int w, int d = 0) { return DbfField{QString::fromLatin1(name), 'N', w, d}; };
    const QString f = fileName.toLower();
    if (f == QLatin1String("foretpre.dbf"))
        return {c("NO_PRESC", 13),   n("HAUTEUR", 4),    n("AGE", 4),          c("DESCRIP", 254),   c("NO_PAF", 17),
                c("COMM_INT_1", 200), c("COMM_INT_2", 200), c("COMM_INT_3", 200), c("MODALITE", 30),  c("COM_MODALI", 200),
                c("DEROGATION", 1),  c("AJUSTEMENT", 1), c("JUSTIF_1", 150),   c("JUSTIF_2", 150),  c("ZONAGE", 1),
                c("TYPE_ECO", 10),   c("CONSEILLER", 1), c("PRODUCTEUR", 1),   n("CIME_VERTE", 4),  c("FRICHE", 1),
                c("BIODIVERS", 1),   c("RAVAGE", 1),     c("ARBRE_VET", 1),    c("CHICOT", 1),      c("CHICOT_QTE", 10),
                c("C_DIST_INV", 1),  c("ZONE_PROT", 1),  n("DENSITE", 6),      n("PENTE", 4)};
    if (f == QLatin1String("volstpre.dbf"))
        return {c("NOPRESC", 13), c("ESSENCE", 3), n("AGE", 3), n("SURFT_HA", 8, 2), n("SURFT_RES", 8, 2),
                n("PCT_ENLEVE", 4), n("VOL_HA", 8, 2)};
    if (f == QLatin1String("foretrap.dbf"))
        return {c("NO_PRESC", 13),   c("NO_RAP", 1),      c("EXECUTANT", 60),  c("CONSEILLER", 1),  c("PRODUC_REC", 1),
                n("MONTANT_CO", 10, 2), n("MONTANT_PR", 10, 2), c("RESP_BANDE", 1), c("VETERAN", 1), c("CHICOT", 1),
                n("MAL_ROND", 4),    c("CONFORME", 1),    c("PERIODE", 10),    c("DATE_R", 5),      c("PERMIS", 10),
                c("COMMENT_1", 200), c("COMMENT_2", 200), c("DEROGATION", 1),  c("AJUSTEMENT", 1),  c("JUSTIFICA", 200),
                c("RAISON", 200),    n("EFF_TRAIT", 4),   c("DATE_TRAIT", 10), c("NO_PAF", 17)};
    return {};
}

QVector<ForestTransfer::DictionaryRow> ForestTransfer::dictionary(const QSqlDatabase& validation)
{
    QVector<DictionaryRow> out;
    // The stored order: the species rows stand together as one run.
    for (const QSqlRecord& r : records(validation,
                                       QStringLiteral("SELECT TABLE_RES, CHAMP_RES, CHAMP_SIG, EXP_CODE "
                                                      "FROM Dict_champ_v ORDER BY rowid"), {})) {
        DictionaryRow row;
        row.table = r.value(0).toString().trimmed().toUpper();
        row.column = r.value(1).toString().trimmed();
        row.field = r.value(2).toString().trimmed();
        row.expCode = FC::isYes(r.value(3));
        out << row;
    }
    return out;
}

int ForestTransfer::column(const QString& table, const QSqlRecord& record, const QString& name)
{
    const QHash<QString, int>& columns = layout(table, record);
    const auto it = columns.constFind(name.toUpper());
    return it == columns.constEnd() ? -1 : it.value();
}

const QHash<QString, int>& ForestTransfer::layout(const QString& table, const QSqlRecord& record)
{
    // Every row read by "SELECT *" of a table has the same columns: their names are hashed once
    // instead of searched at each of the dictionary's rows.
    auto it = layouts_.find(table);
    if (it == layouts_.end() || it->size() != record.count()) {
        QHash<QString, int> columns;
        for (int i = record.count() - 1; i >= 0; --i) columns.insert(record.fieldName(i).toUpper(), i);
        it = layouts_.insert(table, columns);
    }
    return it.value();
}

FieldKind ForestTransfer::kind(const QString& table, const QString& column)
{
    const QString key = (table + QLatin1Char('.') + column).toUpper();
    auto it = kinds_.constFind(key);
    if (it != kinds_.constEnd()) return it.value();
    const FieldKind k = columnKind_ ? columnKind_(table, column) : FieldKind::Unknown;
    kinds_.insert(key, k);
    return k;
}

void ForestTransfer::failed(const QString& noPresc, const DictionaryRow& row)
{
    memo_ << QStringLiteral("No. de prescription : ") + noPresc << row.column + QStringLiteral(" Non transferré ");
}

bool ForestTransfer::build(DbfFileSet& files, const TransferSelection& selection)
{
    error_.clear();
    memo_.clear();
    if (!selection.loaded) {
        error_ = QStringLiteral("Choisissez d'abord une facture ou un envoi de prescriptions.");
        return false;
    }
    // All three are emptied whatever the mode: they always hold the last transfer alone.
    DbfTable* tables[3] = {};
    for (int i = 0; i < 3; ++i) {
        tables[i] = files.table(fileNames()[i]);
        if (!tables[i]) tables[i] = files.add(fileNames()[i]);
        if (!tables[i]) {
            error_ = files.error();
            return false;
        }
        tables[i]->clearRecords();
    }
    try {
        dictionary_ = dictionary(validation_);
        if (selection.modeEnvoi) dispatch(selection, *tables[0], *tables[1]);
        else invoice(selection, *tables[2]);
    } catch (const Stop& s) {
        error_ = s.message;
    } catch (const DatasetError& e) {
        error_ = e.text;
    }
    if (!error_.isEmpty()) {
        error_ = QStringLiteral("Le transfert forestier n'a rien écrit ; les fichiers précédents restent tels quels.\n") + error_;
        return false;
    }
    return true;
}

bool ForestTransfer::run(const TransferSelection& selection, QStringList* renamedIndexes, DbfFileSet::FileOps* ops)
{
    DbfFileSet files(folder_);
    if (ops) files.setFileOps(*ops);
    if (!build(files, selection)) return false;
    if (!files.commit(QDate::currentDate(), renamedIndexes)) {
        error_ = files.error();
        return false;
    }
    return true;
}

QString ForestTransfer::doneMessage(const QStringList& renamedIndexes) const
{
    QString message = QStringLiteral("Transfert terminé, vos fichiers sont dans ") + Paths::native(folder_);
    if (!renamedIndexes.isEmpty())
        message += QStringLiteral("\nFichiers d'index renommés (ils décrivaient les anciens enregistrements) : ") +
                   renamedIndexes.join(QStringLiteral(", "));
    return message;
}

void ForestTransfer::dispatch(const TransferSelection& selection, DbfTable& foretpre, DbfTable& volstpre)
{
    for (const QString& no : ForestValidation::dispatchPrescriptions(main_, selection.number)) {
        Source source;
        source.noPresc = no;
        const QSqlRecord prescription = first(main_, QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = ?"), {no});
        const QSqlRecord lot = first(main_, QStringLiteral("SELECT * FROM Inf_prop WHERE ID_PROP = ?"),
                                     {valueOf(prescription, QStringLiteral("ID_PROP"))});
        const QSqlRecord owner = first(main_, QStringLiteral("SELECT * FROM Inf_prod WHERE NO_ACT = ?"),
                                       {valueOf(lot, QStringLiteral("NO_ACT"))});
        for (const auto& [table, record] : {std::pair<QString, QSqlRecord>{QStringLiteral("Inf_pres"), prescription},
                                            {QStringLiteral("Inf_prop"), lot}, {QStringLiteral("Inf_prod"), owner}})
            source.parts.append({table, record, &layout(table, record)});
        const QSqlRecord texts = first(main_, QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = ?"), {no});
        const QString descrip = textOf(texts, QStringLiteral("DESCRIP"));
        const QString just = textOf(texts, QStringLiteral("JUST_PPMV"));
        const QString zone = FC::zoning(source.value(QStringLiteral("ZONE")).toString());

        foretpre.append();
        // The fixed fields are filled again before every row, so a row aimed at one of them counts
        // only when it is the last. Filling them again is needed only after such a row.
        bool refill = true;
        for (int i = 0; i < dictionary_.size();) {
            if (refill) {
                setFixed(foretpre, QStringLiteral("NO_PAF"), source.value(QStringLiteral("NO_PLAN_G")));
                setFixed(foretpre, QStringLiteral("COMM_INT_1"), descrip.mid(0, 200));
                setFixed(foretpre, QStringLiteral("COMM_INT_2"), descrip.mid(200, 200));
                setFixed(foretpre, QStringLiteral("COMM_INT_3"), descrip.mid(400, 200));
                setFixed(foretpre, QStringLiteral("MODALITE"), valueOf(texts, QStringLiteral("TYPE_MOD")));
                setFixed(foretpre, QStringLiteral("COM_MODALI"), valueOf(texts, QStringLiteral("MOD_INTERV")));
                setFixed(foretpre, QStringLiteral("DEROGATION"), valueOf(texts, QStringLiteral("DEROG_REG")));
                setFixed(foretpre, QStringLiteral("AJUSTEMENT"), valueOf(texts, QStringLiteral("AJUST_PPMV")));
                setFixed(foretpre, QStringLiteral("JUSTIF_1"), just.mid(0, 150));
                setFixed(foretpre, QStringLiteral("JUSTIF_2"), just.mid(150, 150));
                if (!zone.isEmpty()) setFixed(foretpre, QStringLiteral("ZONAGE"), zone);
                refill = false;
            }

            const DictionaryRow& row = dictionary_[i];
            if (row.table == QLatin1String("INF_PRES") && !row.column.isEmpty()) {
                if (!prescriptionRow(row, source, foretpre)) failed(no, row);
                static const QStringList fixed = {"NO_PAF", "COMM_INT_1", "COMM_INT_2", "COMM_INT_3", "MODALITE",
                                                  "COM_MODALI", "DEROGATION", "AJUSTEMENT", "JUSTIF_1", "JUSTIF_2", "ZONAGE"};
                refill = fixed.contains(row.field.toUpper());
            } else if (row.table == QLatin1String("PRESC_INV") && !row.column.isEmpty()) {
                int end = i;
                while (end < dictionary_.size() && dictionary_[end].table == QLatin1String("PRESC_INV")) ++end;
                const QVector<QSqlRecord> species =
                    records(main_, QStringLiteral("SELECT * FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID"), {no});
                for (const QSqlRecord& s : species) {
                    volstpre.append();
                    setFixed(volstpre, QStringLiteral("Nopresc"), valueOf(s, QStringLiteral("NO_PRESC")));
                    setFixed(volstpre, QStringLiteral("Essence"), valueOf(s, QStringLiteral("ESSENCE")));
                    for (int k = i; k < end; ++k)
                        if (!dictionary_[k].column.isEmpty() && !speciesRow(dictionary_[k], s, volstpre))
                            failed(no, dictionary_[k]);
                }
                i = end;
                continue;
            }
            ++i;
        }
    }
}

bool ForestTransfer::prescriptionRow(const DictionaryRow& row, const Source& source, DbfTable& foretpre)
{
    QVariant value;
    QString table;
    if (!source.find(row.column, &value, &table)) return false;
    const int index = foretpre.fieldIndex(row.field);
    if (index < 0) return false;
    const FC::Value c = FC::convert(FC::prescriptionTable(), foretpre.fields()[index].kind(), kind(table, row.column),
                                    value, row.expCode);
    if (!c.ok) return false;
    if (c.write && !foretpre.set(index, c.value)) return false;

    const QString column = row.column.toUpper();
    const auto yesNo = [&](const char* field) {
        return foretpre.set(QLatin1String(field), FC::isYes(value) ? QStringLiteral("O") : QStringLiteral("N"));
    };
    if (column == QLatin1String("TYPE_DEMAN")) {
        const QString t = value.toString();
        if (t == QLatin1String("C"))
            return foretpre.set(QStringLiteral("CONSEILLER"), QStringLiteral("O")) &&
                   foretpre.set(QStringLiteral("PRODUCTEUR"), QStringLiteral("N"));
        if (t == QLatin1String("P"))
            return foretpre.set(QStringLiteral("CONSEILLER"), QStringLiteral("N")) &&
                   foretpre.set(QStringLiteral("PRODUCTEUR"), QStringLiteral("O"));
    } else if (column == QLatin1String("CIME_VERTE")) {
        if (foretpre.fieldIndex(QStringLiteral("CIME_VERTE")) >= 0)
            return foretpre.set(QStringLiteral("CIME_VERTE"), value.toString().trimmed().toDouble() > 33 ? 1 : -99);
    } else if (column == QLatin1String("FRICHE") || column == QLatin1String("BIODIVERS") ||
               column == QLatin1String("RAVAGE")) {
        return yesNo(column.toLatin1().constData());
    } else if (column == QLatin1String("TYPE_COEFD")) {
        return yesNo("C_DIST_INV");
    } else if (column == QLatin1String("ARB_VET_QT")) {
        // The veteran-tree quantity has no field of its own: it never takes the snag quantity's.
        return foretpre.set(QStringLiteral("ARBRE_VET"), FC::isEmpty(value) ? QStringLiteral("N") : QStringLiteral("O"));
    } else if (column == QLatin1String("CHICOT_QT")) {
        if (FC::isEmpty(value)) return foretpre.set(QStringLiteral("CHICOT"), QStringLiteral("N"));
        return foretpre.set(QStringLiteral("CHICOT"), QStringLiteral("O")) &&
               foretpre.set(QStringLiteral("CHICOT_QTE"), FC::text(value));
    } else if (column == QLatin1String("TYPE_BAND1") || column == QLatin1String("TYPE_BAND2")) {
        const bool none = FC::isEmpty(source.value(QStringLiteral("TYPE_BAND1"))) &&
                          FC::isEmpty(source.value(QStringLiteral("TYPE_BAND2")));
        return foretpre.set(QStringLiteral("ZONE_PROT"), none ? QStringLiteral("N") : QStringLiteral("O"));
    }
    return true;
}

bool ForestTransfer::speciesRow(const DictionaryRow& row, const QSqlRecord& species, DbfTable& volstpre)
{
    const int c0 = column(QStringLiteral("Presc_inv"), species, row.column);
    const int index = volstpre.fieldIndex(row.field);
    if (c0 < 0 || index < 0) return false;
    const FC::Value c = FC::convert(FC::speciesTable(), volstpre.fields()[index].kind(),
                                    kind(QStringLiteral("Presc_inv"), row.column), species.value(c0));
    if (!c.ok) return false;
    if (c.write && !volstpre.set(index, c.value)) return false;
    const QVariant percent =
        FC::removalPercent(valueOf(species, QStringLiteral("SURFT_HA")), valueOf(species, QStringLiteral("SURFT_RES")));
    return percent.isNull() || volstpre.set(QStringLiteral("PCT_ENLEVE"), percent);
}

void ForestTransfer::invoice(const TransferSelection& selection, DbfTable& foretrap)
{
    const QString worksTable = selection.fromHistory ? QStringLiteral("Banque_h") : QStringLiteral("Banque_f");
    const QString permit = FC::permit(
        textOf(first(main_, QStringLiteral("SELECT NOM_RECL FROM constant ORDER BY ID"), {}), QStringLiteral("NOM_RECL")));
    const TransferLines& lines = selection.lines;
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString no = lines.text(i, QStringLiteral("No_presc"));
        const QString noRap = lines.text(i, QStringLiteral("No_rap"));
        const QString key = no + QChar(0x1F) + noRap;
        if (seen.contains(key)) continue; // one record per report
        seen.insert(key);
        const QSqlRecord prescription = first(main_, QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = ?"), {no});
        const QSqlRecord report =
            first(main_, QStringLiteral("SELECT * FROM Inf_rap WHERE NO_PRESC = ? AND NO_RAP = ?"), {no, noRap});
        const QSqlRecord work = first(
            main_, QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID").arg(worksTable),
            {no, noRap});
        // The amount of the report's first works line.
        const auto n = [&](const char* c) { return valueOf(work, QLatin1String(c)).toDouble(); };
        double amount = (n("SUPERFICIE") - n("R_S")) * n("TAUX") * (100 - n("R_P")) / 100 - n("R_D");

        foretrap.append();
        for (const DictionaryRow& row : dictionary_)
            if (!reportRow(row, report, prescription, amount, foretrap)) failed(no, row);
        setFixed(foretrap, QStringLiteral("DATE_R"),
                 AdministrativeTransfer::reportDateCode(valueOf(report, QStringLiteral("DATE_EXC")), noRap));
        setFixed(foretrap, QStringLiteral("PERMIS"), permit);
        const QSqlRecord texts =
            first(main_, QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = ? AND NO_RAP = ?"), {no, noRap});
        if (texts.isEmpty()) continue;
        if (textOf(report, QStringLiteral("CONFORME")).left(1).toUpper() == QLatin1String("N")) {
            setFixed(foretrap, QStringLiteral("Raison"), valueOf(texts, QStringLiteral("DESCRIP")));
        } else {
            const QString descrip = textOf(texts, QStringLiteral("DESCRIP"));
            setFixed(foretrap, QStringLiteral("COMMENT_1"), descrip.mid(0, 200));
            setFixed(foretrap, QStringLiteral("COMMENT_2"), descrip.mid(200, 200));
            setFixed(foretrap, QStringLiteral("DEROGATION"), valueOf(texts, QStringLiteral("DEROG_REG")));
            setFixed(foretrap, QStringLiteral("AJUSTEMENT"), valueOf(texts, QStringLiteral("AJUST_PPMV")));
            setFixed(foretrap, QStringLiteral("JUSTIFICA"), textOf(texts, QStringLiteral("JUST_PPMV")).mid(0, 200));
        }
    }
}

bool ForestTransfer::reportRow(const DictionaryRow& row, const QSqlRecord& report, const QSqlRecord& prescription,
                               double& amount, DbfTable& foretrap)
{
    const QString column = row.column.toUpper();
    if (column == QLatin1String("QUALT_NB")) amount = 0;
    if (row.table == QLatin1String("INF_RAP") && !row.column.isEmpty()) {
        const int c = this->column(QStringLiteral("Inf_rap"), report, row.column);
        const int index = foretrap.fieldIndex(row.field);
        if (c < 0 || index < 0) return false;
        const FC::Value v = FC::convert(FC::reportTable(), foretrap.fields()[index].kind(),
                                        kind(QStringLiteral("Inf_rap"), row.column), report.value(c));
        if (!v.ok) return false;
        if (v.write && !foretrap.set(index, v.value)) return false;
    }
    // The special rules read the report's column of that name, whatever TABLE_RES says.
    const int c = row.column.isEmpty() ? -1 : this->column(QStringLiteral("Inf_rap"), report, row.column);
    const QVariant value = c < 0 ? QVariant() : report.value(c);
    const QString t = value.toString().trimmed();
    bool ok = true;
    if (column == QLatin1String("PAIE_DU")) {
        const bool adviser = t == QLatin1String("C");
        ok = foretrap.set(QStringLiteral("CONSEILLER"), adviser ? "O" : "N") &&
             foretrap.set(QStringLiteral("PRODUC_REC"), adviser ? "N" : "O") &&
             foretrap.set(adviser ? QStringLiteral("Montant_co") : QStringLiteral("Montant_pr"), amount);
    } else if (column == QLatin1String("RESP_BAND")) {
        static const QStringList yes = {"oui", "OUI", "Oui", "o"};
        static const QStringList no = {"non", "NON", "Non", "n"};
        if (yes.contains(t)) ok = foretrap.set(QStringLiteral("RESP_BANDE"), QStringLiteral("O"));
        else if (no.contains(t)) ok = foretrap.set(QStringLiteral("RESP_BANDE"), QStringLiteral("N"));
    } else if (column == QLatin1String("QTE_ARBV")) {
        ok = foretrap.set(QStringLiteral("VETERAN"), FC::isEmpty(value) ? "N" : "O");
    } else if (column == QLatin1String("QTE_CHIC")) {
        ok = foretrap.set(QStringLiteral("CHICOT"), FC::isEmpty(value) ? "N" : "O");
    } else if (column == QLatin1String("UNIF_EPAND")) {
        if (foretrap.fieldIndex(QStringLiteral("MAL_ROND")) >= 0)
            ok = foretrap.set(QStringLiteral("MAL_ROND"), t.toUpper() == QLatin1String("OUI") ? 1 : -99);
    } else if (column == QLatin1String("CONFORME")) {
        ok = foretrap.set(QStringLiteral("CONFORME"), t.toUpper());
    }
    if (!ok) return false;
    if (same(row.field, "PERIODE")) {
        if (c < 0 || !foretrap.set(QStringLiteral("PERIODE"), FC::text(value))) return false;
    }
    if (row.table == QLatin1String("INF_PRES_R") && !row.column.isEmpty()) {
        const int p = this->column(QStringLiteral("Inf_pres"), prescription, row.column);
        if (p < 0 || !foretrap.set(row.field, FC::text(prescription.value(p)))) return false;
    }
    return true;
}
