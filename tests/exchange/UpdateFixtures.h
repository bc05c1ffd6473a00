#pragma once
// Update packages made in the test: Ed25519 keys and signatures, zip archives with chosen entry
// names and kinds.
#include <QByteArray>
#include <QList>
#include <QString>

namespace UpdateFixtures {

class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    QByteArray sign(const QByteArray& data) const;
    QByteArray publicPem() const;
private:
    void* key_;
};

struct Entry {
    QString name;
    QByteArray content;
    unsigned mode = 0100755; // Unix file type and permissions; 0120777 is a link
};

// Writes a zip archive with these entries; answers its bytes.
QByteArray zip(const QString& path, const QList<Entry>& entries);

inline QByteArray versionFile(const QString& version)
{
    return QStringLiteral("Kaldo Géomatique\r\n%1\r\n").arg(version).toUtf8();
}

} // namespace UpdateFixtures
