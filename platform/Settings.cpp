#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <memory>

#include "platform/SettingsText.h"

namespace Settings {
namespace {
// An explicit file: Qt's per-user settings folder is not the place, for the map library moves it
// into its own profile folder as its application starts.
std::unique_ptr<QSettings> open()
{
    auto settings = std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");  // the file is typed in a text editor: accents as typed
    return settings;
}
} // namespace

QVariant value(const QString& key, const QVariant& defaultValue) { return open()->value(key, defaultValue); }
void setValue(const QString& key, const QVariant& v) { open()->setValue(key, v); }

QString fileName()
{
    const QString named = qEnvironmentVariable("KALDO_SETTINGS");
    if (!named.isEmpty()) return named;
    return QDir::homePath() + QStringLiteral("/.config/Kaldo/Kaldo.conf");
}

QString strayFileMessage()
{
    const QFileInfo settings(fileName());
    const QString stray = settings.absolutePath() + QStringLiteral("/Kaldo.ini");
    if (!QFileInfo::exists(stray) || settings.absoluteFilePath() == QFileInfo(stray).absoluteFilePath()) return {};
    if (settings.exists())
        return QStringLiteral("Le fichier %1 n'est pas lu : les réglages de ce poste sont lus dans %2 seulement (voir le "
                              "fichier README). Reportez-y ceux de %1 qui y manquent, puis supprimez-le.")
            .arg(QDir::toNativeSeparators(stray), QDir::toNativeSeparators(fileName()));
    return QStringLiteral("Le fichier %1 n'est pas lu : les réglages de ce poste se trouvent dans %2 (voir le fichier "
                          "README). Renommez-le pour que ses réglages s'appliquent.")
        .arg(QDir::toNativeSeparators(stray), QDir::toNativeSeparators(fileName()));
}

QString unusableReason()
{
    const QString file = fileName();
    const QFileInfo info(file);
    const QString shown = QDir::toNativeSeparators(file);
    if (!info.exists()) {
        if (info.isSymLink())
            return QStringLiteral("Le fichier de réglages %1 est un lien vers %2, qui est introuvable.")
                .arg(shown, QDir::toNativeSeparators(info.symLinkTarget()));
        if (!qEnvironmentVariable("KALDO_SETTINGS").isEmpty())
            return QStringLiteral("Le fichier de réglages %1, nommé par KALDO_SETTINGS, est introuvable.").arg(shown);
        return {};
    }
    return SettingsText::problem(file);
}

namespace {

const QStringList& knownKeys()
{
    static const QStringList keys{UpdateHost,         UpdateUser,        UpdatePassword,     UpdatePort,
                                  UpdateCaFile,       UpdateTimeoutMs,   UpdatePublicKey,    TransferHost,
                                  TransferPort,       TransferUser,      TransferPassword,   TransferCaFile,
                                  TransferTimeoutMs,  TransferPlainHosts, AdminFallbackCode, DbDriver,
                                  DbHost,             DbPort,            DbName,             DbQuoteName,
                                  DbOnShare,          DbUser,            DbPassword,         FieldFormsAddress,
                                  FieldFormsCaFile,   FieldFormsTimeoutMs, FieldFormsListToken};
    return keys;
}

int editDistance(const QString& a, const QString& b)
{
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known name a misspelt one most likely meant: another letter case, or two letters off.
QString likelyMeant(const QString& name, const QStringList& known)
{
    QString best;
    int bestDistance = 3;
    for (const QString& k : known) {
        const int d = k.compare(name, Qt::CaseInsensitive) == 0 ? 0 : editDistance(k.toLower(), name.toLower());
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

QString sectionOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }
QString nameOf(const QString& key) { return key.section(QLatin1Char('/'), 1); }

} // namespace

QString unknownEntries()
{
    if (!QFileInfo(fileName()).isFile() || !unusableReason().isEmpty()) return {};
    QSettings settings(fileName(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QStringList sections;
    for (const QString& key : knownKeys())
        if (!sections.contains(sectionOf(key))) sections << sectionOf(key);
    QStringList said;
    QStringList unknownSections;
    for (const QString& key : settings.allKeys()) {
        if (knownKeys().contains(key)) continue;
        const bool sectionKnown = key.contains(QLatin1Char('/')) && sections.contains(sectionOf(key));
        if (!key.contains(QLatin1Char('/'))) {
            said << QStringLiteral("le réglage %1, hors de toute section").arg(key);
        } else if (!sectionKnown) {
            const QString section = sectionOf(key);
            if (unknownSections.contains(section)) continue;
            unknownSections << section;
            const QString meant = likelyMeant(section, sections);
            said << QStringLiteral("la section [%1]%2").arg(section, meant.isEmpty() ? QString()
                                                                                      : QStringLiteral(" (pour [%1] ?)").arg(meant));
        } else {
            QStringList names;
            for (const QString& k : knownKeys())
                if (sectionOf(k) == sectionOf(key)) names << nameOf(k);
            const QString meant = likelyMeant(nameOf(key), names);
            said << QStringLiteral("le réglage %1%2").arg(key, meant.isEmpty() ? QString()
                                                                               : QStringLiteral(" (pour %1/%2 ?)")
                                                                                     .arg(sectionOf(key), meant));
        }
    }
    const QString driver = settings.value(DbDriver).toString();
    if (settings.contains(DbDriver) && driver != QLatin1String("QSQLITE") && driver != QLatin1String("QPSQL"))
        said << QStringLiteral("la valeur « %1 » du réglage %2 (QSQLITE ou QPSQL)").arg(driver, DbDriver);
    if (said.isEmpty()) return {};
    return QStringLiteral("Le fichier de réglages %1 contient ce que le programme ne connaît pas, et ne lit donc pas : "
                          "%2.")
        .arg(QDir::toNativeSeparators(fileName()), said.join(QStringLiteral(" ; ")));
}

} // namespace Settings
