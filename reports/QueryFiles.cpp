/*
 * Maps a saved condition's name to a .req file under the data root, writes conditions as
 * Windows-1252 text with CRLF line ends through SharedFile's stamped save, reads them back whether
 * they are UTF-8 or Windows-1252, and lists a folder's files by suffix. save runs the name through
 * pathOf before anything is encoded, and the Stamp it is given lets SharedFile refuse a file
 * changed since it was read. load bounds the length by ConditionParser::MaxLength twice, on the
 * byte size before reading and on the decoded text after.
 */
#include "reports/QueryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include "platform/ErrorText.h"
#include "platform/Formats.h"
#include "reports/ConditionParser.h"

namespace QueryFiles {

QString pathOf(const QString& dataRoot, const QString& name, QString* error)
{
    // The name is trimmed before it is checked and used, so "  essai " gives "<root>/essai.req".
    const QString n = name.trimmed();
    QString why;
    // Refusing any leading dot also refuses "." and ".."; refusing ':' covers drive forms such as
    // "C:essai".
    if (n.isEmpty())
        why = QStringLiteral("Le nom de la requête est vide.");
    else if (n.contains('/') || n.contains('\\') || n.contains(':') || n == QLatin1String("..")
             || n == QLatin1String(".") || n.startsWith('.'))
        why = QStringLiteral("Le nom de la requête « %1 » doit être un simple nom de fichier, sans dossier.").arg(n);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return {};
    }
    return QDir(dataRoot).filePath(n + QStringLiteral(".req"));
}

bool save(const QString& dataRoot, const QString& name, const QString& condition, SharedFile::Stamp* read,
          QString* error)
{
    const QString path = pathOf(dataRoot, name, error);
    if (path.isEmpty()) return false;
    QTextCodec* cp1252 = QTextCodec::codecForName("Windows-1252");
    QString text = condition;
    // Line ends are first made LF so that an existing CRLF is not doubled into CR CR LF; every LF
    // then becomes CRLF, e.g. "a\r\nb\nc" is written "a\r\nb\r\nc\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\n', QStringLiteral("\r\n"));
    // An empty condition stays an empty file; any other text ends with exactly one line end.
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n"))) text += QStringLiteral("\r\n");
    // Checked before the write, so a text Windows-1252 cannot hold leaves any existing file
    // untouched.
    if (!cp1252->canEncode(text)) {
        if (error)
            *error = QStringLiteral("La requête contient des caractères qui ne peuvent pas être enregistrés ; "
                                    "rien n'a été écrit.");
        return false;
    }
    QString why;
    switch (SharedFile::save(path, cp1252->fromUnicode(text), read, &why)) {
    case SharedFile::Outcome::Saved: return true;
    case SharedFile::Outcome::ChangedElsewhere:
        if (error)
            *error = QStringLiteral("La requête n'a pas été enregistrée. %1\nEnregistrez-la sous un autre nom pour la "
                                    "garder.").arg(why);
        return false;
    // Failed breaks out to the general message below.
    case SharedFile::Outcome::Failed: break;
    }
    if (error) *error = QStringLiteral("La requête n'a pas été enregistrée. %1").arg(why);
    return false;
}

bool load(const QString& path, QString* condition, QString* error, SharedFile::Stamp* read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("La requête %1 ne peut pas être lue : %2").arg(path, fileErrorText(file));
        return false;
    }
    // A condition longer than the parser takes is refused, a huge file before it is read whole: past
    // three bytes for each character taken, the text is too long in either encoding (Windows-1252
    // gives a character for each byte, UTF-8 at least one for every three).
    const auto tooLong = [&] {
        if (error)
            *error = QStringLiteral("La requête %1 est trop longue pour être une condition : une condition compte au "
                                    "plus %2 caractères.")
                         .arg(path, Formats::grouped(ConditionParser::MaxLength, 0));
        return false;
    };
    // A file larger than three times MaxLength bytes is refused from its size alone, without being
    // read.
    if (file.size() > 3 * qint64(ConditionParser::MaxLength)) return tooLong();
    QByteArray bytes;
    if (!SharedFile::read(path, &bytes, read, error)) {
        // SharedFile::read may fail without a message; a missing file is then reported.
        if (error && error->isEmpty()) *error = QStringLiteral("La requête %1 est introuvable.").arg(path);
        return false;
    }
    // A UTF-8 byte order mark is dropped so it does not become the condition's first character.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Any invalid UTF-8 sequence makes the whole file be decoded again as Windows-1252; plain
    // ASCII decodes the same either way.
    if (state.invalidChars > 0) text = QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    // CRLF and lone CR both become LF, and the one trailing line end save adds is removed, so
    // saving "a\nb" and loading it gives "a\nb" again.
    if (text.endsWith('\n')) text.chop(1);
    // Checked again in characters, since a file under the byte bound can still decode past
    // MaxLength.
    if (text.size() > ConditionParser::MaxLength) return tooLong();
    *condition = text;
    return true;
}

QStringList list(const QString& folder, const QString& suffix)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (f.suffix().compare(suffix, Qt::CaseInsensitive) == 0) out << f.absoluteFilePath();
    return out;
}

} // namespace QueryFiles
