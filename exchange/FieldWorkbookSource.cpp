/*
 * Finds the workbook file for an import and always puts it at the one per-user path. The question
 * comes from the ask hook or from the standard question. On Yes, the download hook must fill that
 * path. On No, the old file is removed first, the chooser or a file dialog picks a workbook, and
 * it is copied in and made writable by its owner. The path is returned only when a file is
 * actually there.
 */
#include "exchange/FieldWorkbookSource.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/Questions.h"
#include "platform/Paths.h"

namespace FieldWorkbookSource {

QString workbookPath() { return QDir(Paths::userFolder()).filePath(FileName); }

QString obtain(const Hooks& hooks)
{
    const bool download = hooks.ask ? hooks.ask() : Questions::yes(Questions::Id::DownloadFieldWorkbook);
    const QString target = workbookPath();
    if (download) {
        // A missing download hook counts as a dialog that was not confirmed: nothing is imported
        // and no message is shown.
        if (!hooks.download || !hooks.download()) return QString();
    } else {
        // QFile::copy does not overwrite an existing file, so the old workbook must be gone before
        // the copy.
        if (QFile::exists(target) && !QFile::remove(target)) {
            Messages::show(QStringLiteral("Le classeur %1 ne peut pas être remplacé.").arg(target));
            return QString();
        }
        const QString filter = QStringLiteral("Fichier XLS (*.xlsx)");
        const QString chosen = hooks.choose ? hooks.choose(QDir::homePath(), filter)
                                            : QFileDialog::getOpenFileName(nullptr, QString(), QDir::homePath(), filter);
        if (chosen.isEmpty()) return QString();
        // Creates the per-user folder when it is missing, so the copy has somewhere to go.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(chosen, target)) {
            Messages::show(QStringLiteral("Le classeur %1 ne peut pas être copié dans %2.").arg(chosen, target));
            return QString();
        }
        // A copy keeps the source's permissions; the next import must be able to replace it.
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    }
    // A download that reports OK without leaving a file gives an empty text here, with no message.
    return QFileInfo(target).isFile() ? target : QString();
}

} // namespace FieldWorkbookSource
