#pragma once
// Two workstations closing one map project: what each changed since it read the file is kept.
// The project is compared by what it says, not by its bytes (each save writes a new date and its
// attributes in another order): each theme (layer) with its style, its box in the theme bar
// (shown or hidden), each group's box there, the order of the themes, the view, and every other
// section of the file
// (coordinate system, saved map themes, properties). Against the version this workstation read
// (base), the file as another workstation saved it since (theirs) and this workstation's project
// (ours) are merged: what only one side changed is taken from it; what both changed the same way
// is kept once; what both changed differently is a conflict, named in French, and settled by one
// choice for all of them. The view is this workstation's when it moved: it is never a conflict.
// No map library needed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDomElement;

class ProjectMerge {
public:
    // An empty base stands for a file this workstation found absent.
    ProjectMerge(const QByteArray& base, const QByteArray& theirs, const QByteArray& ours);
    ~ProjectMerge();

    // False when theirs or ours is not a project file that can be read.
    bool readable() const;
    // Ours says nothing that base does not (only the view may differ): nothing of this
    // workstation's to save.
    bool oursUnchanged() const;
    // What both changed differently, one French line each ("le thème peup.shp : son style").
    QStringList conflicts() const;
    // The merged project; keepOurs settles every conflict for this workstation's version, else for
    // the other workstation's.
    QByteArray merged(bool keepOurs) const;

private:
    // The merged themes' boxes (box(id) gives one) put into the theme bar under top.
    void placeBoxes(QDomElement& top, const QStringList& order, const std::function<QDomElement(const QString&)>& box,
                    bool orderOurs) const;
    struct Impl;
    std::unique_ptr<Impl> d;
};
