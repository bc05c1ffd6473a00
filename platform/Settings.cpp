#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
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

} // namespace Settings
