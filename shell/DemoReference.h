#pragma once
// The reference data a working office needs, for a demonstration data root: agencies and their
// counters, municipalities, cadastral units and rangs, the works catalogue with its rates and
// texts, species, stand types, pick lists, keyword texts, plant stock codes and the list query
// builder's fields. Invented names; nothing here is a real agency's data.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace DemoReference {

struct Agency {
    const char* code;        // "01"
    const char* region;      // REGION_ADM
    const char* adviser;     // CONS_FOR
    const char* name;
};
struct Municipality {
    const char* code;
    const char* name;
    const char* agency;      // the agency code the AGENCE column starts with
    const char* sector;
    QStringList cadastres;   // U_CADAST1…
};
struct Cadastre {
    const char* code;
    const char* name;
    const char* unit;        // UNITE_A: the management unit of the prescription numbers
};
struct Work {
    const char* codeInt;
    const char* codeAct;
    const char* codeTrav;
    const char* treatment;
    const char* group;
    const char* unit;
    double techRate;         // TAUX_TECH of the rates, per unit
    double execRate;         // TAUX_SUBV of the rates, per unit
    bool active;
};

const QVector<Agency>& agencies();
const QVector<Municipality>& municipalities();
const QVector<Cadastre>& cadastres();
const QVector<Work>& works();           // active and retired
const QStringList& envelopes();         // budget envelopes (ENV_BUDGET)
const QStringList& tenures();           // 3-character tenure codes; "4…" is individual aid (AI)
const QStringList& standTypes();        // CODE_PEUP of the stand types
// The rates of a work under an envelope (technical, execution), as Taux holds them.
double techRate(const Work& work, const QString& envelope);
double execRate(const Work& work, const QString& envelope);

// The agency's provincial folder under a data root (its exchange files and valid/).
QString provincialFolder(const QString& dataRoot, const QString& agencyCode);

// Writes every reference table; the agencies' counters start at startPrescription (NEXT_PRESC),
// their folders under dataRoot when given. With sectors, also the SECTEUR counters (the table
// must exist). Throws DemoRows::Error.
void write(const QSqlDatabase& db, const QString& dataRoot, bool sectors, int startPrescription);

} // namespace DemoReference
