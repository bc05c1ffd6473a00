#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>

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
    if (!qEnvironmentVariable("KALDO_SETTINGS").isEmpty() || QFileInfo::exists(fileName())) return {};
    const QString stray = QFileInfo(fileName()).absolutePath() + QStringLiteral("/Kaldo.ini");
    if (!QFileInfo::exists(stray)) return {};
    return QStringLiteral("Le fichier %1 n'est pas lu : les réglages de ce poste se trouvent dans %2 (voir le fichier "
                          "README). Renommez-le pour que ses réglages s'appliquent.")
        .arg(QDir::toNativeSeparators(stray), QDir::toNativeSeparators(fileName()));
}

} // namespace Settings
