#pragma once
// The files of the map's own layers: those on the map and those the map project files name, on
// the map or not. A command that writes a shapefile under a name the user chose asks here first:
// an export or a copy written over a layer's files would replace its shapes and records (a stand
// layer turned into lot outlines without its keys) with no copy kept. Files are compared as the
// program finds them, whatever the letter case of their names, and a shapefile by all its files
// (.shp, .shx, .dbf and the others). No map library needed.
#include <QList>
#include <QString>
#include <QStringList>

class OwnLayerFiles {
public:
    struct Layer {
        QString theme;    // its name in the theme bar
        QString file;     // the file it is read from
        QString project;  // the project file that names it; empty for a layer on the map
    };

    // A layer on the map.
    void add(const QString& theme, const QString& file);
    // The layers a map project file names, their relative paths taken from the file's folder. A
    // missing or unreadable project names none.
    void addProject(const QString& projectFile);
    const QList<Layer>& layers() const { return layers_; }

    // Why the shapefile target may not be written: the French refusal naming the theme whose
    // files it would replace; empty when it may.
    QString refusal(const QString& target) const;

    // The layers a project file names, in its order.
    static QList<Layer> namedBy(const QString& projectFile);

private:
    QList<Layer> layers_;
};
