/*
 * Implements the client of the field-forms service and the helpers that read its answers strictly.
 * Helpers turn any JSON that is invalid, not an object, missing a key or of the wrong type into an
 * Error with a French message. A Client must be built first: it rejects any address that is not
 * https and sets the JSON and Authorization headers on the shared HttpsClient. After that, every
 * request goes through call(), which turns transport failures and non-2xx statuses into an Error
 * before forms(), search(), kaldoExports() or exportRecord() read the body.
 */
#include "exchange/FieldFormService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include "platform/HttpsClient.h"
#include "platform/Settings.h"
#include "shell/Startup.h"

namespace FieldFormService {

namespace {

// Callers read members by key, so a top-level array or scalar is refused here rather than read as
// an empty object.
QJsonObject parse(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("La réponse du service n'est pas du JSON valide : %1.").arg(error.errorString()));
    if (!doc.isObject()) throw Error(QStringLiteral("La réponse du service n'est pas un objet JSON."));
    return doc.object();
}

QJsonValue member(const QJsonObject& object, const QString& key)
{
    // Only an absent key fails here: a key present with null passes, and text() then gives an
    // empty string.
    if (!object.contains(key)) throw Error(QStringLiteral("La clé « %1 » est absente de la réponse du service.").arg(key));
    return object.value(key);
}

QJsonArray array(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = member(object, key);
    if (!v.isArray()) throw Error(QStringLiteral("La clé « %1 » de la réponse du service n'est pas une liste.").arg(key));
    return v.toArray();
}

// within only names the list in the error message.
QJsonObject object(const QJsonValue& v, const QString& within)
{
    if (!v.isObject())
        throw Error(QStringLiteral("Un élément de « %1 » de la réponse du service n'est pas un objet.").arg(within));
    return v.toObject();
}

// A value as text: a number as its digits (QJsonValue::toString gives nothing for a number),
// null as empty.
QString text(const QJsonValue& v)
{
    // Bool gives "true" or "false", and an array or object gives its compact JSON, so [1,2]
    // becomes "[1,2]".
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool: return v.toVariant().toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

// Ids are 64-bit whole numbers, sent as numbers or as text.
qint64 id(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = member(object, key);
    const QVariant n = v.toVariant();
    bool ok = false;
    qint64 value = 0;
    // When toVariant already holds a whole-number type it is read directly. A double is accepted
    // only when it equals its truncation, so 12.0 gives 12 and 12.5 throws. Text is trimmed, so "
    // 42 " gives 42. Bool, null, arrays and objects leave ok false and throw.
    if (v.isDouble() && n.type() != QVariant::Double) value = n.toLongLong(&ok);
    else if (v.isDouble()) {
        const double d = v.toDouble();
        ok = d == qint64(d);
        value = qint64(d);
    } else if (v.isString()) value = v.toString().trimmed().toLongLong(&ok);
    if (!ok) throw Error(QStringLiteral("La valeur « %1 » de la clé « %2 » n'est pas un nombre entier.").arg(text(v), key));
    return value;
}

} // namespace

const Kind* kind(const QString& name)
{
    // Built once on first call, so the returned pointers stay valid for the rest of the program.
    static const Kind presc{QStringLiteral("Prescription"), QStringLiteral("Traitement(s)"),
                            {"traitement_a_prescrire", "traitement_2_a_prescrire", "traitement_3_a_prescrire",
                             "traitement_4_a_prescrire"}};
    static const Kind exec{QStringLiteral("Rapport"), QStringLiteral("Traitement(s)"),
                           {"traitement_a_prescrire", "traitement_2", "traitement_3", "traitement_4"}};
    static const Kind peup{QStringLiteral("Plan"), QStringLiteral("Rang"), {"rang"}};
    // The name must match exactly, case included: "presc" gives nullptr.
    if (name == QLatin1String("PRESC")) return &presc;
    if (name == QLatin1String("EXEC")) return &exec;
    if (name == QLatin1String("PEUP")) return &peup;
    return nullptr;
}

QByteArray searchBody(const QString& ownerName)
{
    // Written by the JSON writer: a name holding a quotation mark or a backslash still searches
    // for itself. Members come in name order, the order the service is sent them in.
    const QJsonObject filter{{"field", "nom_du_proprietaire1"}, {"operator", "="}, {"type", "simple"}, {"val", ownerName}};
    const QJsonObject order{{"col", "_update_time"}, {"type", "DESC"}};
    // For the owner Dupont the body is
    // {"filters":[{"field":"nom_du_proprietaire1","operator":"=","type":"simple","val":"Dupont"}],"order":[{"col":"_update_time","type":"DESC"}]}.
    return QJsonDocument(QJsonObject{{"filters", QJsonArray{filter}}, {"order", QJsonArray{order}}})
        .toJson(QJsonDocument::Compact);
}

QString noAccountKeyMessage()
{
    // %1 is the startup file's name, and %2 is the working directory with native separators.
    return QStringLiteral("Vous n'avez pas accès à cette fonction. Elle demande la clé du compte du service de "
                          "formulaires Kizeo : écrivez-la sur la ligne qui suit « [KIZEO API KEY] » dans le fichier "
                          "%1 du dossier de travail du programme (%2), puis relancez le programme.")
        .arg(Startup::PathFileName, QDir::toNativeSeparators(QDir::currentPath()));
}

// Gives an empty string when the setting is absent.
QString addressSetting() { return Settings::value(QStringLiteral("FormulairesTerrain/Adresse")).toString().trimmed(); }

Transfer::Security securitySetting()
{
    // Starts from the general transfer settings. The CA file replaces the general one only when it
    // is non-empty. The delay applies only when it parses as an integer above zero, so "0", "-5"
    // or "abc" keep the general timeout.
    Transfer::Security security = Transfer::fromSettings();
    const QString ca = Settings::value(QStringLiteral("FormulairesTerrain/Certificats")).toString().trimmed();
    if (!ca.isEmpty()) security.caFile = ca;
    bool ok = false;
    const int delay = Settings::value(QStringLiteral("FormulairesTerrain/DelaiMs")).toInt(&ok);
    if (ok && delay > 0) security.timeoutMs = delay;
    // The key goes in a header: no host of this service is reached without TLS.
    security.plainHosts.clear();
    return security;
}

Client::Client(HttpsClient& http, const QString& base, const QString& key) : http_(http), base_(base.trimmed())
{
    while (base_.endsWith('/')) base_.chop(1);
    if (!base_.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("L'adresse du service de formulaires doit commencer par https:// "
                                   "(réglage FormulairesTerrain/Adresse du fichier %1).")
                        .arg(QDir::toNativeSeparators(Settings::fileName())));
    http_.setHeaders({"Content-Type: application/json", "Accept: application/json", "Authorization: " + key.toUtf8()});
    // A redirect would carry the key along to wherever it points.
    http_.setFollowRedirects(false);
}

QByteArray Client::call(const QString& action, const QString& path, const QByteArray* body)
{
    const QString url = base_ + path;
    // A null body means a GET; any body, even an empty one, means a POST.
    const HttpsClient::Reply reply = body ? http_.post(url, *body, QByteArray()) : http_.get(url);
    // Told as the list synchronisation tells its own: the action, then what the server did.
    const QString host = QUrl(url).host();
    // The client's own failure text is preferred; without one, Transfer::describe builds it from
    // the failure kind, library code, host and status.
    if (!reply.ok)
        throw Error(QStringLiteral("%1 impossible : %2")
                        .arg(action, reply.failure.text.isEmpty()
                                         ? Transfer::describe(reply.failure.kind, reply.failure.libraryCode, QString(), host, 0,
                                                              reply.status)
                                         : reply.failure.text));
    // Since redirects are not followed, a 302 lands here as well as a 404 or 500, naming the host
    // and status.
    if (reply.status < 200 || reply.status > 299)
        throw Error(QStringLiteral("%1 impossible : le serveur %2 a répondu par le statut HTTP %3 au lieu d'une réponse.")
                        .arg(action, host)
                        .arg(reply.status));
    return reply.body;
}

QVector<Form> Client::forms()
{
    QVector<Form> out;
    for (const QJsonValue& v : array(parse(call(QStringLiteral("Réception de la liste des formulaires"), QStringLiteral("/rest/v3/forms"), nullptr)), QStringLiteral("forms"))) {
        // Each element must be an object with an integral id and a name, or the whole list fails.
        const QJsonObject form = object(v, QStringLiteral("forms"));
        out.append({id(form, QStringLiteral("id")), text(member(form, QStringLiteral("name")))});
    }
    return out;
}

Search Client::search(qint64 formId, const QString& ownerName, const Kind& kind)
{
    const QByteArray body = searchBody(ownerName);
    const QJsonObject answer =
        parse(call(QStringLiteral("Recherche des enregistrements du formulaire %1").arg(formId),
                   QStringLiteral("/rest/v3/forms/%1/data/advanced").arg(formId), &body));
    Search out;
    // Read like an id, so the count may come as a number or as numeric text.
    out.recordsFiltered = id(answer, QStringLiteral("recordsFiltered"));
    for (const QJsonValue& v : array(answer, QStringLiteral("data"))) {
        const QJsonObject data = object(v, QStringLiteral("data"));
        Record r;
        r.id = id(data, QStringLiteral("_id"));
        // Six values in list order: owner, lot, the kind's joined keys, update time, technician,
        // remark. Every key must be present, even when null.
        r.values << text(member(data, QStringLiteral("nom_du_proprietaire1"))) << text(member(data, QStringLiteral("lot")));
        QStringList treatments;
        // Null treatments still take their place, so a prescription with only its first treatment
        // shows "A, , , ".
        for (const QString& key : kind.fifthKeys) treatments << text(member(data, key));
        r.values << treatments.join(QStringLiteral(", "));
        for (const char* key : {"_update_time", "technicien", "remarque"}) r.values << text(member(data, QLatin1String(key)));
        out.records.append(r);
    }
    return out;
}

QVector<qint64> Client::kaldoExports(qint64 formId)
{
    QVector<qint64> out;
    const QJsonObject answer = parse(call(QStringLiteral("Réception de la liste des exportations du formulaire %1").arg(formId),
                                               QStringLiteral("/rest/v3/forms/%1/exports").arg(formId), nullptr));
    for (const QJsonValue& v : array(answer, QStringLiteral("exports"))) {
        const QJsonObject e = object(v, QStringLiteral("exports"));
        // The name comparison is exact and case-sensitive. The result may be empty or hold several
        // ids, and the caller chooses among them.
        if (text(member(e, QStringLiteral("name"))) == QLatin1String("KALDO")) out.append(id(e, QStringLiteral("id")));
    }
    return out;
}

void Client::exportRecord(qint64 formId, qint64 exportId, qint64 recordId, const QString& target)
{
    // Removing the old workbook first means a failed download leaves no stale workbook behind to
    // import.
    if (QFile::exists(target) && !QFile::remove(target))
        throw Error(QStringLiteral("Le classeur précédent %1 ne peut pas être supprimé.").arg(target));
    const QByteArray body =
        QJsonDocument(QJsonObject{{"data_ids", QJsonArray{QString::number(recordId)}}}).toJson(QJsonDocument::Compact);
    const QByteArray answer =
        call(QStringLiteral("Téléchargement du classeur de l'enregistrement %1").arg(recordId),
             QStringLiteral("/rest/v3/forms/%1/multiple_data/exports/%2/").arg(formId).arg(exportId), &body);
    if (answer.isEmpty()) throw Error(QString());
    // An error told with a success status must not become the workbook the importers read.
    if (!answer.startsWith(QByteArrayLiteral("PK\x03\x04")))
        throw Error(QStringLiteral("La réponse du service n'est pas un classeur Excel."));
    // QSaveFile writes to a temporary file and replaces target only on commit, so a partial write
    // never appears under the target name.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.commit())
        throw Error(QStringLiteral("Le classeur %1 ne peut pas être écrit.").arg(target));
}

} // namespace FieldFormService
