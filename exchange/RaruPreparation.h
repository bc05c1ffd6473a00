#pragma once
// Turns a property's owner information document (the XML file of its RARU folder) into the seven
// text files and the JPEG pictures that reports over the property show. Everything is built in a
// staging folder first; the previous set is replaced only when the whole run succeeded.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace RaruPreparation {

struct Picture {
    QString name; // "carte1", "legende10": the element name, number read from the tag
    QString url;
};

// What one document holds, read line by line (no XML parser).
struct Content {
    QStringList environnement, votreLot, reglementation, recommandation;
    QStringList echelle, projection, credits;
    QList<Picture> pictures;
};
Content read(const QStringList& lines);

// The output files, in the RARU folder.
const QStringList& textFileNames();

// JPG_PAF/<Cle_propriete>_Raru under the picture root, found whatever its letter case; the
// property key keeps its letters and digits only. Empty when it does not exist.
QString folderOf(const QString& imagesRoot, const QString& propertyKey);
QString expectedFolder(const QString& imagesRoot, const QString& propertyKey);

// Saves the picture at url as the JPEG file; false with the reason.
using PictureFetcher = std::function<bool(const QString& url, const QString& file, QString* error)>;

struct Outcome {
    bool ok = false;
    QString message; // French, for the user
};
// The whole preparation for one property.
Outcome prepare(const QString& imagesRoot, const QString& propertyKey, const PictureFetcher& fetch);

} // namespace RaruPreparation
