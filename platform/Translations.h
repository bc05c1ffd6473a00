#pragma once
// Qt's own texts (file, colour and font dialogs, the standard buttons "Oui", "Non", "Annuler")
// in French, from the Qt translations installed with the system (qttranslations5-l10n).
#include <QString>

class QTranslator;

namespace Translations {

// Loads qtbase_fr.qm from Qt's translations folder and installs it in the application. Answers the
// translator (owned by the application), or nullptr with the reason in error when the file is
// missing: the program then goes on with Qt's English texts.
QTranslator* installQtFrench(QString* error = nullptr);

// Loads the report library's and its property editor's French catalogues (kreport_qt.qm,
// kpropertywidgets_qt.qm, kpropertycore_qt.qm of the system's French messages folder) for the
// template designer. Answers how many were installed; the missing ones are named in error.
int installReportFrench(QString* error = nullptr);

// Every calendar of the program (a date picker's drop-down, a calendar on a window) names its
// months and days in French. The program's numbers keep their own formats: only the calendars take
// the French locale, as each is polished.
void installFrenchCalendars();

// Dates that Qt writes through the system's locale (the file dialogs' "modified" column) in French
// whatever the desktop's language. Call before the application object exists: the C library's
// locale is taken from the desktop first and kept, Qt's own date texts then read the French one.
void useFrenchDates();

} // namespace Translations
