#pragma once
// Installs the update package offered at start-up, checking everything before it swaps anything:
// the program's folder must be writable, the package and its detached signature are downloaded
// through temporary names, the signature is checked against the configured public key, every
// archive entry is checked before the program is unpacked into a staging folder beside it, the
// packaged version must be newer than the running one. Only then is the running file kept as
// "<program>_old" (hard link, or copy) and the staged file renamed over it. Any failure leaves the
// program as it was. Headless: the update window shows the message and ends the program.
#include <QString>
#include <functional>

class UpdateInstaller {
public:
    inline static const QString PackageName = QStringLiteral("KaldoLastVer2.zip");
    inline static const QString SignatureName = QStringLiteral("KaldoLastVer2.zip.sig");

    struct Setup {
        QString programFile;    // the running program file, replaced by the update
        QString workingFolder;  // where the package and its signature are downloaded
        QString publicKeyFile;  // PEM Ed25519 key of the packager
        QString runningVersion;
    };
    // The running program, the current folder, MiseAJour/ClePublique, Version_courante.
    static Setup ofThisProgram();

    enum class Fetched { Ok, Missing, NetworkFailure };
    // Brings one remote file into localFile; an existing local file is replaced only by a
    // complete download.
    using Fetcher = std::function<Fetched(const QString& remoteName, const QString& localFile)>;
    // The update server of the settings (FTP over verified TLS).
    static Fetcher serverFetcher();

    enum class Outcome { Installed, ReadOnly, NetworkFailure, Refused, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message; // French, for the user
        bool installed() const { return outcome == Outcome::Installed; }
    };

    UpdateInstaller(Setup setup, Fetcher fetch) : setup_(std::move(setup)), fetch_(std::move(fetch)) {}
    Result run();

    // Called between keeping the old program and renaming the new one over it; answering false
    // makes that step fail (lets a test check that the program is then left intact).
    std::function<bool()> beforeSwap;

    static QString oldProgramFile(const QString& programFile);
    static QString readOnlyMessage();
    static QString installedMessage();
    static QString networkMessage();

private:
    bool swap(const QString& stagedProgram, QString* error);
    Setup setup_;
    Fetcher fetch_;
};
