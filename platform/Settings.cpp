#include "platform/Settings.h"

#include <QSettings>
#include <memory>

namespace Settings {
namespace {
std::unique_ptr<QSettings> open()
{
    const QString file = qEnvironmentVariable("KALDO_SETTINGS");
    if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Kaldo", "Kaldo");
}
} // namespace

QVariant value(const QString& key, const QVariant& defaultValue) { return open()->value(key, defaultValue); }
void setValue(const QString& key, const QVariant& v) { open()->setValue(key, v); }
QString fileName() { return open()->fileName(); }

} // namespace Settings
