#pragma once
// The default templates shipped with the program (embedded resources) and their installation
// under a data root's RTM folder.
#include <QString>
#include <QStringList>

namespace ReportTemplates {

// File names of the shipped templates ("Pres_1a.rtm", "paf_11f.rtm", …).
QStringList names();
// The shipped template's text; empty when there is none of that name.
QByteArray defaultTemplate(const QString& name);

// Copies every shipped template that <dataRoot>/RTM lacks (names compared without regard to
// case), creating the folder when needed; the field-visit letters L_visit<k> go to the data root
// itself. An existing file, edited or not, is never replaced.
// Answers how many were copied, -1 with a French message in error when one could not be written.
int installDefaults(const QString& dataRoot, QString* error = nullptr);

// Whether bytes are, byte for byte, a version of the template name (any letter case) that this
// program or an earlier one shipped, the current one included.
bool isShippedVersion(const QString& name, const QByteArray& bytes);

// What bringing a data root's templates up to the shipped ones did.
struct Upgrade {
    QStringList replaced;  // files that were an earlier shipped version, now the current one
    QStringList kept;      // files changed by the agency, named here for the first time
    QString error;         // French: a file that could not be read or written (others went on)
    // The French message naming the kept files and how to take the shipped ones; empty when none.
    QString message() const;
};

// Replaces each template of the data root that is still exactly an earlier shipped version by the
// current one (only while no other workstation changed it meanwhile). A template the agency changed
// is kept and listed once: <RTM>/formulaires_modifies.txt notes which shipped version it was
// named against, so it is named again only when a later version ships another one.
Upgrade upgrade(const QString& dataRoot);
// <data root>/RTM/formulaires_modifies.txt (the existing folder whatever its letter case).
QString keptListFile(const QString& dataRoot);

} // namespace ReportTemplates
