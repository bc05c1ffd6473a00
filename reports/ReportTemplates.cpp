/*
 * Embeds the shipped report templates as Qt resources, copies the ones a data root lacks, and
 * upgrades copies that are still byte for byte an earlier shipped version. Templates go to the RTM
 * folder, except names starting with L_visit, which go to the data root itself. The standards file
 * is read from the billing resources instead of the templates folder. Versions are compared by hex
 * SHA-256 against the sums listed in the shipped_templates.sha256 resource, and a kept-list file
 * records, per lower-case name, the current sum each locally edited template was last reported
 * against. Every write goes through SharedFile::save with a stamp, so a file another workstation
 * changed since it was read is left alone.
 */
#include "reports/ReportTemplates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "platform/Paths.h"
#include "platform/SharedFile.h"

// The resources live in the static library: their registration must be pulled in explicitly.
static void initTemplateResources() { Q_INIT_RESOURCE(templates); }
// Called only from shippedSums, whose function-static initializer runs it once.
static void initShippedSums() { Q_INIT_RESOURCE(shipped_templates); }
static void initBillingResources() { Q_INIT_RESOURCE(billing); }

namespace ReportTemplates {
namespace {
// Holds the default templates that names() lists and defaultTemplate() reads.
const QString ResourceFolder = QStringLiteral(":/templates");
// Shipped with the quotes; written to RTM by the quote window, upgraded here like the others.
const QString StandardsName = QStringLiteral("normes_faconnage.rtm");

// Uses the path Paths::findExisting finds for <dataRoot>/RTM. An empty answer means none was
// found, and the plain joined path is returned so installDefaults can create it.
QString rtmFolder(const QString& dataRoot)
{
    const QString existing = Paths::findExisting(Paths::join(dataRoot, QStringLiteral("RTM")));
    return existing.isEmpty() ? Paths::join(dataRoot, QStringLiteral("RTM")) : existing;
}

// The field-visit letters have always been read from the data root itself.
QString folderOf(const QString& dataRoot, const QString& name)
{
    // The match ignores case, so "L_VISIT1.rtm" also goes to the data root.
    return name.startsWith(QLatin1String("L_visit"), Qt::CaseInsensitive) ? dataRoot : rtmFolder(dataRoot);
}

QByteArray sum(const QByteArray& bytes)
{
    // Hex text, so it compares directly with the sums read as text from the resource and from the
    // kept list.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Lower-case template name → the SHA-256 of each version ever shipped (resources/
// shipped_templates.sha256, written by scripts/shipped_template_sums.sh from the history).
const QHash<QString, QSet<QByteArray>>& shippedSums()
{
    // Built on the first call only. A resource that cannot be opened yields an empty table, and
    // isShippedVersion then answers false for every file.
    static const QHash<QString, QSet<QByteArray>> sums = [] {
        initShippedSums();
        QHash<QString, QSet<QByteArray>> all;
        QFile file(QStringLiteral(":/shipped_templates.sha256"));
        if (!file.open(QIODevice::ReadOnly)) return all;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int space = line.indexOf(' ');
            // Each line is "<sum> <name>", split at the first space. Lines with no space, or
            // starting with one, are skipped. The name is trimmed, which drops a trailing CR, and
            // lower-cased. Each name gathers all of its sums in a set, so "ab12 Pres_1a.rtm" and
            // "cd34 PRES_1A.rtm" give pres_1a.rtm → {ab12, cd34}.
            if (space > 0) all[QString::fromUtf8(line.mid(space + 1)).trimmed().toLower()].insert(line.left(space));
        }
        return all;
    }();
    return sums;
}

QByteArray currentTemplate(const QString& name)
{
    // Only the standards file comes from the billing resources; every other name comes from
    // defaultTemplate. An unreadable resource gives an empty array, which upgrade treats as
    // nothing to compare against.
    if (name.compare(StandardsName, Qt::CaseInsensitive) != 0) return defaultTemplate(name);
    initBillingResources();
    QFile file(QStringLiteral(":/billing/") + StandardsName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// name (lower case) → the sum of the shipped version it was last named against.
QHash<QString, QByteArray> parseKept(const QByteArray& text)
{
    QHash<QString, QByteArray> kept;
    for (const QByteArray& line : text.split('\n')) {
        const int space = line.indexOf(' ');
        // Same line format as the sums file. When a name appears twice, the later line replaces
        // the earlier one.
        if (space > 0) kept.insert(QString::fromUtf8(line.mid(space + 1)).trimmed().toLower(), line.left(space));
    }
    return kept;
}

QByteArray writeKept(const QHash<QString, QByteArray>& kept)
{
    QStringList names = kept.keys();
    // Sorted names keep the file's order stable between writes. The CRLF line endings are trimmed
    // away again by parseKept when the file is reread.
    names.sort();
    QByteArray text;
    for (const QString& name : names) text += kept.value(name) + ' ' + name.toUtf8() + "\r\n";
    return text;
}
} // namespace

QStringList names()
{
    initTemplateResources();
    // Only *.rtm files, sorted by name.
    return QDir(ResourceFolder).entryList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name);
}

QByteArray defaultTemplate(const QString& name)
{
    initTemplateResources();
    // The name goes through Paths::safeFileName before it is joined to the resource folder. A name
    // with no resource gives an empty array.
    QFile file(ResourceFolder + '/' + Paths::safeFileName(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int installDefaults(const QString& dataRoot, QString* error)
{
    const QString folder = rtmFolder(dataRoot);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Le dossier des formulaires %1 ne peut pas être créé.").arg(folder);
        return -1;
    }
    int copied = 0;
    for (const QString& name : names()) {
        const QString target = folderOf(dataRoot, name);
        // An existing file is skipped whatever its content.
        if (Paths::exists(Paths::join(target, name))) continue;
        // Written only while absent: another workstation setting the same data root up may have
        // put its own there meanwhile.
        SharedFile::Stamp absent;
        QString why;
        switch (SharedFile::save(Paths::join(target, name), defaultTemplate(name), &absent, &why)) {
        // ChangedElsewhere means another workstation wrote the file first. It is neither counted
        // nor an error. Failed stops the loop, and the templates not yet copied stay absent.
        case SharedFile::Outcome::Saved: ++copied; break;
        case SharedFile::Outcome::ChangedElsewhere: break;
        case SharedFile::Outcome::Failed:
            if (error) *error = why;
            return -1;
        }
    }
    return copied;
}

bool isShippedVersion(const QString& name, const QByteArray& bytes)
{
    // The name is lower-cased to match the table's keys. An unknown name gives an empty set, so
    // the answer is false.
    return shippedSums().value(name.toLower()).contains(sum(bytes));
}

QString keptListFile(const QString& dataRoot)
{
    return Paths::resolve(Paths::join(rtmFolder(dataRoot), QStringLiteral("formulaires_modifies.txt")));
}

Upgrade upgrade(const QString& dataRoot)
{
    Upgrade done;
    const QString listFile = keptListFile(dataRoot);
    QByteArray listText;
    SharedFile::Stamp listRead;
    QString why;
    // The read's result is not checked. When no text comes back, every edited template counts as
    // not yet named.
    SharedFile::read(listFile, &listText, &listRead, &why);
    QHash<QString, QByteArray> named = parseKept(listText);
    bool namedChanged = false;
    QStringList all = names();
    // The standards file is not among the template resources, so it is added here to be upgraded
    // like them.
    all << StandardsName;
    for (const QString& name : all) {
        const QString path = Paths::findExisting(Paths::join(folderOf(dataRoot, name), name));
        if (path.isEmpty()) continue;  // installDefaults (or the quote window) writes missing ones
        QByteArray bytes;
        SharedFile::Stamp read;
        // The loop goes on with the other files. A later error overwrites an earlier one, so only
        // the last is reported.
        if (!SharedFile::read(path, &bytes, &read, &why)) {
            done.error = why;
            continue;
        }
        const QByteArray current = currentTemplate(name);
        const QByteArray currentSum = sum(current);
        // Skipped when there is no current version to compare with, or when the file already is
        // the current one.
        if (current.isEmpty() || sum(bytes) == currentSum) continue;
        if (isShippedVersion(name, bytes)) {
            // Replaced only while still as read: an administrator saving it meanwhile wins.
            switch (SharedFile::save(path, current, &read, &why)) {
            case SharedFile::Outcome::Saved: done.replaced << path; break;
            case SharedFile::Outcome::ChangedElsewhere: break;
            case SharedFile::Outcome::Failed: done.error = why; break;
            }
            continue;
        }
        // Not listed again when it was already named against this current sum. For example, if the
        // list holds S1 and a new version ships S2, the template is named once more and the list
        // then records S2.
        if (named.value(name.toLower()) == currentSum) continue;
        named.insert(name.toLower(), currentSum);
        namedChanged = true;
        done.kept << path;
    }
    // Another workstation noting the same files at the same start: either note serves.
    if (namedChanged && SharedFile::save(listFile, writeKept(named), &listRead, &why) == SharedFile::Outcome::Failed
        && done.error.isEmpty())
        done.error = why;
    return done;
}

QString Upgrade::message() const
{
    if (kept.isEmpty()) return {};
    QStringList lines;
    for (const QString& path : kept) lines << QStringLiteral("  ") + QDir::toNativeSeparators(path);
    // completeBaseName drops only the last suffix: a kept ".../Pres_1a.rtm" gives
    // "Pres_1a_agence.rtm".
    const QString example = QFileInfo(kept.first()).completeBaseName() + QStringLiteral("_agence.rtm");
    return QStringLiteral("Ces formulaires ont été modifiés par l'agence : ils sont gardés tels quels et ne "
                          "reçoivent pas les corrections des formulaires livrés avec cette version.\n%1\n"
                          "Pour prendre le formulaire livré, renommez le vôtre (par exemple « %2 ») : le "
                          "programme remet le formulaire livré à la place d'un formulaire absent. Ce message "
                          "n'est donné qu'une fois.")
        .arg(lines.join('\n'), example);
}

} // namespace ReportTemplates
