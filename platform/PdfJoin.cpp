#include "platform/PdfJoin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"

namespace PdfJoin {

bool join(const QStringList& parts, const QString& target, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (parts.isEmpty()) return fail(QStringLiteral("Aucun fichier à joindre."));
    const QFileInfo targetInfo(target);
    // Written beside the target, then renamed over it: never a half-written target.
    QTemporaryFile joined(targetInfo.absoluteDir().filePath(targetInfo.completeBaseName() + QStringLiteral("_XXXXXX.tmp")));
    if (!joined.open())
        return fail(QStringLiteral("Impossible d'écrire dans le dossier %1 : %2")
                        .arg(QDir::toNativeSeparators(targetInfo.absolutePath()), fileErrorText(joined)));
    joined.close();
    QString current;
    try {
        // The source documents must outlive the writer: their pages are copied when it writes.
        std::vector<std::unique_ptr<QPDF>> sources;
        QPDF output;
        output.emptyPDF();
        QPDFPageDocumentHelper outputPages(output);
        for (const QString& part : parts) {
            current = part;
            auto source = std::make_unique<QPDF>();
            source->processFile(QFile::encodeName(part).constData());
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
                outputPages.addPage(page, false);
            sources.push_back(std::move(source));
        }
        current.clear();
        QPDFWriter writer(output, QFile::encodeName(joined.fileName()).constData());
        // The parts' streams are copied as they are: decoding and compressing them again
        // would cost most of the join.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        return fail(current.isEmpty()
                        ? QStringLiteral("Le fichier PDF joint n'a pas pu être écrit : %1").arg(reason)
                        : QStringLiteral("Le fichier %1 n'a pas pu être lu : %2")
                              .arg(QDir::toNativeSeparators(current), reason));
    }
    // Replaces the target in one step, readable by the other workstations as a plain file is.
    QString why;
    if (!FilePermissions::replace(joined.fileName(), target, &why)) return fail(why);
    joined.setAutoRemove(false);
    return true;
}

} // namespace PdfJoin
