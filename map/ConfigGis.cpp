/*
 * Reads and writes Config_gis.ini. read splits the file into lines, takes the value line of each
 * pair by its position and converts its ";"-separated values, stopping at the first that does not
 * convert. toText rebuilds the eighteen lines from the fields. write saves them through
 * SharedFile, checking against the stamp taken at read. zone and epsg derive the map's coordinate
 * system from the zone line, and write refuses to save without a valid zone.
 */
#include "map/ConfigGis.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// Thrown by the converters and caught only in read, carrying the French reason that goes into its
// message.
struct ConversionError {
    QString text;
};

// Surrounding spaces are ignored: " 255 " gives 255, while empty text or "12a" throws.
long long toInteger(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    if (!ok) throw ConversionError{QStringLiteral("'%1' n'est pas un entier valide").arg(text)};
    return value;
}

// Accepts "true" or "false" in any case, or an integer with nonzero meaning true: "-1" is true and
// "0" false; anything else, empty text included, throws.
bool toFlag(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("false", Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const long long value = t.toLongLong(&ok);
    if (!ok) throw ConversionError{QStringLiteral("'%1' n'est pas une valeur booléenne valide").arg(text)};
    return value != 0;
}

// Values of a line, left to right; missing ones read as empty text.
class Values {
public:
    explicit Values(const QString& line) : parts_(line.split(';')) {}
    // Each value is cut to 100 characters; reading past the last value gives empty text, which the
    // number and flag converters reject.
    QString next() { return index_ < parts_.size() ? parts_.at(index_++).left(100) : QString(); }
private:
    QStringList parts_;
    int index_ = 0;
};

// Flags are written as -1 and 0, which toFlag reads back as true and false.
QString flag(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

// The folder line holds one value, the folder, followed by ";": a folder name may itself hold ";",
// ",", "#" or "=", so the line is read whole, less that last ";".
QString folderOf(const QString& line)
{
    QString folder = line;
    while (folder.endsWith(QLatin1Char(' ')) || folder.endsWith(QLatin1Char('\t'))) folder.chop(1);
    if (folder.endsWith(QLatin1Char(';'))) folder.chop(1);
    return folder;
}

} // namespace

bool ConfigGis::read(const QString& path, QString* error, SharedFile::Stamp* stamp)
{
    QByteArray bytes;
    // SharedFile::read fills stamp, which write later compares against.
    if (!SharedFile::read(path, &bytes, stamp, nullptr)) {
        if (error) *error = QStringLiteral("Impossible de lire le fichier %1").arg(path);
        return false;
    }
    // Decoded as local 8-bit text, the encoding toText writes.
    QStringList lines = QString::fromLocal8Bit(bytes).split('\n');
    // The CR is dropped so that CR LF and LF files give the same values.
    for (QString& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    int lineNumber = 0; // of the value line being read, for the message
    auto valueLine = [&lines, &lineNumber](int pair) { // pairs counted from 1
        const int index = 2 * pair - 1;
        lineNumber = index + 1;
        return index < lines.size() ? lines.at(index) : QString();
    };
    // Pairs 1 to 4 are required: an empty line makes the first conversion throw.
    try {
        Values v1(valueLine(1));
        cadreCouleur = toInteger(v1.next());
        cadreLargeur = int(toInteger(v1.next()));
        cadreActif = toFlag(v1.next());
        cadreFond = toInteger(v1.next());
        Values v2(valueLine(2));
        prescritCouleur = toInteger(v2.next());
        prescritLargeur = int(toInteger(v2.next()));
        prescritHachure = toInteger(v2.next());
        Values v3(valueLine(3));
        executeCouleur = toInteger(v3.next());
        executeLargeur = int(toInteger(v3.next()));
        executeHachure = toInteger(v3.next());
        Values v4(valueLine(4));
        afficheSuperf = toFlag(v4.next());
        superfCouleur = toInteger(v4.next());
        // Pair 5 is optional: when its line is empty, its fields keep their current values. Pairs
        // 6 and 7 then default to false, and pairs 8 and 9 keep their current values when empty.
        if (!valueLine(5).isEmpty()) {
            Values v5(valueLine(5));
            pafCouleur = toInteger(v5.next());
            pafLargeur = int(toInteger(v5.next()));
            pafFond = toInteger(v5.next());
            policeNom = v5.next();
            policeTaille = int(toInteger(v5.next()));
            policeCouleur = toInteger(v5.next());
        }
        const QString l6 = valueLine(6);
        // Only the first value of the line is read.
        lotVisibleImpression = l6.isEmpty() ? false : toFlag(Values(l6).next());
        const QString l7 = valueLine(7);
        sansNumerotationPaf = l7.isEmpty() ? false : toFlag(Values(l7).next());
        const QString l8 = valueLine(8), l9 = valueLine(9);
        if (!l8.isEmpty()) {
            defautDir = folderOf(l8);
            // The whole line is kept so that toText can write it back unchanged while defautDir is
            // untouched.
            defautDirLine = l8;
        }
        // Kept raw; zone() does the checking.
        if (!l9.isEmpty()) zoneMtm = l9;
    } catch (const ConversionError& e) {
        if (error)
            *error = QStringLiteral("Le fichier %1 contient une valeur illisible à la ligne %2 : %3.")
                         .arg(QDir::toNativeSeparators(path)).arg(lineNumber).arg(e.text);
        return false;
    }
    return true;
}

QByteArray ConfigGis::toText() const
{
    const QStringList lines{
        QStringLiteral("[CADRE PROPRIETE]"),
        QStringLiteral("%1;%2;%3;%4").arg(cadreCouleur).arg(cadreLargeur).arg(flag(cadreActif)).arg(cadreFond),
        QStringLiteral("[POLYGONE PRESCRIT]"),
        QStringLiteral("%1;%2;%3").arg(prescritCouleur).arg(prescritLargeur).arg(prescritHachure),
        QStringLiteral("[POLYGONE EXECUTE]"),
        QStringLiteral("%1;%2;%3").arg(executeCouleur).arg(executeLargeur).arg(executeHachure),
        QStringLiteral("[AFFICHE SUPERF]"),
        QStringLiteral("%1;%2").arg(flag(afficheSuperf)).arg(superfCouleur),
        QStringLiteral("[POLYGONE PAF]"),
        QStringLiteral("%1;%2;%3;%4;%5;%6").arg(pafCouleur).arg(pafLargeur).arg(pafFond).arg(policeNom)
            .arg(policeTaille).arg(policeCouleur),
        QStringLiteral("[LOT INVISIBLE]"),
        flag(lotVisibleImpression) + ';',
        QStringLiteral("[NUMERORATION AUTO]"),
        flag(sansNumerotationPaf) + ';',
        QStringLiteral("[DEFAUT DIR]"),
        // A folder nobody changed goes back as it was read, whatever else its line held.
        !defautDirLine.isEmpty() && folderOf(defautDirLine) == defautDir ? defautDirLine : defautDir + ';',
        QStringLiteral("[ZONE MTM]"),
        zoneMtm.trimmed().isEmpty() ? QStringLiteral("0") : zoneMtm.trimmed(),
    };
    // CR LF between the lines and after the last one, encoded in local 8-bit as read expects.
    return (lines.join("\r\n") + "\r\n").toLocal8Bit();
}

bool ConfigGis::write(const QString& path, QString* error, SharedFile::Stamp* read, bool* changedElsewhere) const
{
    if (changedElsewhere) *changedElsewhere = false;
    // Without a zone the map would fall back on EPSG 32180, which is no MTM zone at all.
    if (zone() == 0) {
        if (error) *error = QStringLiteral("La zone MTM est absente ou invalide (%1) : le fichier %2 n'est pas écrit.")
                                .arg(zoneMtm.trimmed(), path);
        return false;
    }
    // Without read, the stamp is taken just now, so the save only detects a change made between
    // this call and the write itself.
    SharedFile::Stamp now = read ? *read : SharedFile::stamp(path);
    QString why;
    switch (SharedFile::save(path, toText(), &now, &why)) {
    case SharedFile::Outcome::Saved:
        // The caller's stamp follows the save, so a second write from the same window does not
        // take its own save for a change elsewhere.
        if (read) *read = now;
        return true;
    case SharedFile::Outcome::ChangedElsewhere:
        if (changedElsewhere) *changedElsewhere = true;
        if (error) *error = QStringLiteral("Les paramètres géomatiques n'ont pas été enregistrés. %1").arg(why);
        return false;
    // Falls through to the general message below.
    case SharedFile::Outcome::Failed: break;
    }
    if (error) *error = QStringLiteral("Impossible d'écrire le fichier %1. %2").arg(path, why);
    return false;
}

int ConfigGis::zone() const
{
    bool ok = false;
    const int z = zoneMtm.trimmed().toInt(&ok);
    // "8" gives 8; "0", "11", "8a" or empty text give 0.
    return ok && z >= 1 && z <= 10 ? z : 0;
}

// Zone 8 gives 32188.
int ConfigGis::epsg() const { return zone() ? 32180 + zone() : 0; }
