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

} // namespace ReportTemplates
