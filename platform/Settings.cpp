/*
 * Reads and writes the program's settings file as key lines parsed by SettingsText, and reports in
 * French what in it the program cannot use. Every read parses the whole file again, and the last
 * line for a key wins. Writes go through QSaveFile, so the file is replaced whole. unknownEntries
 * checks the entries against a fixed list of known keys, suggesting near spellings for unknown
 * sections or names and flagging repeats, unfit values and blanks around values.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QVector>
#include <algorithm>

#include "platform/SettingsText.h"

namespace Settings {
namespace {
// An explicit file: Qt's per-user settings folder is not the place, for the map library moves it
// into its own profile folder as its application starts. Read by the program's own line reader:
// an ini reader would take a password's commas for a list and its backslashes for escapes.
QByteArray readText()
{
    // A missing or unreadable file reads as empty text, so every key then takes its default.
    QFile file(fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QVariant value(const QString& key, const QVariant& defaultValue)
{
    const QVector<SettingsText::Entry> entries = SettingsText::entries(readText());
    // Searched from the last entry back, so the last line naming a key is the one read.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->key == key) return it->value;
    return defaultValue;
}

void setValue(const QString& key, const QVariant& v)
{
    const QString text = v.toString();
    // Checked before the folder is made or the file opened, so a refused value leaves the file as
    // it was.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        qWarning("Settings::setValue: a value on several lines cannot be written");
        return;
    }
    QDir().mkpath(QFileInfo(fileName()).absolutePath());
    QSaveFile file(fileName());
    // When the file cannot be opened the value is dropped silently. commit replaces the old file
    // only once the whole new text was written.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(SettingsText::withValue(readText(), key, text));
    file.commit();
}

QString fileName()
{
    // A non-empty KALDO_SETTINGS names the file outright. Otherwise the file lies under the home
    // folder's .config on every platform.
    const QString named = qEnvironmentVariable("KALDO_SETTINGS");
    if (!named.isEmpty()) return named;
    return QDir::homePath() + QStringLiteral("/.config/Kaldo/Kaldo.conf");
}

QString strayFileMessage()
{
    const QFileInfo settings(fileName());
    const QString stray = settings.absolutePath() + QStringLiteral("/Kaldo.ini");
    // A Kaldo.ini beside the settings file is named only when it is a different file. The message
    // asks to merge it when the real file exists, otherwise to rename it.
    if (!QFileInfo::exists(stray) || settings.absoluteFilePath() == QFileInfo(stray).absoluteFilePath()) return {};
    if (settings.exists())
        return QStringLiteral("Le fichier %1 n'est pas lu : les réglages de ce poste sont lus dans %2 seulement (voir le "
                              "fichier README). Reportez-y ceux de %1 qui y manquent, puis supprimez-le.")
            .arg(QDir::toNativeSeparators(stray), QDir::toNativeSeparators(fileName()));
    return QStringLiteral("Le fichier %1 n'est pas lu : les réglages de ce poste se trouvent dans %2 (voir le fichier "
                          "README). Renommez-le pour que ses réglages s'appliquent.")
        .arg(QDir::toNativeSeparators(stray), QDir::toNativeSeparators(fileName()));
}

QString unusableReason()
{
    const QString file = fileName();
    const QFileInfo info(file);
    const QString shown = QDir::toNativeSeparators(file);
    // A missing file counts as a problem only when it is a broken link or was named by
    // KALDO_SETTINGS. A missing default file gives no reason, and its values simply take their
    // defaults.
    if (!info.exists()) {
        if (info.isSymLink())
            return QStringLiteral("Le fichier de réglages %1 est un lien vers %2, qui est introuvable.")
                .arg(shown, QDir::toNativeSeparators(info.symLinkTarget()));
        if (!qEnvironmentVariable("KALDO_SETTINGS").isEmpty())
            return QStringLiteral("Le fichier de réglages %1, nommé par KALDO_SETTINGS, est introuvable.").arg(shown);
        return {};
    }
    return SettingsText::problem(file);
}

namespace {

const QStringList& knownKeys()
{
    // Each known key is section/name. unknownEntries derives the known sections from this list, so
    // a key added here also makes its section known.
    static const QStringList keys{UpdateHost,         UpdateUser,        UpdatePassword,     UpdatePort,
                                  UpdateCaFile,       UpdateTimeoutMs,   UpdatePublicKey,    TransferHost,
                                  TransferPort,       TransferUser,      TransferPassword,   TransferCaFile,
                                  TransferTimeoutMs,  TransferPlainHosts, AdminFallbackCode, DbDriver,
                                  DbHost,             DbPort,            DbName,             DbQuoteName,
                                  DbOnShare,          DbUser,            DbPassword,         FieldFormsAddress,
                                  FieldFormsCaFile,   FieldFormsTimeoutMs, FieldFormsListToken};
    return keys;
}

int editDistance(const QString& a, const QString& b)
{
    // Edit distance kept in one row, where diagonal holds the previous row's value at j-1 before
    // it is overwritten. For example, Pot against Port gives 1, one insertion.
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known name a misspelt one most likely meant: another letter case, or two letters off.
QString likelyMeant(const QString& name, const QStringList& known)
{
    QString best;
    // Starting at 3 keeps only candidates within two edits. A match differing only in case scores
    // 0, and ties keep the first in list order. For example, Hots against Host is 2, two
    // substitutions, so it is suggested.
    int bestDistance = 3;
    for (const QString& k : known) {
        const int d = k.compare(name, Qt::CaseInsensitive) == 0 ? 0 : editDistance(k.toLower(), name.toLower());
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// sectionOf takes the text before the first slash, and nameOf everything after it, so a/b/c gives
// a and b/c.
QString sectionOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }
QString nameOf(const QString& key) { return key.section(QLatin1Char('/'), 1); }

// What is wrong with a known key's value, as "the value of key (what it takes)"; empty when it
// can be taken. Only values of a fixed form are judged: a password, a name or an address is any
// text. Port and delay values are quoted: they hold no secret.
QString unfitValue(const QString& key, const QString& value)
{
    bool whole = false;
    // whole is false for any text that is not an integer, and such text then fails the port and
    // delay ranges. For example, 80a or 70000 is refused as a port, while 5432 passes.
    const qlonglong number = value.toLongLong(&whole);
    const auto said = [&](const QString& expected) {
        return QStringLiteral("la valeur « %1 » du réglage %2 (%3)").arg(value, key, expected);
    };
    if (key == DbDriver && value != QLatin1String("QSQLITE") && value != QLatin1String("QPSQL"))
        return said(QStringLiteral("QSQLITE ou QPSQL"));
    if ((key == DbPort || key == UpdatePort || key == TransferPort) && (!whole || number < 1 || number > 65535))
        return said(QStringLiteral("un numéro de port, de 1 à 65535"));
    if ((key == UpdateTimeoutMs || key == TransferTimeoutMs || key == FieldFormsTimeoutMs) &&
        (!whole || number < 1 || number > 3600000))
        return said(QStringLiteral("un délai en millisecondes, nombre entier de 1 à 3600000"));
    if (key == DbOnShare && value.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 &&
        value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        return said(QStringLiteral("true ou false"));
    return {};
}

} // namespace

QString unknownEntries()
{
    // Nothing is reported when the file is absent or not a regular file, or when unusableReason
    // already found a problem with it.
    if (!QFileInfo(fileName()).isFile() || !unusableReason().isEmpty()) return {};
    const QVector<SettingsText::Entry> entries = SettingsText::entries(readText());
    QStringList sections;
    for (const QString& key : knownKeys())
        if (!sections.contains(sectionOf(key))) sections << sectionOf(key);
    QStringList said, unfit;
    QStringList unknownSections;
    QStringList seen;
    for (const SettingsText::Entry& entry : entries) {
        const QString& key = entry.key;
        // Each key is judged once, at its first line, even when it appears several times.
        if (seen.contains(key)) continue;
        seen << key;
        if (knownKeys().contains(key)) {
            QStringList lines;
            for (const SettingsText::Entry& other : entries)
                if (other.key == key) lines << QString::number(other.line);
            const QString wrong = unfitValue(key, entry.value);
            // A bad driver value joins the entries that are not read. For other known keys a
            // repeat is reported before a bad value, and only one of the two is given.
            if (key == DbDriver && !wrong.isEmpty()) said << wrong;  // not read: the local database instead
            else if (lines.size() > 1)
                unfit << QStringLiteral("le réglage %1, écrit plusieurs fois (lignes %2 : seule la dernière est lue)")
                             .arg(key, lines.join(QStringLiteral(", ")));
            else if (!wrong.isEmpty())
                unfit << wrong;
            // The value is read trimmed: a password meant to begin or end with a blank would be cut
            // without a word. Named by its key alone, never by its value.
            for (const SettingsText::Entry& other : entries)
                if (other.key == key && other.blanksAround && other.line == lines.last().toInt())
                    unfit << QStringLiteral("la valeur du réglage %1 (ligne %2), entourée d'espaces : ils ne sont pas lus, "
                                            "une valeur ne peut ni commencer ni finir par une espace")
                                 .arg(key)
                                 .arg(other.line);
            continue;
        }
        // A key without a slash sits outside any section. An unknown section is reported once,
        // with a near known section suggested. An unknown name in a known section gets a
        // suggestion among that section's names only.
        const bool sectionKnown = key.contains(QLatin1Char('/')) && sections.contains(sectionOf(key));
        if (!key.contains(QLatin1Char('/'))) {
            said << QStringLiteral("le réglage %1, hors de toute section").arg(key);
        } else if (!sectionKnown) {
            const QString section = sectionOf(key);
            // Later keys of a section already reported are skipped, so one misspelt section header
            // gives one mention.
            if (unknownSections.contains(section)) continue;
            unknownSections << section;
            const QString meant = likelyMeant(section, sections);
            said << QStringLiteral("la section [%1]%2").arg(section, meant.isEmpty() ? QString()
                                                                                      : QStringLiteral(" (pour [%1] ?)").arg(meant));
        } else {
            QStringList names;
            for (const QString& k : knownKeys())
                if (sectionOf(k) == sectionOf(key)) names << nameOf(k);
            const QString meant = likelyMeant(nameOf(key), names);
            said << QStringLiteral("le réglage %1%2").arg(key, meant.isEmpty() ? QString()
                                                                               : QStringLiteral(" (pour %1/%2 ?)")
                                                                                     .arg(sectionOf(key), meant));
        }
    }
    // At most two sentences joined by a space, and empty when the file holds nothing to report.
    QStringList sentences;
    if (!said.isEmpty())
        sentences << QStringLiteral("Le fichier de réglages %1 contient ce que le programme ne connaît pas, et ne lit "
                                    "donc pas : %2.")
                         .arg(QDir::toNativeSeparators(fileName()), said.join(QStringLiteral(" ; ")));
    if (!unfit.isEmpty())
        sentences << QStringLiteral("Le fichier de réglages %1 contient ce que le programme ne peut pas prendre : %2.")
                         .arg(QDir::toNativeSeparators(fileName()), unfit.join(QStringLiteral(" ; ")));
    return sentences.join(QLatin1Char(' '));
}

} // namespace Settings
