/*
 * Checks an update package before anything is installed from it, in three independent steps.
 * verifySignature checks the downloaded file with OpenSSL's Ed25519 verification. unpack opens the
 * archive with libzip, passes every entry through refusedEntry and only then writes the two
 * required entries. versionOf and compareVersions read and order the packaged version. Failures
 * come back as a French reason, through an optional error pointer or as the returned text, rather
 * than by throwing. The functions share no state.
 */
#include "exchange/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <zip.h>

namespace UpdatePackage {

namespace {
// ok is set in every case. A file that opens but is empty gives ok true and no bytes, so callers
// can tell it apart from an unreadable one.
QByteArray readAll(const QString& file, bool* ok)
{
    QFile f(file);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}
} // namespace

bool verifySignature(const QString& dataFile, const QString& signatureFile, const QString& publicKeyFile,
                     QString* error)
{
    // error may be null; false is then returned without a reason.
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (publicKeyFile.isEmpty())
        return fail(QStringLiteral("La clé publique des mises à jour n'est pas configurée (MiseAJour/ClePublique)."));
    bool ok = false;
    const QByteArray keyPem = readAll(publicKeyFile, &ok);
    if (!ok) return fail(QStringLiteral("La clé publique des mises à jour est illisible : %1").arg(publicKeyFile));
    const QByteArray signature = readAll(signatureFile, &ok);
    // An empty signature file is treated as no signature, not as a bad one.
    if (!ok || signature.isEmpty()) return fail(QStringLiteral("La mise à jour n'est pas signée."));
    const QByteArray data = readAll(dataFile, &ok);
    if (!ok) return fail(QStringLiteral("Le paquet de mise à jour est illisible."));

    // The PEM key is parsed from memory. The unique_ptr wrappers free the OpenSSL objects on every
    // return below.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyPem.constData(), keyPem.size()), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    // A key that does not parse and a key of another algorithm get the same message.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return fail(QStringLiteral("La clé publique des mises à jour n'est pas une clé Ed25519 : %1").arg(publicKeyFile));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 signs the whole message at once: no digest is named.
    const bool valid = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
                       && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                           size_t(signature.size()),
                                           reinterpret_cast<const unsigned char*>(data.constData()),
                                           size_t(data.size())) == 1;
    // Both calls must return exactly 1. A mismatch (0) and an internal error (negative) both count
    // as invalid.
    if (!valid) return fail(QStringLiteral("La signature de la mise à jour est invalide."));
    return true;
}

QString refusedEntry(const QString& name, bool regularFile)
{
    // Matches names such as "C:foo" that would name a drive on Windows.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // The rules are tried in order and the first match gives the reason: "../x" is reported as
    // "composant ..", not as anything later.
    if (name.isEmpty()) return QStringLiteral("nom vide");
    if (name.startsWith('/')) return QStringLiteral("chemin absolu");
    if (name.contains('\\')) return QStringLiteral("séparateur \\");
    if (drive.match(name).hasMatch()) return QStringLiteral("lecteur");
    // Splitting on '/' finds ".." at any depth, so "a/../../etc" gives ["a","..","..","etc"] and
    // is refused. Only a whole component counts, so "a..b" passes.
    if (name.split('/').contains(QStringLiteral(".."))) return QStringLiteral("composant ..");
    // A directory entry such as "dir/" is refused even when its attributes call it regular.
    if (!regularFile || name.endsWith('/')) return QStringLiteral("pas un fichier ordinaire");
    return {};
}

bool unpack(const QString& zipFile, const QString& stagingFolder, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    int code = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency as it opens.
    zip_t* archive = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return fail(QStringLiteral("Le paquet de mise à jour est illisible."));
    std::unique_ptr<zip_t, decltype(&zip_discard)> closer(archive, zip_discard);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    QHash<QString, zip_uint64_t> wanted;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes);
        // Unix archives keep st_mode in the high 16 bits of the external attributes; an executable
        // regular file carries 0100755 there.
        const mode_t mode = mode_t(attributes >> 16);
        // Archives made on Unix carry the file type: a link or a device is refused. An entry with
        // permissions but no type bits (as Python's zipfile writes them) is an ordinary file.
        const bool regular = system != ZIP_OPSYS_UNIX || (mode & S_IFMT) == 0 || S_ISREG(mode);
        const QString reason = refusedEntry(name, regular);
        if (!reason.isEmpty())
            return fail(QStringLiteral("Le paquet de mise à jour est refusé : entrée « %1 » (%2).").arg(name, reason));
        // If a name occurs twice, QHash::insert keeps the later index.
        if (name == ProgramEntry || name == VersionEntry) wanted.insert(name, zip_uint64_t(i));
    }
    // Reached only once every entry has passed refusedEntry, so one bad entry refuses the package
    // even when both wanted entries are sound.
    for (const QString& name : {ProgramEntry, VersionEntry})
        if (!wanted.contains(name))
            return fail(QStringLiteral("Le paquet de mise à jour est incomplet : %1 est absent.").arg(name));
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        zip_file_t* entry = zip_fopen_index(archive, it.value(), 0);
        // Only the two fixed wanted names are joined to the staging folder.
        QFile out(QDir(stagingFolder).filePath(it.key()));
        if (!entry || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (entry) zip_fclose(entry);
            return fail(QStringLiteral("Le paquet de mise à jour ne peut pas être décompressé."));
        }
        char buffer[65536];
        zip_int64_t n = 0;
        bool written = true;
        // After the first short write, written stays false, but the entry is still read to its
        // end.
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0)
            written = written && out.write(buffer, n) == n;
        // A damaged entry (checksum) ends with an error from the last read.
        const int closed = zip_fclose(entry);
        // n is 0 at the end of the data and negative after a read error.
        const bool complete = n == 0 && written && closed == 0;
        if (!complete || !out.flush())
            return fail(QStringLiteral("Le paquet de mise à jour ne peut pas être décompressé."));
    }
    return true;
}

QString versionOf(const QString& versionFile)
{
    QFile f(versionFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream in(&f);
    // The first line is skipped.
    in.readLine();
    return in.readLine().trimmed();
}

int compareVersions(const QString& a, const QString& b, bool* valid)
{
    // Parts are compared as numbers, so "2.10" against "2.9" compares [2,10] with [2,9] and gives
    // 1.
    const QStringList pa = a.split('.');
    const QStringList pb = b.split('.');
    *valid = !a.isEmpty() && !b.isEmpty();
    QList<qulonglong> na, nb;
    for (const QString& p : pa) {
        bool ok = false;
        na << p.toULongLong(&ok);
        *valid = *valid && ok;
    }
    for (const QString& p : pb) {
        bool ok = false;
        nb << p.toULongLong(&ok);
        *valid = *valid && ok;
    }
    // Invalid versions return 0, so callers must read valid before trusting the order.
    if (!*valid) return 0;
    for (int i = 0; i < qMax(na.size(), nb.size()); ++i) {
        // value(i) gives 0 past the end of a list, so "2.1" equals "2.1.0".
        const qulonglong x = na.value(i), y = nb.value(i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace UpdatePackage
