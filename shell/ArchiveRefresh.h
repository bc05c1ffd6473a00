#pragma once
// Rebuilds the table Archive from the owners' documents in <data root>/Documents: one row per
// file "<NO_ACT>-<Fichier>", in one transaction. A file already listed and not modified since
// keeps its date; a name longer than its column is refused, never cut.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ArchiveRefresh {

// Width of Fichier; the schema's width wins when it is smaller.
constexpr int FichierWidth = 200;

struct Result {
    bool done = false;     // the table was rebuilt
    int rows = 0;          // rows written
    QStringList refused;   // file names too long for their columns, not listed
    QString message;       // French text for the user: what was listed, what was refused, or why nothing was
};

Result run(const QSqlDatabase& db, const QString& dataRoot, const QDate& today = QDate::currentDate());

} // namespace ArchiveRefresh
