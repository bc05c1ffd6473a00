#pragma once
// Reading a dBASE file back with an outside reader (python3-dbfread), as the province's programs
// would: each record as the texts of its values (None for an empty value, dates as yyyy-mm-dd,
// numbers as Python prints them).
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

namespace DbfReadBack {

inline bool available()
{
    if (!QFile::exists("/usr/bin/python3")) return false;
    return QProcess::execute("/usr/bin/python3", {"-c", "import dbfread"}) == 0;
}

// Field names in the first row, then one row per record; empty with *error on failure.
inline QVector<QStringList> rows(const QString& path, QString* error = nullptr)
{
    static const char* script = R"(
import json, sys, datetime
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict', ignore_missing_memofile=True)
out = [list(t.field_names)]
for r in t:
    out.append([None if v is None else (v.isoformat() if isinstance(v, datetime.date) else str(v)) for v in r.values()])
print(json.dumps(out))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QVector<QStringList> out;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList values;
        for (const QJsonValue& v : row.toArray()) values << (v.isNull() ? QStringLiteral("None") : v.toString());
        out << values;
    }
    return out;
}

} // namespace DbfReadBack
