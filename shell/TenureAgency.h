#pragma once
// The agency a lot's tenure names: the agence row whose CHEMIN_DBF holds the tenure code (the
// selection hand-over and the registration form compare them). Rows are read in the agency
// table's order (CODE); when several match, the last one wins, as the selection always took it.
// Not to be confused with AgencyOfLot, the agency by municipality and programme.
#include <QSqlDatabase>
#include <QString>

namespace TenureAgency {

// The CODE, empty when no row matches. Throws DatasetError when the table cannot be read.
QString code(const QSqlDatabase& main, const QString& tenure);

} // namespace TenureAgency
