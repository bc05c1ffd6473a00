#include "platform/Transfer.h"

#include "platform/Settings.h"

namespace Transfer {

bool Security::allowsPlain(const QString& host) const
{
    return !host.isEmpty() && plainHosts.contains(host, Qt::CaseInsensitive);
}

QString describe(Failure::Kind kind, const QString& libraryCode, const QString& libraryText, const QString& host,
                 int timeoutMs, long status)
{
    const QString server = host.isEmpty() ? QStringLiteral("le serveur") : QStringLiteral("le serveur %1").arg(host);
    const QString ofServer = host.isEmpty() ? QStringLiteral("du serveur") : QStringLiteral("du serveur %1").arg(host);
    const QString lower = libraryText.toLower();
    QString sentence;
    switch (kind) {
    case Failure::Timeout:
        sentence = QStringLiteral("%1 n'a pas répondu dans le délai permis (%2 s).").arg(server).arg((timeoutMs + 999) / 1000);
        break;
    case Failure::Tls:
        if (libraryCode == QLatin1String("CURLE_USE_SSL_FAILED"))
            sentence = QStringLiteral("%1 n'offre pas de connexion chiffrée (TLS) ; rien n'a été envoyé sans elle.").arg(server);
        else if (lower.contains(QLatin1String("subject name")) || lower.contains(QLatin1String("does not match"))
                 || lower.contains(QLatin1String("host name")))
            sentence = QStringLiteral("le certificat présenté n'est pas celui %1 (nom d'hôte différent) ; la connexion a "
                                      "été refusée.").arg(ofServer);
        else if (lower.contains(QLatin1String("certificate")) || libraryCode == QLatin1String("CURLE_PEER_FAILED_VERIFICATION"))
            sentence = QStringLiteral("le certificat %1 n'est pas reconnu (autorité inconnue, auto-signé ou expiré) ; "
                                      "la connexion a été refusée.").arg(ofServer);
        else
            sentence = QStringLiteral("la connexion chiffrée (TLS) avec %1 n'a pas pu s'établir.").arg(server);
        break;
    case Failure::Redirect:
        sentence = QStringLiteral("%1 renvoie vers une adresse refusée (non chiffrée, d'un autre type ou après trop de "
                                  "renvois).").arg(server);
        break;
    case Failure::Http:
        sentence = QStringLiteral("%1 a répondu par une erreur (HTTP %2).").arg(server).arg(status);
        break;
    case Failure::Socket:
    case Failure::Closed:
        sentence = QStringLiteral("%1 est injoignable ou a coupé la connexion.").arg(server);
        break;
    case Failure::Missing:
        sentence = QStringLiteral("le fichier ou le dossier demandé est introuvable sur %1, ou son accès est refusé.").arg(server);
        break;
    case Failure::Aborted:
        sentence = QStringLiteral("l'échange avec %1 a été annulé.").arg(server);
        break;
    default:
        sentence = QStringLiteral("l'échange avec %1 a échoué.").arg(server);
        break;
    }
    if (!libraryText.trimmed().isEmpty()) sentence += QStringLiteral("\nDétail : %1").arg(libraryText.trimmed());
    return sentence;
}

Security fromSettings()
{
    Security s;
    s.caFile = Settings::value(Settings::TransferCaFile).toString();
    s.timeoutMs = Settings::value(Settings::TransferTimeoutMs, 30000).toInt();
    // An ini list ("a, b") comes back as a list; a single name as a text.
    for (const QString& host : Settings::value(Settings::TransferPlainHosts).toStringList())
        for (const QString& part : host.split(QRegExp("[,; ]"), Qt::SkipEmptyParts)) s.plainHosts << part.trimmed();
    return s;
}

} // namespace Transfer
