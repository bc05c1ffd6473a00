#include "reports/QueryBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace {

// The table of a field's letter in the value search.
QString tableOf(const QString& refSql)
{
    static const QHash<QString, QString> tables{{"P", "Inf_prod"}, {"A", "Action"},  {"L", "Inf_prop"},
                                                {"M", "Inf_peup"}, {"T", "Banque_t"}, {"C", "Inf_pres"},
                                                {"D", "Travaux"}};
    return tables.value(refSql.trimmed().toUpper());
}

// A letter folded, and folded without its accent ("É" → "é", "e"): a table for the Latin letters,
// read on every character of every proposed value; Qt's own tables for the rest.
struct Letter {
    ushort folded, base;
};

Letter letterOf(ushort c)
{
    static const std::array<Letter, 0x250> latin = [] {
        std::array<Letter, 0x250> table{};
        for (ushort c = 0; c < table.size(); ++c) {
            QChar base(QChar::toCaseFolded(c));
            table[c].folded = base.unicode();
            while (base.unicode() >= 0x80 && base.decompositionTag() == QChar::Canonical) base = base.decomposition().at(0);
            table[c].base = base.unicode();
        }
        return table;
    }();
    if (c < latin.size()) return latin[c];
    const QChar folded(QChar::toCaseFolded(c));
    const ushort base = folded.decompositionTag() == QChar::Canonical ? folded.decomposition().at(0).unicode()
                                                                      : folded.unicode();
    return {folded.unicode(), base};
}

// The key of the French order, in one text compared plainly: the folded letters without their
// accents and, when there were any, a NUL and the folded letters ("ete" < "ete\0été" < "eve").
// Values equal but for case have equal keys. Written in one pass into one allocation.
QString frenchKey(const QString& value)
{
    const int n = value.size();
    QString key(2 * n + 1, Qt::Uninitialized);
    ushort* base = reinterpret_cast<ushort*>(key.data());
    ushort* folded = base + n + 1;
    const ushort* in = reinterpret_cast<const ushort*>(value.constData());
    bool accented = false;
    for (int i = 0; i < n; ++i) {
        const ushort c = in[i];
        if (c < 0x80) {
            base[i] = folded[i] = c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
            continue;
        }
        const Letter l = letterOf(c);
        base[i] = l.base;
        folded[i] = l.folded;
        accented = accented || l.base != l.folded;
    }
    if (!accented) key.truncate(n);
    else base[n] = 0;
    return key;
}

QString valueText(const QVariant& v)
{
    if (v.type() == QVariant::Date) return v.toDate().toString(Qt::ISODate);
    if (v.type() == QVariant::DateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(Qt::ISODate);
    }
    return v.toString();
}

} // namespace

QueryBuilder::QueryBuilder(int Choix_vue)
{
    const QString digits = QString::number(Choix_vue);
    kind_ = digits.left(1).toInt();
    variant_ = digits.mid(1, 1);
    code_ = catalogueCode(Choix_vue);
}

QString QueryBuilder::catalogueCode(int Choix_vue)
{
    const QString digits = QString::number(Choix_vue);
    static const QString letters = QStringLiteral("?PLAMCCXE");
    const int kind = digits.left(1).toInt();
    if (kind < 1 || kind > 8) return {};
    return letters.at(kind) + digits.mid(1, 1);
}

QList<QueryField> QueryBuilder::fields(const QSqlDatabase& db, int Choix_vue)
{
    const QString code = QString::number(Choix_vue);
    const bool certificates = code.startsWith('3');
    QSqlQuery q(db);
    DatasetSql::runPositional(q, QStringLiteral("SELECT Vue, Alias, NOM, REF_SQL, TYPE, LARGEUR FROM Champs_p "
                                                "ORDER BY Vue, Alias"),
                              {});
    QList<QueryField> out;
    while (q.next()) {
        const QString vue = q.value(0).toString().trimmed();
        if (certificates) {
            if (vue.compare(QLatin1String("1")) > 0 && vue != QLatin1String("A")) continue;
        } else if (vue.compare(code) > 0) {
            break;
        }
        out << QueryField{q.value(1).toString(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                          q.value(4).toString().trimmed(), q.value(5).toString().trimmed()};
    }
    return out;
}

QStringList QueryBuilder::proposedValues(const QSqlDatabase& db, const QueryField& field)
{
    const QString table = tableOf(field.refSql);
    if (table.isEmpty()) return {};
    const QSqlRecord columns = DatasetSql::columns(db, table);
    const int at = columns.indexOf(field.nom);
    if (at < 0)
        throw DatasetError(QStringLiteral("Le champ « %1 » n'existe pas dans la table %2 : vérifiez la liste des "
                                          "champs des requêtes.")
                               .arg(field.nom, table));
    // The name comes from the table's own columns, never from the catalogue's text.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::runPositional(q, QStringLiteral("SELECT DISTINCT %1 FROM %2")
                                     .arg(columns.fieldName(at), DatasetSql::quoteTable(db, table)),
                              {});
    // Once each without regard to case, in French order: letters first without their accents, then
    // the unaccented before the accented ("ete" < "été" < "Eve"). The sort moves small plain
    // entries that point at the keys, not the texts themselves; a merge sort, as lists often come
    // partly in order (a quick sort met its worst case on numbered names), and it keeps the
    // database's order among values equal but for case.
    QStringList values;
    std::vector<QString> keys;
    while (q.next()) {
        if (q.isNull(0)) continue;
        QString v = valueText(q.value(0));
        while (!v.isEmpty() && v.back().isSpace()) v.chop(1);
        if (v.isEmpty()) continue;
        keys.push_back(frenchKey(v));
        values << std::move(v);
    }
    struct Entry {
        QStringView key;
        int at;
    };
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], int(i)});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Values equal but for case fall side by side: the first of each run is kept.
    QStringList sorted;
    sorted.reserve(int(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].key != entries[i - 1].key) sorted << values[entries[i].at];
    return sorted;
}

QString QueryBuilder::closed(const QString& condition)
{
    const int open = condition.count('(') - condition.count(')');
    return condition + QString(std::min(std::max(open, 0), 15), ')');
}

bool QueryBuilder::clickField(int row, const QueryField& field, bool orderMode, bool searchValues, QString* error)
{
    bool whole = false;
    const int width = field.largeur.trimmed().toInt(&whole);
    if (!whole) {
        if (error)
            *error = QStringLiteral("La largeur « %1 » du champ « %2 » n'est pas un nombre entier.")
                         .arg(field.largeur, field.alias);
        return false;
    }
    type_ = field.type;
    width_ = width;
    const QString reference = field.refSql + '.' + field.nom;
    if (orderMode) {
        order << reference + ',';
        return false;
    }
    const bool list = searchValues && (row != lastListed_ || row == 0);
    if (list) lastListed_ = row;
    condition += reference;
    return list;
}

void QueryBuilder::clickValue(const QString& value)
{
    const QString t = type_.toUpper();
    if (t == QLatin1String("C")) {
        QString v = value.trimmed();
        const int pad = std::min(width_, 30) - v.size();
        v.replace('"', QStringLiteral("\"\"")); // a quote inside a value stays inside it
        condition += '"' + v + QString(std::max(pad, 0), ' ') + '"';
    } else if (t == QLatin1String("N")) {
        condition += value;
    } else if (t == QLatin1String("D")) {
        condition += '#' + value + '#';
    } else if (t == QLatin1String("L")) {
        QString v = value;
        v.replace(QStringLiteral("Vrai"), QStringLiteral("True"), Qt::CaseInsensitive);
        v.replace(QStringLiteral("Faux"), QStringLiteral("False"), Qt::CaseInsensitive);
        condition += v;
    }
}

void QueryBuilder::clickOperator(const QString& caption)
{
    static const QHash<QString, QString> appended{
        {"=", " = "},   {"<>", " <> "}, {">", " > "},          {">=", " >= "},
        {"<", " < "},   {"<=", " <= "}, {"Compris dans", " IN ("}, {"Est vide", " Is Null "},
        // A NOT that the condition parser reads, closed by "Rechercher" like the other openings.
        {"X", " NOT ("},
    };
    if (caption == QLatin1String("et"))
        condition = '(' + condition + QStringLiteral(" )AND( ");
    else if (caption == QLatin1String("ou"))
        condition = QStringLiteral("((") + condition + QStringLiteral(" )OR( ");
    else
        condition += appended.value(caption);
}

void QueryBuilder::clear()
{
    condition.clear();
    order.clear();
}

CatalogueRequest QueryBuilder::request(const QString& templatePath) const
{
    CatalogueRequest r;
    r.Choix_rap = code_;
    r.Mrequete = closed(condition);
    QString o = order.join(QString());
    o.chop(1);
    r.Mordre = o;
    r.Ok_archive = false;
    r.Autre_rtm = templatePath;
    return r;
}
