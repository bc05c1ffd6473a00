#pragma once
// The agency of a lot: the first agence row (in CODE order) whose CODE is the first two
// characters of the lot's municipality AGENCE and whose PROGRAMME is "AI" for a tenure beginning
// with "4", "AR" otherwise. One agency code may have a row per programme, each with its own
// provincial folder (CHEMIN_MRN).
#include <QSqlDatabase>
#include <QString>

namespace AgencyOfLot {

struct Agency {
    bool found = false;
    QString code;
    QString programme;
    QString cheminMrn;  // the agency's provincial folder, as stored
    QString noAgence;   // official agency number
    QString regionAdm;
    QString consFor;    // adviser number
    QString name;       // NOM_AGENCE, printed on the technical documents
};

// "AI" when the tenure begins with "4", otherwise "AR" (an empty tenure included).
QString programmeCode(const QString& tenure);

// The AGENCE of the Municipa row whose CODE_MUNIC is codeMunic (case ignored); empty when none.
QString municipalityAgence(const QSqlDatabase& main, const QString& codeMunic);

// The agency for a lot's tenure and its municipality's AGENCE text. Throws DatasetError when the
// database cannot be read.
Agency find(const QSqlDatabase& main, const QString& tenure, const QString& municipalityAgence);

} // namespace AgencyOfLot
