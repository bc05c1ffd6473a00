#include "platform/Translations.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSignalBlocker>
#include <QTranslator>
#include <clocale>

namespace Translations {

namespace {

class FrenchCalendars : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* calendar = qobject_cast<QCalendarWidget*>(watched))
                if (!calendar->testAttribute(Qt::WA_SetLocale)) {
                    // The week starts on another day in French: the date chosen before is chosen
                    // again so that its cell, not the one now in its place, is highlighted.
                    const QDate chosen = calendar->selectedDate();
                    calendar->setLocale(QLocale(QLocale::French, QLocale::Canada));
                    if (chosen.isValid()) {
                        const QSignalBlocker quiet(calendar);
                        calendar->setSelectedDate(chosen.addDays(chosen.day() == 1 ? 1 : -1));
                        calendar->setSelectedDate(chosen);
                    }
                }
        return false;
    }
};

} // namespace

void installFrenchCalendars()
{
    static FrenchCalendars* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new FrenchCalendars(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void useFrenchDates()
{
    // The desktop's locale for the C library; the application's own call below then fails on a
    // machine without a French locale and leaves it as it is.
    setlocale(LC_ALL, "");
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // LC_ALL would hide LC_TIME: it stands for the other categories through LANG instead.
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "fr_CA.UTF-8");
}

QTranslator* installQtFrench(QString* error)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_fr"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        if (error)
            *error = QStringLiteral("Les traductions françaises de Qt (qtbase_fr.qm) sont introuvables dans %1 : "
                                    "les boîtes de dialogue standard restent en anglais.").arg(folder);
        delete translator;
        return nullptr;
    }
    return translator;
}

int installReportFrench(QString* error)
{
    const QString folder = QStringLiteral("/usr/share/locale/fr/LC_MESSAGES");
    QStringList missing;
    int installed = 0;
    for (const char* name : {"kreport_qt", "kpropertywidgets_qt", "kpropertycore_qt"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLatin1String(name), folder) && QCoreApplication::installTranslator(translator)) {
            ++installed;
            continue;
        }
        delete translator;
        missing << QLatin1String(name) + QStringLiteral(".qm");
    }
    if (error && !missing.isEmpty())
        *error = QStringLiteral("Les traductions françaises du concepteur de formulaires (%1) sont introuvables dans "
                                "%2 : ses menus restent en partie en anglais.").arg(missing.join(QStringLiteral(", ")), folder);
    return installed;
}

} // namespace Translations
