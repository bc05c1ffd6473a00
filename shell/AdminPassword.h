#pragma once
// The administrator password: the first row of Inf_pas holds it as a salted hash. A plain value
// left by an older installation is accepted once and replaced by its hash. With no password
// stored, the installation's fallback code (setting AdminFallbackCode) opens the mode.
#include <QSqlDatabase>
#include <QString>

class AdminPassword {
public:
    explicit AdminPassword(const QSqlDatabase& db) : db_(db) {}

    // True when typed is the administrator password. An empty text never is. False with
    // lastError() when the password table cannot be read or the plain value not replaced.
    bool verify(const QString& typed);
    QString lastError() const { return lastError_; }

    // "pbkdf2-sha256$<iterations>$<salt>$<key>" (base 64), a new random salt each time.
    static QString hash(const QString& plain);
    static bool isHash(const QString& stored);
    // typed against a stored hash, in a time that does not depend on where they differ.
    static bool matchesHash(const QString& stored, const QString& typed);

    static constexpr int Iterations = 20000;
    static inline const QString DefaultFallbackCode = QStringLiteral("6041");

private:
    QSqlDatabase db_;
    QString lastError_;
};
