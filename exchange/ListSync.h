#pragma once
// Sends the agency's own choice lists to the field-forms service. Each item of a service list
// starts with the code of the agency group that owns it ("G:G\..."): the run replaces, in the
// lists named below, the items of the user's group with the current content of the agency's
// tables and sends the other groups' items back exactly as received. Headless: the connections,
// the HTTPS client, the group, the session key and the clock are given; progress lines go to a
// callback.
#include <QDate>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

class HttpsClient;

namespace ListSync {

enum class Source { Quote, Main };
enum class Walk { Rows, Prescriptions };

// One service list: how its items are made. The item pattern is levels separated by "\", columns
// by "|"; within it "{col}" is the row's column col, "{col/}" the same with each "\" turned into a
// blank, "{col-}" with every ":" removed, "{col_}" with each ":" turned into "_", "{col<}" the
// part before the first ":", "{G}" the group code and "{GA}" the group code followed by NO_ACT.
// Modifiers combine left to right ("{NO_PROP/-}"). Every value is cleaned by itemText().
struct ListDef {
    QString name;  // the service's list name, lower-cased
    QString title;
    Source source;
    QString sql;
    QVariantList binds;
    QString keptWhen;  // rows with this column empty give no item
    QString pattern;
    Walk walk = Walk::Rows;
    QString head, tail; // prescription walk: item = head + C + ":" + C + "|" + tail
};

const QVector<ListDef>& lists();

// The value as the service must store it: "''" → "'", '"' and '`' → "'", U+001F, tab, CR and
// LF removed. Backslashes stay (the JSON writer escapes them).
QString itemText(const QString& value);
// The group of a stored item: the text before the first "\", then before the first ":".
QString groupOf(const QString& item);
// {"items": [...]} written by a JSON writer.
QByteArray body(const QStringList& items);
QByteArray body(const QJsonArray& items);

struct Options {
    QString address;   // base address of the service
    QString token;     // sent only in the "Authorization" header
    QString group;     // Code_groupement
    QString session;   // Cle_session: key of this run's tmp_ti rows
    QDate today;
    bool quoteAvailable = false;
    std::function<bool()> cancelled;  // asked before each request: true stops the run
};

struct Connections {
    QSqlDatabase main;
    QSqlDatabase quote;
};

// Items of the user's group for one list, in the source's order; false with a French message.
bool buildItems(const ListDef& list, const Connections& db, const Options& options, QStringList* items,
                QString* error);

struct Result {
    bool ok = false;
    QString message;       // French, for a message box when !ok
    QStringList replaced;  // titles of the lists replaced on the service
};

// Settings FormulairesTerrain/Adresse and FormulairesTerrain/JetonListes.
QString addressSetting();
QString tokenSetting();

// The whole run. Checks the group code, the address and the token before any request; stops at
// the first failure (a list is sent whole or not at all).
Result run(const Connections& db, HttpsClient& client, const Options& options,
           const std::function<void(const QString&)>& progress);

} // namespace ListSync
