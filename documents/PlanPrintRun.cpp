/*
 * Runs the management-plan print from plain choices. pageCalls turns the choice into report calls,
 * and run writes the plan's rows under the job key through PlanRowWriter, sends each call to the
 * ReportCaller and deletes the rows on every way out of the row block. With a PDF target, the
 * pages go either into one shared ReportOutput, when the caller appends pages, or into part files
 * in a temporary folder that PdfJoin merges after the rows are gone.
 */
#include "documents/PlanPrintRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "documents/PlanRowWriter.h"
#include "documents/PlanRows.h"
#include "documents/PrintRows.h"
#include "platform/Dataset.h"
#include "platform/ErrorText.h"
#include "platform/Messages.h"
#include "platform/PdfJoin.h"
#include "reports/ReportRenderer.h"

QVector<PlanPrintRun::PageCall> PlanPrintRun::pageCalls(const Choice& choice)
{
    // The registration page overrides model and page: a single "S" call with code 1999.
    if (choice.registration) return {{QStringLiteral("S"), RegistrationPage}};
    // A page code is 1001 + 100 × model + page: model 2, page 4 gives 1205.
    const int base = 1001 + 100 * choice.model;
    // For all pages, each checked page gets an "I" call in page order; with nothing checked there
    // is no call.
    if (choice.page == AllPages) {
        QVector<PageCall> calls;
        for (int i = 0; i < PageCount; ++i)
            if (i < choice.checked.size() && choice.checked.at(i)) calls.append({QStringLiteral("I"), base + i});
        return calls;
    }
    // Any other page value, -1 included, gives no call.
    if (choice.page >= 0 && choice.page < PageCount) return {{QStringLiteral("S"), base + choice.page}};
    return {};
}

QString PlanPrintRun::PdfPartFileName(int n, const QString& target)
{
    if (target.isEmpty()) return {};
    const QFileInfo info(target);
    // "C:/out/plan.pdf" with n 3 gives "C:/out/plan_3.pdf"; completeBaseName keeps inner dots, so
    // "plan.v2.pdf" gives "plan.v2_3.pdf".
    return QDir(info.path()).filePath(QStringLiteral("%1_%2.pdf").arg(info.completeBaseName()).arg(n));
}

QString PlanPrintRun::ReturnGuid() { return PrintRows::newKey(); }

PlanPrintRun::PlanPrintRun(const QSqlDatabase& db, const QString& sessionKey, ReportCaller& caller, QObject* sender)
    : db_(db), session_(sessionKey), caller_(caller), sender_(sender)
{
}

void PlanPrintRun::run(const Choice& choice, const QString& jobKey)
{
    // No row is written and no page is asked for without a job key.
    if (jobKey.isEmpty()) {
        Messages::show(QStringLiteral("Impossible de créer la clé d'impression : rien n'a été imprimé."));
        return;
    }
    // Pages sent to the printer need one: said once for the whole plan, before any row is written.
    const QVector<PageCall> calls = pageCalls(choice);
    // Only "I" calls without a PDF target go to the printer; single "S" pages are not checked
    // against the default printer here.
    const bool printed = choice.pdfTarget.isEmpty()
                         && std::any_of(calls.cbegin(), calls.cend(), [](const PageCall& c) { return c.mode == "I"; });
    if (printed && !caller_.hasDefaultPrinter()) {
        Messages::show(QStringLiteral("Aucune imprimante par défaut n'est installée : le plan de gestion n'a pas été "
                                      "imprimé."));
        return;
    }
    // A report window that adds pages to one output gets every page of the plan in it, each font
    // written once. Otherwise the pages go to part files in a folder of this run only (a file of
    // the user's beside the target is never joined nor deleted), joined at the end.
    std::unique_ptr<ReportOutput> together;
    if (!choice.pdfTarget.isEmpty() && caller_.appendsPages())
        together = std::make_unique<ReportOutput>(choice.pdfTarget, QStringLiteral("Plan de gestion"));
    std::unique_ptr<QTemporaryDir> parts;
    if (!choice.pdfTarget.isEmpty() && !together) {
        // The Xs become a unique name; the folder and its part files are removed when parts is
        // destroyed at the end of run.
        parts = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kaldo_plan_XXXXXX")));
        if (!parts->isValid()) {
            Messages::show(QStringLiteral("Impossible de créer un dossier temporaire pour les pages du PDF : %1")
                               .arg(systemErrorText(parts->errorString())));
            return;
        }
    }
    // written holds, in call order, the part files that exist after their call; this is the join
    // order.
    QStringList written;
    int added = 0;
    {
    // The rows carry the owners' social insurance numbers: whatever happens, none stays behind.
    struct Cleanup {
        const QSqlDatabase& db;
        const QString& key;
        ~Cleanup()
        {
            try {
                PlanRowWriter::deleteJob(db, key);
            } catch (const DatasetError& e) {
                Messages::show(QStringLiteral("Les lignes d'impression n'ont pas pu être effacées : %1").arg(e.text));
            }
        }
    } cleanup{db_, jobKey};

    try {
        PlanRowWriter::write(db_, PlanRowBuilder(db_, jobKey).build(session_));
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Le plan de gestion n'a pas pu être préparé : %1").arg(e.text));
        return;
    }

    // Registration, or all pages with nothing checked, gives no warning here; only a choice with
    // no radio item warns, and then the loop runs no call.
    if (calls.isEmpty() && !choice.registration && choice.page != AllPages)
        Messages::show(QStringLiteral("Vous devez sélectionner un choix de formulaire"));
    int n = 1;
    // Part files take the target's file name but sit inside this run's temporary folder, so a file
    // of the user's beside the target is never touched.
    const QString partsTarget =
        parts ? QDir(parts->path()).filePath(QFileInfo(choice.pdfTarget).fileName()) : QString();
    for (const PageCall& page : calls) {
        ReportCaller::Call call;
        call.sender = sender_;
        call.mode = page.mode;
        call.page = page.code;
        call.key = jobKey;
        // With a shared output partsTarget is empty, so pdfFile is empty and the pages go to
        // call.output.
        call.toPdf = parts != nullptr || together != nullptr;
        call.pdfFile = PdfPartFileName(n, partsTarget);
        call.output = together.get();
        // A call that added pages to the shared output is counted; otherwise the part file it
        // wrote, if any, is kept for joining.
        if (caller_.callReport(call) == ReportRun::Outcome::PagesAdded) ++added;
        else if (call.toPdf && QFileInfo::exists(call.pdfFile)) written << call.pdfFile;
        if (together && !together->error().isEmpty()) break;  // the window said why
        ++n;
    }
    } // the rows are deleted here, before the pages are joined
    // The shared file is finished only if no call failed and at least one page was added.
    if (together) {
        if (!together->error().isEmpty()) return;
        if (added == 0) {
            Messages::show(QStringLiteral("Aucune page n'a été produite : le fichier PDF n'a pas été écrit."));
            return;
        }
        if (!together->finish()) {
            Messages::show(together->error()); // says which file and why
            return;
        }
        Messages::show(QStringLiteral("Opération terminée. Fichier sauvegardé sous ") +
                       QDir::toNativeSeparators(choice.pdfTarget));
        return;
    }
    // A print without a PDF target ends here: there is nothing to join.
    if (!parts) return;

    if (written.isEmpty()) {
        Messages::show(QStringLiteral("Aucune page n'a été produite : le fichier PDF n'a pas été écrit."));
        return;
    }
    QString error;
    // The parts are joined in call order into the target.
    if (!PdfJoin::join(written, choice.pdfTarget, &error)) {
        Messages::show(QStringLiteral("Le fichier PDF n'a pas été écrit : %1").arg(error));
        return;
    }
    Messages::show(QStringLiteral("Opération terminée. Fichier sauvegardé sous ") + QDir::toNativeSeparators(choice.pdfTarget));
}
