#pragma once
// The field-forms service's four requests used to fetch one record as a workbook: the account's
// forms, the owner's records of a form, the form's exports, and the export of one record.
// Answers are read with Qt's JSON classes; every key read must be there. The account key goes in
// the "Authorization" header only: never in an address, a message or a file.
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

#include "platform/Transfer.h"

class HttpsClient;

namespace FieldFormService {

// A failure of a request or of its answer, told in French (no key in it).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// What a kind of import looks for: forms whose name holds `formWord` (case counts), the fifth
// list column and the record keys it shows, joined by ", ".
struct Kind {
    QString formWord;
    QString fifthColumn;
    QStringList fifthKeys;
};
// "PRESC", "EXEC" or "PEUP"; nullptr for another text.
const Kind* kind(const QString& name);

struct Form {
    qint64 id = 0;
    QString name;
};

// One record as the list shows it: its id, then owner, lot, the kind's column, last update,
// technician and remarks.
struct Record {
    qint64 id = 0;
    QStringList values;
};

struct Search {
    qint64 recordsFiltered = 0;
    QVector<Record> records;
};

// The body of the record search: the owner's records, newest first.
QByteArray searchBody(const QString& ownerName);

// The service's settings: FormulairesTerrain/Adresse, FormulairesTerrain/Certificats (an extra
// certificate authority) and FormulairesTerrain/DelaiMs.
QString addressSetting();
Transfer::Security securitySetting();
// Why a command of the service is refused without the account key, and where the key is written.
QString noAccountKeyMessage();

class Client {
public:
    // base: the service's https address; key: the account's key.
    Client(HttpsClient& http, const QString& base, const QString& key);

    QVector<Form> forms();
    Search search(qint64 formId, const QString& ownerName, const Kind& kind);
    // The ids of the form's exports named exactly "KALDO", in the service's order.
    QVector<qint64> kaldoExports(qint64 formId);
    // Writes the record's export to target, replacing it only when the answer is a workbook; the
    // previous workbook is removed first, so that a failure leaves none to import. An empty answer
    // throws an Error with an empty text.
    void exportRecord(qint64 formId, qint64 exportId, qint64 recordId, const QString& target);

private:
    // action: what the request does, named in its failures ("Réception de la liste des formulaires").
    QByteArray call(const QString& action, const QString& path, const QByteArray* body);
    HttpsClient& http_;
    QString base_;
};

} // namespace FieldFormService
