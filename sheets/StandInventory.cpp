/*
 * Turns what is typed for a stand's inventory into stored numbers. A species' prism count becomes
 * its basal area and, given a height and Essence coefficients, its volume. The species are summed
 * into four group totals and two stand totals, and the group prism box fills the group columns
 * straight from points, heights and diameters. Column names are built from a prefix and a species
 * or group code, so the species lists, the group table and the dataset columns must agree. The
 * writing functions set the datasets' edit state themselves and, outside a record's edit, post
 * what they changed.
 */
#include "sheets/StandInventory.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Rounding.h"
#include "platform/TypedInput.h"

namespace StandInventory {

namespace {

// One species group: its code, its caption for messages, and the species codes whose columns it
// sums.
struct Group {
    QString code;
    QString caption;
    QStringList species;
};

// Each group lists the species whose ST_ and VOL_H_ columns Cal_totaux_inv adds into its totals.
// groupCaption, groupSpecies and groupOf all search this table, and its order of codes matches
// groups().
const QVector<Group>& groupTable()
{
    static const QVector<Group> table = {
        {"SE", "Sapin-Épinette", {"SAB", "EPB", "EPN", "EPO"}},
        {"AR", "Autres résineux", {"MEL", "THO", "PIR", "PIB", "PIG", "PRU"}},
        {"TP", "Tremble-Peuplier", {"PET", "PEB"}},
        {"AF", "Autres feuillus",
         {"BOP", "BOJ", "ERS", "ERR", "ERP", "FRN", "CEP", "CHR", "HEG", "AUT", "CET", "TIL", "FRA", "SAL"}},
    };
    return table;
}

// For example fieldOf("ST_", "SAB") gives ST_SAB.
QString fieldOf(const char* prefix, const QString& code) { return QLatin1String(prefix) + code; }

// A number typed in an editor; nullopt when empty or not a number.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = Formats::toNumber(text, &ok);
    // Infinity or NaN from the parse counts as no number, so no later division or product carries
    // one into a column.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

const QStringList& firstPageSpecies()
{
    static const QStringList codes = {"SAB", "EPB", "EPN", "EPO", "MEL", "THO", "PIR", "PIB", "PIG", "PET", "PEB", "AUT"};
    return codes;
}

const QStringList& nextPageSpecies()
{
    static const QStringList codes = {"CET", "TIL", "BOJ", "FRA", "ERS", "ERR", "ERP",
                                      "FRN", "PRU", "CEP", "CHR", "HEG", "SAL", "BOP"};
    return codes;
}

const QStringList& groups()
{
    static const QStringList codes = {"SE", "AR", "TP", "AF"};
    return codes;
}

QString groupCaption(const QString& group)
{
    for (const Group& g : groupTable())
        if (g.code == group) return g.caption;
    // An unknown group has an empty caption.
    return {};
}

const QStringList& groupSpecies(const QString& group)
{
    // A static empty list, so an unknown group can still be answered by reference.
    static const QStringList none;
    for (const Group& g : groupTable())
        if (g.code == group) return g.species;
    return none;
}

QString groupOf(const QString& code)
{
    // Species codes are matched trimmed and upper-cased, so " sab" belongs to SE, while group
    // codes in groupCaption and groupSpecies must match exactly.
    const QString c = code.trimmed().toUpper();
    for (const Group& g : groupTable())
        if (g.species.contains(c)) return g.code;
    return {};
}

QStringList splitSpecies(const QString& summary)
{
    // Either a slash or a backslash separates codes. Empty pieces from doubled separators are
    // skipped, so "SAB//EPN\BOP" gives SAB, EPN, BOP, and splitting stops once six codes are held.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList codes;
    for (const QString& piece : summary.split(separators)) {
        const QString code = piece.trimmed();
        if (code.isEmpty()) continue;
        codes << code;
        if (codes.size() == 6) break;
    }
    return codes;
}

std::optional<int> wholeNumber(const QString& text)
{
    const std::optional<Decimal> n = TypedInput::nonNegativeNumber(text, nullptr, 0);
    // Anything above 999999999 is refused, so the conversion to int below always fits.
    if (!n || Decimal::fromInt(999999999) < *n) return std::nullopt;
    return int(n->toDouble());
}

std::optional<double> samplePoints(const QString& nbPe)
{
    const auto points = number(nbPe);
    // Zero is refused along with negatives, since basalArea divides by the points.
    if (!points || *points <= 0) return std::nullopt;
    return points;
}

std::optional<double> basalArea(const QString& count, const QString& nbPe, QString* error)
{
    const auto c = number(count);
    if (!c || *c < 0) {
        if (error)
            *error = QStringLiteral("Le nombre d'arbres comptés au prisme (%1) n'est pas un nombre positif ou nul.")
                         .arg(count.trimmed());
        return std::nullopt;
    }
    const auto plots = samplePoints(nbPe);
    if (!plots) {
        if (error)
            *error = QStringLiteral("Inscrivez d'abord le nombre de points d'échantillonnage (Nb. PE) : "
                                    "la surface terrière ne peut pas être calculée.");
        return std::nullopt;
    }
    // For a count of 7 and 5 points: 7 × 2 / 5 = 2.8.
    const double area = Rounding::toHundredths(*c * 2 / *plots);
    // A very small point count can make the quotient overflow, which is caught here.
    if (!std::isfinite(area)) {
        if (error) *error = QStringLiteral("La surface terrière calculée n'est pas un nombre valide.");
        return std::nullopt;
    }
    return area;
}

double speciesVolume(double basalArea, double height, double coefDef, double solideApp)
{
    return Rounding::toHundredths(basalArea * height * coefDef * solideApp);
}

std::optional<Coefficients> coefficients(const QSqlDatabase& db, const QString& code)
{
    Dataset q(db);
    q.setSql(QStringLiteral("SELECT Coef_def, Solide_app FROM Essence WHERE UPPER(CODE_ESS) = UPPER(:Pcode)"));
    q.setParam(QStringLiteral("Pcode"), code);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    return Coefficients{q.field(0).asFloat(), q.field(1).asFloat()};
}

bool convertPrismCount(Dataset& inventory, const QString& code, const QString& count, const QString& nbPe,
                       const QVariant& previous, const QSqlDatabase& db, QString* error)
{
    // These cases return false without setting error, so a caller must not show a stale message
    // then; an empty count leaves ST_ as it is.
    if (!inventory.isEditing() || count.trimmed().isEmpty()) return false;  // an emptied editor: no count
    const QString st = fieldOf("ST_", code);
    const auto area = basalArea(count, nbPe, error);
    if (!area) {
        // On a bad count or Nb. PE the column goes back to previous, undoing whatever was written
        // to it since.
        inventory.field(st).setValue(previous);
        return false;
    }
    inventory.field(st).setValue(*area);
    const QString height = fieldOf("HAUT_", code);
    // Without a height, or without an Essence row for the code, the volume is left as it is.
    if (!inventory.field(height).isNull()) {
        if (const auto k = coefficients(db, code))
            inventory.field(fieldOf("VOL_H_", code))
                .setValue(speciesVolume(*area, inventory.field(height).asFloat(), k->coefDef, k->solideApp));
    }
    return true;
}

bool updateSpeciesVolume(Dataset& inventory, const QString& code, const QString& nbPe, const QSqlDatabase& db)
{
    if (!inventory.isEditing()) return false;
    const QString height = fieldOf("HAUT_", code);
    const QString volume = fieldOf("VOL_H_", code);
    // No height, no volume: an emptied height takes the volume it made with it.
    if (inventory.field(height).isNull()) {
        if (inventory.field(volume).isNull()) return false;
        inventory.field(volume).setValue(QVariant());
        return true;
    }
    // Nb. PE is only checked for text here; the basal area used is the one already stored in ST_.
    if (nbPe.trimmed().isEmpty()) return false;
    const auto k = coefficients(db, code);
    if (!k) return false;
    inventory.field(volume).setValue(speciesVolume(inventory.field(fieldOf("ST_", code)).asFloat(),
                                                   inventory.field(height).asFloat(), k->coefDef, k->solideApp));
    return true;
}

// The columns a group's totals read and write, named once: an import totals hundreds of stands.
struct GroupColumns {
    QStringList basalAreas, volumes;  // ST_<code> and VOL_H_<code> of the group's species
    QString surface, volume;          // <g>_SURFT and <g>_VOL of the stand
};

const QVector<GroupColumns>& groupColumns()
{
    // Built on first use from groups() and the group table, then reused by every call.
    static const QVector<GroupColumns> all = [] {
        QVector<GroupColumns> out;
        for (const QString& g : groups()) {
            GroupColumns c;
            for (const QString& code : groupSpecies(g)) {
                c.basalAreas << fieldOf("ST_", code);
                c.volumes << fieldOf("VOL_H_", code);
            }
            c.surface = g + QStringLiteral("_SURFT");
            c.volume = g + QStringLiteral("_VOL");
            out << c;
        }
        return out;
    }();
    return all;
}

bool Cal_totaux_inv(Dataset& inventory, Dataset& stand, bool withinRecordEdit)
{
    // Within the stand's record edit the totals are some more of what the edit holds: its ✔ stores
    // them with the inventory row as typed, its ✘ drops them.
    const bool within = withinRecordEdit && stand.isEditing();
    // Outside the record's edit a pending inventory row is posted first, so the sums read what is
    // stored; a refused post stops here.
    if (!within && inventory.isEditing() && !inventory.post()) return false;
    if (!inventory.active() || inventory.isEmpty()) return false;
    // When withinRecordEdit is asked but the stand is not editing, within is false: the stand is
    // put in edit here and posted at the end.
    if (!stand.isEditing() && !stand.edit()) return false;
    double totalSurface = 0, totalVolume = 0;
    for (const GroupColumns& g : groupColumns()) {
        double surface = 0, volume = 0;
        // SE with ST_SAB 2.8 and ST_EPN 1.2, and nothing else, gets SE_SURFT 4.0.
        for (const QString& column : g.basalAreas) surface += inventory.field(column).asFloat();
        for (const QString& column : g.volumes) volume += inventory.field(column).asFloat();
        stand.field(g.surface).setValue(surface);
        stand.field(g.volume).setValue(volume);
        // The totals add the group values as they were stored.
        totalSurface += stand.field(g.surface).asFloat();
        totalVolume += stand.field(g.volume).asFloat();
    }
    stand.field(QStringLiteral("TOT_SURF")).setValue(totalSurface);
    stand.field(QStringLiteral("TOT_VOL")).setValue(totalVolume);
    // Within the edit nothing is posted and the answer is true; otherwise it is the stand's post.
    return within || stand.post();
}

void readGroupCoefficients(const QSqlDatabase& db, PrismBox* box)
{
    for (int i = 0; i < groups().size(); ++i) {
        // The group rows of Essence are keyed by the group code with a leading blank, as in " SE".
        // A missing row gives coefficient 0, which makes that group's volume 0.
        const auto k = coefficients(db, QLatin1Char(' ') + groups().at(i));
        box->group[i].coefficient = k ? k->coefDef : 0;
    }
}

bool applyGroupPrism(Dataset& stand, const PrismBox& box, QString* error, bool withinRecordEdit)
{
    // Every text is read before anything is written: a bad one leaves the stand as it was.
    struct Read {
        int points = 0, height = 0, diameter = 0;
    } read[4];
    const auto bad = [error](const QString& what, const QString& text) {
        if (error)
            *error = QStringLiteral("%1 : « %2 » n'est pas un nombre entier positif ou nul. Aucune valeur n'a été "
                                    "modifiée.")
                         .arg(what, text.trimmed());
        return false;
    };
    const auto plots = wholeNumber(box.plots);
    if (!plots) return bad(QStringLiteral("Nombre de parcelle"), box.plots);
    for (int i = 0; i < 4; ++i) {
        const GroupPrism& g = box.group[i];
        const QString caption = groupCaption(groups().at(i));
        const auto points = wholeNumber(g.points), height = wholeNumber(g.height), diameter = wholeNumber(g.diameter);
        if (!points) return bad(QStringLiteral("Points de prisme (%1)").arg(caption), g.points);
        if (!height) return bad(QStringLiteral("Hauteur (%1)").arg(caption), g.height);
        if (!diameter) return bad(QStringLiteral("Diamètre moyen (%1)").arg(caption), g.diameter);
        read[i] = {*points, *height, *diameter};
    }
    // The stand is checked and touched only after every text parsed, so a bad text never leaves it
    // in edit.
    if (!stand.active() || stand.isEmpty()) return false;
    const bool within = withinRecordEdit && stand.isEditing();
    if (!stand.isEditing() && !stand.edit()) return false;
    const auto field = [&stand](const QString& g, const char* suffix) { return stand.field(g + QLatin1String(suffix)); };
    // With 0 plots no group column is written, which avoids a division by zero. TOT_VOL below is
    // still recomputed from the _VOL values already stored.
    if (*plots > 0) {
        double totalSurface = 0;
        for (int i = 0; i < 4; ++i) {
            const QString g = groups().at(i);
            // Points 7 with 5 plots: 7 × 2.0 / 5 = 2.8; the 2.0 keeps the division in floating
            // point.
            field(g, "_SURFT").setValue(Rounding::toHundredths(read[i].points * 2.0 / *plots));
            totalSurface += field(g, "_SURFT").asFloat();
        }
        field(QString(), "TOT_SURF").setValue(totalSurface);
        for (int i = 0; i < 4; ++i) {
            const QString g = groups().at(i);
            // The group's basal area as stored (to the hundredth), not brought to a whole number.
            const double s = field(g, "_SURFT").asFloat();
            if (read[i].diameter != 0) {
                // A diameter of 20 gives radius 0.1, a circle of about 0.031416 and, with S = 2.8,
                // about 89.13 in _NBT_M. A diameter of 0 leaves _NBT_M as it was.
                const double radius = read[i].diameter / 200.0;
                field(g, "_NBT_M").setValue(Rounding::toHundredths(s / (radius * radius * 3.141593)));
            }
            field(g, "_DIAM_M").setValue(read[i].diameter);
            // With S 2.8, height 15 and coefficient 0.4 the volume is 16.8.
            field(g, "_VOL").setValue(Rounding::toHundredths(s * read[i].height * box.group[i].coefficient));
        }
    }
    double totalVolume = 0;
    for (const QString& g : groups()) totalVolume += field(g, "_VOL").asFloat();
    field(QString(), "TOT_VOL").setValue(totalVolume);
    return within || stand.post();
}

} // namespace StandInventory
