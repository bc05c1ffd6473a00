#include "reports/ReportTemplates.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/Paths.h"

// The resources live in the static library: their registration must be pulled in explicitly.
static void initTemplateResources() { Q_INIT_RESOURCE(templates); }

namespace ReportTemplates {
namespace {
const QString ResourceFolder = QStringLiteral(":/templates");
}

QStringList names()
{
    initTemplateResources();
    return QDir(ResourceFolder).entryList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name);
}

QByteArray defaultTemplate(const QString& name)
{
    initTemplateResources();
    QFile file(ResourceFolder + '/' + Paths::safeFileName(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int installDefaults(const QString& dataRoot, QString* error)
{
    const QString existingFolder = Paths::findExisting(Paths::join(dataRoot, QStringLiteral("RTM")));
    const QString folder = existingFolder.isEmpty() ? Paths::join(dataRoot, QStringLiteral("RTM")) : existingFolder;
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Le dossier des formulaires %1 ne peut pas être créé.").arg(folder);
        return -1;
    }
    int copied = 0;
    for (const QString& name : names()) {
        // The field-visit letters have always been read from the data root itself.
        const QString target = name.startsWith(QLatin1String("L_visit"), Qt::CaseInsensitive) ? dataRoot : folder;
        if (Paths::exists(Paths::join(target, name))) continue;
        QSaveFile file(Paths::join(target, name));
        if (!file.open(QIODevice::WriteOnly) || file.write(defaultTemplate(name)) < 0 || !file.commit()) {
            if (error) *error = QStringLiteral("Le formulaire %1 ne peut pas être écrit.").arg(file.fileName());
            return -1;
        }
        ++copied;
    }
    return copied;
}

} // namespace ReportTemplates
