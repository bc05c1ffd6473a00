#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations {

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

} // namespace Translations
