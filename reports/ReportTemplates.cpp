#include "reports/ReportTemplates.h"

#include <QDir>
#include <QFile>

#include "platform/Paths.h"
#include "platform/SharedFile.h"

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
        // Written only while absent: another workstation setting the same data root up may have
        // put its own there meanwhile.
        SharedFile::Stamp absent;
        QString why;
        switch (SharedFile::save(Paths::join(target, name), defaultTemplate(name), &absent, &why)) {
        case SharedFile::Outcome::Saved: ++copied; break;
        case SharedFile::Outcome::ChangedElsewhere: break;
        case SharedFile::Outcome::Failed:
            if (error) *error = why;
            return -1;
        }
    }
    return copied;
}

} // namespace ReportTemplates
