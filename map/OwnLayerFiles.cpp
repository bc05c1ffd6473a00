#include "map/OwnLayerFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "map/StagedShapefile.h"
#include "platform/Paths.h"

namespace {

// One file as the program would find it: an existing file (or its folder) under whatever letter
// case the path gives, links followed; the whole compared without regard to case.
QString key(const QString& path)
{
    const QString native = QDir::cleanPath(QFileInfo(Paths::native(path)).absoluteFilePath());
    const QString found = Paths::findExisting(native);
    if (!found.isEmpty()) return QFileInfo(found).canonicalFilePath().toCaseFolded();
    const QFileInfo info(native);
    const QString folder = Paths::findExisting(info.absolutePath());
    const QString base = folder.isEmpty() ? info.absolutePath() : QFileInfo(folder).canonicalFilePath();
    return (base + QLatin1Char('/') + info.fileName()).toCaseFolded();
}

// A shapefile by every file it is made of; another layer by its file.
QSet<QString> keys(const QString& file)
{
    const QStringList files = file.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive) ? StagedShapefile::parts(file)
                                                                                          : QStringList{file};
    QSet<QString> out;
    for (const QString& f : files) out.insert(key(f));
    return out;
}

} // namespace

void OwnLayerFiles::add(const QString& theme, const QString& file)
{
    if (!file.trimmed().isEmpty()) layers_ << Layer{theme, file, QString()};
}

void OwnLayerFiles::addProject(const QString& projectFile) { layers_ << namedBy(projectFile); }

QList<OwnLayerFiles::Layer> OwnLayerFiles::namedBy(const QString& projectFile)
{
    const QString path = Paths::findExisting(projectFile);
    QFile file(path);
    QDomDocument doc;
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) return {};
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<Layer> out;
    const QDomElement layers = doc.documentElement().firstChildElement(QStringLiteral("projectlayers"));
    for (QDomElement e = layers.firstChildElement(QStringLiteral("maplayer")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("maplayer"))) {
        // "file|layername=…" for the layers of a file that holds several.
        const QString source = Paths::native(e.firstChildElement(QStringLiteral("datasource")).text().section(QLatin1Char('|'), 0, 0)).trimmed();
        if (source.isEmpty() || source.contains(QStringLiteral("://"))) continue;
        out << Layer{e.firstChildElement(QStringLiteral("layername")).text(), QDir::cleanPath(folder.absoluteFilePath(source)),
                     QFileInfo(path).absoluteFilePath()};
    }
    return out;
}

QString OwnLayerFiles::refusal(const QString& target) const
{
    const QSet<QString> written = keys(target);
    // A layer on the map is named as the user sees it there, before the projects' own.
    const Layer* hit = nullptr;
    for (const Layer& layer : layers_) {
        if (!keys(layer.file).intersects(written)) continue;
        if (!hit || (!hit->project.isEmpty() && layer.project.isEmpty())) hit = &layer;
    }
    if (!hit) return {};
    const QString where = hit->project.isEmpty()
                              ? QStringLiteral("de la carte")
                              : QStringLiteral("du projet cartographique %1").arg(QDir::toNativeSeparators(hit->project));
    return QStringLiteral("Le fichier %1 est un fichier du thème %2 %3 : il n'est jamais remplacé. Choisissez un autre "
                          "nom ; rien n'a été écrit.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(target).absoluteFilePath())), hit->theme, where);
}
