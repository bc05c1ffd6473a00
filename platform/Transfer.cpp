/*
 * Words a failed transfer in French from the kind of failure, the transfer library's error code
 * name and text, the host and the HTTP status, and reads the transfer security settings. describe
 * builds one sentence for the kind, then adds a detail line, either the code translated by
 * libraryCodeInFrench or the server's own reply. The security settings give the certificate
 * authority file, the timeout, and the hosts that may be reached without encryption.
 */
#include "platform/Transfer.h"

#include <QHash>

#include "platform/Settings.h"

namespace Transfer {

bool Security::allowsPlain(const QString& host) const
{
    // An empty host is never allowed; listed names match without regard to case.
    return !host.isEmpty() && plainHosts.contains(host, Qt::CaseInsensitive);
}

QString describe(Failure::Kind kind, const QString& libraryCode, const QString& libraryText, const QString& host,
                 int timeoutMs, long status)
{
    // Two forms because French contracts de and le: "le serveur X" as the subject, "du serveur X"
    // after de or celui.
    const QString server = host.isEmpty() ? QStringLiteral("le serveur") : QStringLiteral("le serveur %1").arg(host);
    const QString ofServer = host.isEmpty() ? QStringLiteral("du serveur") : QStringLiteral("du serveur %1").arg(host);
    // Lower-cased once so the certificate tests below match the library's text whatever its case.
    const QString lower = libraryText.toLower();
    QString sentence;
    switch (kind) {
    case Failure::Timeout:
        // Milliseconds rounded up to whole seconds: 1500 gives 2 s, 30000 gives 30 s, 1 gives 1 s
        // and 0 gives 0 s.
        sentence = QStringLiteral("%1 n'a pas répondu dans le délai permis (%2 s).").arg(server).arg((timeoutMs + 999) / 1000);
        break;
    case Failure::Tls:
        // A refused move to TLS is known by its code; the host-name tests come before the broader
        // certificate test, since a name-mismatch text may also mention a certificate and would
        // otherwise be worded as an unknown authority.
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
        // status appears as the number the server answered, such as HTTP 404.
        sentence = QStringLiteral("%1 a répondu par une erreur (HTTP %2).").arg(server).arg(status);
        break;
    case Failure::Socket:
    // A failed socket and a connection closed midway read the same to the user.
    case Failure::Closed:
        sentence = QStringLiteral("%1 est injoignable ou a coupé la connexion.").arg(server);
        break;
    case Failure::Missing:
        sentence = QStringLiteral("le fichier ou le dossier demandé est introuvable sur %1, ou son accès est refusé.").arg(server);
        break;
    case Failure::Aborted:
        sentence = QStringLiteral("l'échange avec %1 a été annulé.").arg(server);
        break;
    case Failure::Local:
        sentence = QStringLiteral("ce qui venait %1 n'a pas pu être écrit sur ce poste.").arg(ofServer);
        break;
    // Any other kind gets the general sentence.
    default:
        sentence = QStringLiteral("l'échange avec %1 a échoué.").arg(server);
        break;
    }
    // A library code gives a translated detail; only an HTTP failure without one shows the
    // server's trimmed reply, and an empty reply adds no detail line.
    if (!libraryCode.isEmpty())
        sentence += QStringLiteral("\nDétail : %1").arg(libraryCodeInFrench(libraryCode));
    else if (kind == Failure::Http && !libraryText.trimmed().isEmpty())
        sentence += QStringLiteral("\nDétail : réponse du serveur « %1 »").arg(libraryText.trimmed());
    return sentence;
}

QString libraryCodeInFrench(const QString& libraryCode)
{
    // Built once on the first call and kept for the program's life; the keys are libcurl's
    // CURLcode names as text, and both HTTP/2 codes share one wording.
    static const QHash<QString, QString> french = {
        {QStringLiteral("CURLE_UNSUPPORTED_PROTOCOL"), QStringLiteral("type d'adresse non pris en charge")},
        {QStringLiteral("CURLE_URL_MALFORMAT"), QStringLiteral("adresse mal formée")},
        {QStringLiteral("CURLE_COULDNT_RESOLVE_PROXY"), QStringLiteral("nom du serveur mandataire introuvable")},
        {QStringLiteral("CURLE_COULDNT_RESOLVE_HOST"), QStringLiteral("nom du serveur introuvable (DNS)")},
        {QStringLiteral("CURLE_COULDNT_CONNECT"), QStringLiteral("connexion au serveur impossible")},
        {QStringLiteral("CURLE_WEIRD_SERVER_REPLY"), QStringLiteral("réponse du serveur incompréhensible")},
        {QStringLiteral("CURLE_REMOTE_ACCESS_DENIED"), QStringLiteral("accès refusé par le serveur")},
        {QStringLiteral("CURLE_FTP_ACCEPT_FAILED"), QStringLiteral("le serveur FTP n'a pas ouvert la connexion de données")},
        {QStringLiteral("CURLE_FTP_WEIRD_PASS_REPLY"), QStringLiteral("réponse du serveur FTP au mot de passe incompréhensible")},
        {QStringLiteral("CURLE_FTP_ACCEPT_TIMEOUT"), QStringLiteral("délai dépassé pour la connexion de données FTP")},
        {QStringLiteral("CURLE_FTP_WEIRD_PASV_REPLY"), QStringLiteral("réponse du serveur FTP au mode passif incompréhensible")},
        {QStringLiteral("CURLE_FTP_CANT_GET_HOST"), QStringLiteral("adresse de données FTP inutilisable")},
        {QStringLiteral("CURLE_FTP_COULDNT_SET_TYPE"), QStringLiteral("mode de transfert FTP refusé")},
        {QStringLiteral("CURLE_PARTIAL_FILE"), QStringLiteral("transfert incomplet")},
        {QStringLiteral("CURLE_FTP_COULDNT_RETR_FILE"), QStringLiteral("fichier refusé ou introuvable sur le serveur FTP")},
        {QStringLiteral("CURLE_QUOTE_ERROR"), QStringLiteral("commande refusée par le serveur FTP")},
        {QStringLiteral("CURLE_HTTP_RETURNED_ERROR"), QStringLiteral("le serveur a répondu par une erreur")},
        {QStringLiteral("CURLE_WRITE_ERROR"), QStringLiteral("écriture du fichier reçu impossible")},
        {QStringLiteral("CURLE_UPLOAD_FAILED"), QStringLiteral("envoi refusé par le serveur")},
        {QStringLiteral("CURLE_READ_ERROR"), QStringLiteral("lecture du fichier à envoyer impossible")},
        {QStringLiteral("CURLE_OUT_OF_MEMORY"), QStringLiteral("mémoire insuffisante")},
        {QStringLiteral("CURLE_OPERATION_TIMEDOUT"), QStringLiteral("délai d'attente dépassé")},
        {QStringLiteral("CURLE_FTP_PORT_FAILED"), QStringLiteral("mode actif FTP refusé")},
        {QStringLiteral("CURLE_FTP_COULDNT_USE_REST"), QStringLiteral("reprise du transfert FTP refusée")},
        {QStringLiteral("CURLE_RANGE_ERROR"), QStringLiteral("partie de fichier demandée refusée")},
        {QStringLiteral("CURLE_SSL_CONNECT_ERROR"), QStringLiteral("échec de la négociation de la connexion chiffrée")},
        {QStringLiteral("CURLE_BAD_DOWNLOAD_RESUME"), QStringLiteral("reprise du téléchargement impossible")},
        {QStringLiteral("CURLE_ABORTED_BY_CALLBACK"), QStringLiteral("transfert annulé")},
        {QStringLiteral("CURLE_TOO_MANY_REDIRECTS"), QStringLiteral("trop de renvois")},
        {QStringLiteral("CURLE_GOT_NOTHING"), QStringLiteral("le serveur n'a rien répondu")},
        {QStringLiteral("CURLE_SEND_ERROR"), QStringLiteral("envoi des données interrompu")},
        {QStringLiteral("CURLE_RECV_ERROR"), QStringLiteral("réception des données interrompue")},
        {QStringLiteral("CURLE_SSL_CERTPROBLEM"), QStringLiteral("certificat de ce poste inutilisable")},
        {QStringLiteral("CURLE_SSL_CIPHER"), QStringLiteral("aucun chiffrement commun avec le serveur")},
        {QStringLiteral("CURLE_PEER_FAILED_VERIFICATION"), QStringLiteral("certificat du serveur refusé")},
        {QStringLiteral("CURLE_BAD_CONTENT_ENCODING"), QStringLiteral("encodage de la réponse inconnu")},
        {QStringLiteral("CURLE_FILESIZE_EXCEEDED"), QStringLiteral("fichier trop grand")},
        {QStringLiteral("CURLE_USE_SSL_FAILED"), QStringLiteral("le serveur n'offre pas de connexion chiffrée")},
        {QStringLiteral("CURLE_LOGIN_DENIED"), QStringLiteral("identifiant ou mot de passe refusé")},
        {QStringLiteral("CURLE_REMOTE_DISK_FULL"), QStringLiteral("disque du serveur plein")},
        {QStringLiteral("CURLE_REMOTE_FILE_EXISTS"), QStringLiteral("le fichier existe déjà sur le serveur")},
        {QStringLiteral("CURLE_SSL_CACERT_BADFILE"), QStringLiteral("fichier des autorités de certification illisible")},
        {QStringLiteral("CURLE_REMOTE_FILE_NOT_FOUND"), QStringLiteral("fichier introuvable sur le serveur")},
        {QStringLiteral("CURLE_SSL_SHUTDOWN_FAILED"), QStringLiteral("fermeture de la connexion chiffrée incorrecte")},
        {QStringLiteral("CURLE_SSL_CRL_BADFILE"), QStringLiteral("liste de révocation illisible")},
        {QStringLiteral("CURLE_SSL_ISSUER_ERROR"), QStringLiteral("émetteur du certificat refusé")},

        {QStringLiteral("CURLE_HTTP2"), QStringLiteral("erreur du protocole HTTP/2")},
        {QStringLiteral("CURLE_HTTP2_STREAM"), QStringLiteral("erreur du protocole HTTP/2")},
    };
    // An unknown code is still shown, by its name, inside a general sentence.
    const auto it = french.constFind(libraryCode);
    if (it != french.cend()) return it.value();
    return QStringLiteral("erreur %1 de la bibliothèque de transfert").arg(libraryCode);
}

Security fromSettings()
{
    Security s;
    s.caFile = Settings::value(Settings::TransferCaFile).toString();
    // The timeout defaults to 30000 ms when the setting is absent; an absent authority file leaves
    // caFile empty.
    s.timeoutMs = Settings::value(Settings::TransferTimeoutMs, 30000).toInt();
    // An ini list ("a, b") comes back as a list; a single name as a text.
    for (const QString& host : Settings::value(Settings::TransferPlainHosts).toStringList())
        for (const QString& part : host.split(QRegExp("[,; ]"), Qt::SkipEmptyParts)) s.plainHosts << part.trimmed();
    return s;
}

} // namespace Transfer
