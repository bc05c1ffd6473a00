/*
 * Builds update packages for the tests: SigningKey holds a freshly generated Ed25519 key behind an
 * opaque pointer, signs byte strings with it and exports its public half as PEM. zip writes
 * entries with chosen names and Unix modes, then reads the finished archive back from disk. A test
 * zips a package, signs the returned bytes and writes the PEM, so what is verified is exactly what
 * was written.
 */
#include "UpdateFixtures.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

namespace UpdateFixtures {

// Each instance generates its own key, so two SigningKey objects never verify each other's
// signatures.
SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

// Ed25519 signs the whole message, so no digest is passed. The first EVP_DigestSign call, with a
// null buffer, only reports the length; the second writes the signature. If init fails, the result
// is empty.
QByteArray SigningKey::sign(const QByteArray& data) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1
        && EVP_DigestSign(ctx, nullptr, &length, in, size_t(data.size())) == 1) {
        signature.resize(int(length));
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length, in, size_t(data.size()));
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

// The PEM is written into a memory BIO; its bytes are copied out before BIO_free, because data
// points inside the BIO's buffer.
QByteArray SigningKey::publicPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(key_));
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(n));
    BIO_free(bio);
    return pem;
}

QByteArray zip(const QString& path, const QList<Entry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const Entry& e : entries) {
        // With freep 0, libzip does not own the bytes and reads them when zip_close runs, so each
        // entry's content must live until then; the caller's list keeps it alive.
        zip_source_t* source = zip_source_buffer(archive, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // The Unix mode goes in the upper 16 bits of the external attributes, e.g. 0100755 << 16
        // for an executable regular file.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    zip_close(archive);
    // Answers the bytes as written on disk, which are the bytes the caller signs.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace UpdateFixtures
