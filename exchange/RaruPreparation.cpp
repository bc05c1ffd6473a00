/*
 * Reads a property's single XML document line by line, without an XML parser, and turns it into
 * seven text files and a set of JPEG pictures in the property's RARU folder. read() collects the
 * four section bodies, the scale, projection and credit values, and the picture URLs. prepare()
 * finds the folder and checks that it holds exactly one XML file. It then writes every text file
 * into a staging folder and has the caller's fetcher save each picture there. Only then are the
 * staged files moved over the old ones; any failure returns a French message in the Outcome.
 */
#include "exchange/RaruPreparation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/FilePermissions.h"
#include "platform/Paths.h"
#include "platform/TextBlanks.h"
#include "reports/ReportPictures.h"

namespace RaruPreparation {

namespace {

// "<tag>value</tag>" starting at the line's first character.
bool valueOf(const QString& line, const QString& tag, QString* value)
{
    // Only the right side is trimmed, so the opening tag must start at the first character:
    // "<echelle1>1:20000</echelle1>  " gives "1:20000", while an indented line gives nothing.
    const QString open = '<' + tag + '>';
    const QString close = "</" + tag + '>';
    const QString l = trimBlanksRight(line);
    // The size test keeps the length passed to mid() non-negative for a line too short to hold
    // both tags.
    if (!l.startsWith(open) || !l.endsWith(close) || l.size() < open.size() + close.size()) return false;
    *value = l.mid(open.size(), l.size() - open.size() - close.size());
    return true;
}

// Tag names of the four sections, in the same order as the sectionLines and open arrays in read().
const QStringList sections = {"environnement", "recommandation", "votre_lot", "reglementation"};

} // namespace

Content read(const QStringList& lines)
{
    Content c;
    // Index i of this array, of open and of sections names the same section, so the three must
    // keep one order.
    QStringList* sectionLines[] = {&c.environnement, &c.recommandation, &c.votreLot, &c.reglementation};
    bool open[4] = {false, false, false, false};
    // The element number is read from the tag, whatever its length ("<carte10>").
    static const QRegularExpression picture(QStringLiteral("^<(carte|legende)([0-9]+)>"));
    QString previous;
    for (const QString& line : lines) {
        const QString before = trimBlanks(previous);
        const QString now = trimBlanks(line);
        // A section opens on the line after its opening tag and closes on its closing-tag line, so
        // neither tag line is kept: "<environnement>", "a", "b", "</environnement>" stores "a" and
        // "b", untrimmed.
        for (int i = 0; i < 4; ++i) {
            if (before == '<' + sections[i] + '>') open[i] = true;
            if (now == "</" + sections[i] + '>') open[i] = false;
        }
        // Sections are tracked independently: a line inside two open sections goes to both.
        for (int i = 0; i < 4; ++i)
            if (open[i]) sectionLines[i]->append(line);
        QString value;
        // Only the tags with suffix 1 are read; each matching line adds one value, so a repeated
        // tag gives several lines in the output file.
        if (valueOf(line, "echelle1", &value)) c.echelle << value;
        else if (valueOf(line, "projection1", &value)) c.projection << value;
        else if (valueOf(line, "credit1", &value)) c.credits << value;
        const QRegularExpressionMatch m = picture.match(line);
        // A tag whose closing tag has another name is ignored; "<legende3> x </legende3>" gives
        // picture legende3 with the value "x".
        if (m.hasMatch() && valueOf(line, m.captured(1) + m.captured(2), &value))
            c.pictures.append({m.captured(1) + m.captured(2), value.trimmed()});
        previous = line;
    }
    return c;
}

const QStringList& textFileNames()
{
    // Entry i is written from texts[i] in prepare(), so both lists must change together.
    static const QStringList names = {"Environnement.txt", "Votre_lot.txt", "Reglementation.txt",
                                      "Recommandation.txt", "Echelle.txt", "Projection.txt", "Credits.txt"};
    return names;
}

QString expectedFolder(const QString& imagesRoot, const QString& propertyKey)
{
    QString key = propertyKey;
    // Every character outside ASCII letters and digits is dropped: key "12-34 B" gives the folder
    // JPG_PAF/1234B_Raru under the root.
    key.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return Paths::join({Paths::native(imagesRoot), "JPG_PAF", key + "_Raru"});
}

QString folderOf(const QString& imagesRoot, const QString& propertyKey)
{
    const QString found = Paths::findExisting(expectedFolder(imagesRoot, propertyKey));
    // A path that exists but is not a directory counts as absent.
    return QFileInfo(found).isDir() ? found : QString();
}

namespace {
bool writeText(const QString& file, const QStringList& lines)
{
    // QSaveFile replaces the target only on commit(); returning before it leaves no half-written
    // file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray data;
    // Every line, the last included, ends with one '\n'; an empty list gives an empty file.
    for (const QString& line : lines) data += line.toUtf8() + '\n';
    return out.write(data) == data.size() && out.commit();
}
} // namespace

Outcome prepare(const QString& imagesRoot, const QString& propertyKey, const PictureFetcher& fetch)
{
    if (propertyKey.trimmed().isEmpty())
        return {false, QStringLiteral("Vous devez sélectionner une propriété dans l'arborescence")};
    const QString folder = folderOf(imagesRoot, propertyKey);
    if (folder.isEmpty())
        return {false, QStringLiteral("Le dossier RARU de la propriété est introuvable : %1")
                           .arg(QDir::toNativeSeparators(expectedFolder(imagesRoot, propertyKey)))};
    const QStringList xml = QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name);
    // No XML file or several stop the run before anything is written, and the message shows the
    // count.
    if (xml.size() != 1)
        return {false, QStringLiteral("Le dossier %1 doit contenir un seul fichier XML : il en contient %2.")
                           .arg(QDir::toNativeSeparators(folder)).arg(xml.size())};
    const QString source = QDir(folder).filePath(xml.first());
    if (!QFileInfo(source).isReadable())
        return {false, QStringLiteral("Impossible de lire le fichier %1").arg(QDir::toNativeSeparators(source))};
    QString text = ReportPictures::readText(source);
    // Windows line ends become '\n' before splitting, so no line keeps a trailing carriage return.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split('\n');
    // A text ending in a newline splits into a last empty string, dropped here so that it is not
    // read as a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const Content content = read(lines);

    // The new set is built beside the old one, which stays in place until everything is ready.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".preparation-XXXXXX")));
    // The staging folder lies inside the RARU folder, and QTemporaryDir removes it with whatever
    // is left in it when prepare() returns.
    if (!staging.isValid())
        return {false, QStringLiteral("Impossible d'écrire dans le dossier %1").arg(QDir::toNativeSeparators(folder))};
    const QDir stage(staging.path());
    const QList<const QStringList*> texts = {&content.environnement, &content.votreLot, &content.reglementation,
                                             &content.recommandation, &content.echelle, &content.projection,
                                             &content.credits};
    // made lists every staged file name once, text files first; only these are moved, and other
    // files in the folder stay untouched.
    QStringList made;
    for (int i = 0; i < texts.size(); ++i) {
        if (!writeText(stage.filePath(textFileNames()[i]), *texts[i]))
            return {false, QStringLiteral("Impossible d'écrire le fichier %1").arg(textFileNames()[i])};
        made << textFileNames()[i];
    }
    for (const Picture& p : content.pictures) {
        QString error;
        const QString name = p.name + ".jpg";
        // A missing fetcher fails on the first picture; a document without pictures never calls
        // it.
        if (!fetch || !fetch(p.url, stage.filePath(name), &error))
            return {false, QStringLiteral("L'image %1 n'a pas pu être obtenue de l'adresse %2 (%3).\n"
                                          "Les fichiers RARU précédents sont conservés.").arg(name, p.url, error)};
        // Two picture tags with the same name stage one file, the later download overwriting the
        // earlier.
        if (!made.contains(name)) made << name;
    }
    const QDir target(folder);
    for (const QString& name : made) {
        // The existing file of any letter case is the one replaced.
        const QString existing = Paths::findExisting(target.filePath(name));
        if (!FilePermissions::matchTarget(stage.filePath(name), existing.isEmpty() ? target.filePath(name) : existing))
            return {false, QStringLiteral("Impossible d'écrire le fichier %1").arg(target.filePath(name))};
        // The old file goes first, because QFile::rename does not overwrite; the new one takes the
        // staged name's letter case.
        if (!existing.isEmpty()) QFile::remove(existing);
        if (!QFile::rename(stage.filePath(name), target.filePath(name)))
            return {false, QStringLiteral("Impossible d'écrire le fichier %1").arg(target.filePath(name))};
    }
    return {true, QStringLiteral("Les fichiers RARU sont prêts dans %1.").arg(QDir::toNativeSeparators(folder))};
}

} // namespace RaruPreparation
