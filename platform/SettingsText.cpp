/*
 * Reads and rewrites the settings text line by line, and checks a file before it is used.
 * entries() and withValue() share decoded(), isComment() and isSectionTitle(), so both agree on
 * where a section starts and which lines hold keys. A stray line is skipped by both and reported
 * only by problem(). problem() runs its checks from the broadest to the finest, so each message
 * names the first thing wrong and a later check never sees input an earlier one turned away.
 */
#include "platform/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include "platform/ErrorText.h"

namespace SettingsText {
namespace {

// Far more than any settings file holds: a larger file is something else.
constexpr qint64 MaxBytes = 1 << 20;

// Whether the zero bytes sit at every other place, as in UTF-16 text without its mark.
bool looksLikeUtf16(const QByteArray& bytes)
{
    // Zero bytes are counted at even and odd offsets separately. For "A=1\n" saved as UTF-16LE (8
    // bytes), the zeros sit at offsets 1, 3, 5 and 7, so odd is 4 and pairs is 4. Since 4 ≥ 3 and
    // even 0 ≤ 0, the text is taken as UTF-16. Fewer than two bytes give no pairs and never count.
    int even = 0, odd = 0;
    for (int i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\0') ++(i % 2 ? odd : even);
    const int pairs = bytes.size() / 2;
    // One side must hold zeros in at least three quarters of the pairs and the other in at most a
    // twentieth. A binary file with zeros on both sides is then left to the control-character
    // check.
    return pairs > 0 && (odd >= pairs * 3 / 4 || even >= pairs * 3 / 4) && qMin(odd, even) <= pairs / 20;
}

bool isControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Tab, line feed, carriage return and form feed pass as text. Bytes from 0x80 up are not
    // controls here, since they make up UTF-8 sequences; they are left to the UTF-8 check.
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || u == 0x7F;
}

// The line number (from 1) of the byte at index.
int lineOf(const QByteArray& bytes, int index) { return int(bytes.left(index).count('\n')) + 1; }

// The first line that is not UTF-8, 0 when all are.
int firstNonUtf8Line(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    // Splitting on line feeds never cuts a UTF-8 sequence, since all its bytes are 0x80 or above.
    // Each line gets a fresh converter state, so remainingChars catches a sequence cut short at a
    // line's end.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QTextCodec::ConverterState state;
        utf8->toUnicode(lines.at(n).constData(), lines.at(n).size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0) return n + 1;
    }
    return 0;
}

// The first line that is neither blank, a comment, "[Section]" nor "Key=value"; 0 when none.
int firstStrayLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) continue;
        // The "=" must follow at least one character, so "=value" counts as stray, just as
        // entries() skips it.
        if (line.indexOf(QLatin1Char('=')) > 0) continue;
        return n + 1;
    }
    return 0;
}

QString decoded(const QByteArray& text)
{
    // The UTF-8 byte order mark is dropped before decoding. Left in, it would decode to U+FEFF,
    // which trimmed() keeps, and a first line "[Section]" would no longer start with "[".
    return QString::fromUtf8(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text);
}

// Whether the line is a "[Section]" line, and its section's name.
bool isSectionTitle(const QString& trimmed, QString* section)
{
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']'))) return false;
    *section = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

int leadingBlanks(const QString& text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isSpace()) ++n;
    return n;
}

int trailingBlanks(const QString& text)
{
    int n = 0;
    while (n < text.size() && text.at(text.size() - 1 - n).isSpace()) ++n;
    return n;
}

bool isComment(const QString& trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

} // namespace

QVector<Entry> entries(const QByteArray& text)
{
    QVector<Entry> found;
    const QStringList lines = decoded(text).split(QLatin1Char('\n'));
    QString section;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (isComment(line)) continue;
        if (isSectionTitle(line, &section)) continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // equals is 0 for "=value" and -1 for a line without "=", and both are skipped.
        if (equals <= 0) continue;
        const QString name = line.left(equals).trimmed();
        // The blanks are seen on the line as written (its Windows line end aside), before trimming.
        QString raw = lines.at(n);
        if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
        const int rawEquals = raw.indexOf(QLatin1Char('='));
        // This is the same "=" as in the trimmed line, since trimming only removed blanks ahead of
        // it.
        const QString after = raw.mid(rawEquals + 1);
        // For "Hote = ftp", the key side ends in one blank and the value starts with one, so 1 > 1
        // fails and the flag stays false. "Hote= ftp" gives 1 > 0, and "Hote = ftp " trails a
        // blank; both set it. An empty value never counts.
        const bool blanks = !after.trimmed().isEmpty() &&
                            (trailingBlanks(after) > 0 || leadingBlanks(after) > trailingBlanks(raw.left(rawEquals)));
        // A key read before any section has no prefix. The value loses its surrounding blanks
        // whatever the flag says, and the line number counts every line, comments included.
        found.push_back({section.isEmpty() ? name : section + QLatin1Char('/') + name, line.mid(equals + 1).trimmed(), n + 1,
                         blanks});
    }
    return found;
}

QByteArray withValue(const QByteArray& text, const QString& key, const QString& value)
{
    // A key without "/" has slash -1, so section is empty and mid(0) keeps the whole key as name.
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString section = slash < 0 ? QString() : key.left(slash);
    const QString name = key.mid(slash + 1);
    const QString written = name + QLatin1Char('=') + value;
    QStringList lines = decoded(text).split(QLatin1Char('\n'));
    // The empty piece after the final line feed is dropped, so the join below plus one line feed
    // ends the text with exactly one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QString current;
    // With -1, a key without section goes to the top of the file, unless lines before the first
    // title hold keys; it then follows the last of them.
    int lastOfSection = section.isEmpty() ? -1 : -2;  // -2: the section is not there
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (isComment(line)) continue;
        if (isSectionTitle(line, &current)) {
            // Section names compare case-sensitively. When a section's title appears twice, the
            // later occurrence wins, so an added key lands in the last part of that section.
            if (current == section) lastOfSection = n;
            continue;
        }
        if (current != section) continue;
        // Every non-comment line of the section moves the insertion point, stray lines included.
        // Comments and blank lines trailing a section therefore stay below a key added to it.
        lastOfSection = n;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == name) {
            // Only the first line with that key is rewritten, without its indentation or blanks
            // around "=". A later duplicate keeps its old value.
            lines[n] = written;
            return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        }
    }
    if (lastOfSection == -2) {
        // A blank line separates the new section from a text that does not already end in one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << written;
    } else {
        lines.insert(lastOfSection + 1, written);
    }
    // The text comes back as UTF-8 without the byte order mark that decoded() dropped.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString problem(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir()) return QStringLiteral("Le fichier de réglages %1 est un dossier, pas un fichier.").arg(shown);
    // A path that does not exist is not a file either, so it also gets this message.
    if (!info.isFile()) return QStringLiteral("Le fichier de réglages %1 n'est pas un fichier ordinaire.").arg(shown);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier de réglages %1 ne peut pas être lu : %2.").arg(shown, fileErrorText(file));
    // The size is checked before readAll(), so a file over 1 << 20 bytes (1 MiB) is never loaded.
    if (file.size() > MaxBytes)
        return QStringLiteral("Le fichier de réglages %1 n'est pas un fichier de réglages : il est bien trop grand (%2 "
                              "octets).").arg(shown).arg(file.size());
    QByteArray bytes = file.readAll();
    // UTF-16 is tested before control characters; otherwise the control check would stop at the
    // first zero byte with a less telling message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || looksLikeUtf16(bytes))
        return QStringLiteral("Le fichier de réglages %1 est enregistré en UTF-16 : le programme le lit en UTF-8 "
                              "seulement. Enregistrez-le en UTF-8 (votre éditeur de texte le propose).").arg(shown);
    // The mark is removed here for the same reason decoded() drops it: the stray-line check below
    // would otherwise miss a "[" on the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    for (int i = 0; i < bytes.size(); ++i)
        if (isControl(bytes.at(i)))
            return QStringLiteral("Le fichier de réglages %1 n'est pas un fichier texte (caractère de contrôle à la "
                                  "ligne %2) : ce n'est pas un fichier de réglages.")
                .arg(shown).arg(lineOf(bytes, i));
    if (const int line = firstNonUtf8Line(bytes))
        return QStringLiteral("Le fichier de réglages %1 n'est pas en UTF-8 (ligne %2 : ses accents sont ceux d'un autre "
                              "codage, Latin-1 ou Windows-1252 sans doute) : ses valeurs accentuées, un mot de passe "
                              "par exemple, seraient mal lues. Enregistrez-le en UTF-8 (votre éditeur de texte le "
                              "propose).")
            .arg(shown).arg(line);
    // By now the bytes are valid UTF-8, so this decoding loses nothing and line numbers match the
    // file's.
    if (const int line = firstStrayLine(QString::fromUtf8(bytes)))
        return QStringLiteral("La ligne %2 du fichier de réglages %1 n'est ni un titre de section « [Section] » ni un "
                              "réglage « Clé=valeur » : corrigez-la.")
            .arg(shown).arg(line);
    return {};
}

} // namespace SettingsText
