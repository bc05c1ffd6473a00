/*
 * Reads and writes layout files: one text line per control with ";"-terminated fields, stored as
 * Windows-1252 with CRLF line ends. encode and decode convert between Line records and bytes, and
 * canCarry tells in advance whether a caption survives that format. The file-name helpers build
 * each sheet's name and refuse names that could leave the data root. read, stamp and write locate
 * the file through findIn and leave disk access to SharedFile, with write handing SharedFile::save
 * the stamp taken by read.
 */
#include "sheets/LayoutFile.h"

#include <QFile>
#include <QTextCodec>

#include "platform/Paths.h"

namespace LayoutFile {

namespace {

QTextCodec* codec()
{
    static QTextCodec* c = QTextCodec::codecForName("Windows-1252");
    return c;
}

// The old reader cut the line at each ";" in turn and kept only the next 200 characters.
bool nextField(QString& rest, QString* field)
{
    const int at = rest.indexOf(QLatin1Char(';'));
    if (at < 0) return false;
    *field = rest.left(at);
    // Keeps at most 200 characters after each ";", so anything further along a long line is lost.
    rest = rest.mid(at + 1, 200);
    return true;
}

bool wholeNumber(const QString& text, int* value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// A ";" would end the field early, a line break would split the line when decoding, and characters
// outside Windows-1252 could not be written.
bool canCarry(const QString& caption)
{
    if (caption.contains(QLatin1Char(';')) || caption.contains(QLatin1Char('\n')) ||
        caption.contains(QLatin1Char('\r')))
        return false;
    return codec()->canEncode(caption);
}

QByteArray encode(const QVector<Line>& lines, QString* error)
{
    QString text;
    for (const Line& l : lines) {
        // A single caption that cannot be carried refuses the whole file: the result is empty and
        // the error names the caption and its control.
        if (l.captioned && !canCarry(l.last)) {
            if (error)
                *error = QStringLiteral("Le texte « %1 » de %2 ne peut pas être enregistré dans le modèle.")
                             .arg(l.last, l.name);
            return {};
        }
        // Writes "name;top;left;parent;O|N;last", with a closing ";" only when captioned. A
        // captioned label gives "L_7;4;2;Page1;N;Blessures;", and an editor with an empty last
        // gives "E_7;4;256;Page1;O;".
        text += QStringLiteral("%1;%2;%3;%4;%5;%6%7\r\n")
                    .arg(l.name)
                    .arg(l.top)
                    .arg(l.left)
                    .arg(l.parent, l.visible ? QStringLiteral("O") : QStringLiteral("N"), l.last,
                         l.captioned ? QStringLiteral(";") : QString());
    }
    return codec()->fromUnicode(text);
}

QVector<Line> decode(const QByteArray& bytes)
{
    QVector<Line> lines;
    const QString text = codec()->toUnicode(bytes);
    for (QString raw : text.split(QLatin1Char('\n'))) {
        if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
        if (raw.trimmed().isEmpty()) continue;
        Line line;
        QString rest = raw, top, left, visible;
        // A line with fewer than five ";"-terminated fields is skipped, and so is one whose top or
        // left is not an integer.
        if (!nextField(rest, &line.name) || !nextField(rest, &top) || !nextField(rest, &left) ||
            !nextField(rest, &line.parent))
            continue;
        if (!nextField(rest, &visible)) continue;
        if (!wholeNumber(top, &line.top) || !wholeNumber(left, &line.left)) continue;
        // Anything but exactly "O", including "o", means hidden.
        line.visible = visible == QLatin1String("O");
        QString caption;
        // A sixth ";" marks the line captioned, with the caption before it. Without one, last
        // keeps whatever remains, which mirrors both forms that encode writes.
        line.captioned = nextField(rest, &caption);
        line.last = line.captioned ? caption : rest;
        lines << line;
    }
    return lines;
}

QString ownerSheetFile() { return QStringLiteral("Inf_prod_pos.txt"); }
QString standSheetFile() { return QStringLiteral("Inf_peup_pos.txt"); }
QString prescriptionSheetFile(const QString& key) { return QStringLiteral("Inf_pres_pos%1.txt").arg(key); }
QString reportSheetFile(const QString& key) { return QStringLiteral("Inf_rap_pos%1.txt").arg(key); }

QString keyError(const QString& key)
{
    // An empty result means the key is accepted.
    if (key.trimmed().isEmpty()) return QStringLiteral("Vous devez inscrire un nom de modele !!!");
    if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')) || key.contains(QLatin1String("..")) ||
        key.contains(QLatin1Char(';')) || key.contains(QChar(0)) || key.contains(QLatin1Char(':')))
        return QStringLiteral("Le nom de modèle « %1 » ne peut contenir ni « / », ni « \\ », ni « : », ni « .. ».")
            .arg(key);
    return {};
}

bool safeFileName(const QString& fileName)
{
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QLatin1String("..")) && !fileName.contains(QChar(0));
}

// An empty result means no usable name or root, or no file found; read and stamp both treat it as
// a missing file.
QString findIn(const QString& dataRoot, const QString& fileName)
{
    if (!safeFileName(fileName) || dataRoot.isEmpty()) return {};
    return Paths::findExisting(Paths::join(dataRoot, fileName));
}

bool read(const QString& dataRoot, const QString& fileName, QByteArray* bytes, SharedFile::Stamp* stamp)
{
    // Cleared first, so any failure leaves a blank stamp.
    if (stamp) *stamp = {};
    const QString path = findIn(dataRoot, fileName);
    if (path.isEmpty()) return false;
    return SharedFile::read(path, bytes, stamp, nullptr);
}

SharedFile::Stamp stamp(const QString& dataRoot, const QString& fileName)
{
    const QString path = findIn(dataRoot, fileName);
    return path.isEmpty() ? SharedFile::Stamp() : SharedFile::stamp(path);
}

bool write(const QString& dataRoot, const QString& fileName, const QByteArray& bytes, SharedFile::Stamp* read,
           QString* error)
{
    if (!safeFileName(fileName)) {
        if (error) *error = QStringLiteral("Nom de modèle invalide : « %1 ».").arg(fileName);
        return false;
    }
    const QString existing = findIn(dataRoot, fileName);
    // An existing file is overwritten where findIn found it; a new one goes directly under the
    // data root.
    const QString path = existing.isEmpty() ? Paths::join(dataRoot, fileName) : existing;
    QString why;
    // A change made elsewhere and a failed save get different messages; only the failure message
    // says the old file is kept.
    switch (SharedFile::save(path, bytes, read, &why)) {
    case SharedFile::Outcome::Saved: return true;
    case SharedFile::Outcome::ChangedElsewhere:
        if (error) *error = QStringLiteral("La disposition de la fiche n'a pas été enregistrée. %1").arg(why);
        return false;
    case SharedFile::Outcome::Failed: break;
    }
    if (error) *error = QStringLiteral("Le modèle n'a pas pu être enregistré. %1 L'ancien fichier est conservé.").arg(why);
    return false;
}

} // namespace LayoutFile
