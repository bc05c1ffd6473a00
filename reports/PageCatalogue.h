#pragma once
// Page codes of the report window: which template a code names and which print work tables feed
// its pipelines. Pure rules, no database and no file access.
//
//   30-38       prescription and execution-report templates over their two work tables;
//   > 100       management-plan pages: the first two digits choose the template, digits 3-4 the
//               work table (1999 is the registration page over the owners list of Sel_mult).
#include <QString>
#include <QVector>

namespace PageCatalogue {

// One work table read for the job: "SELECT * FROM <table> WHERE RGUID = :guid [ORDER BY <order>]".
struct WorkTable {
    QString table;   // empty: the pipeline has no rows
    QString order;   // "NO_PEUP" or "NO_PEUP,ID", or empty
    // Set: the rows of each property (NO_ACT, NO_PROP) together, the properties in the order
    // written, and inside each in the counting order of this column (stand 2 before stand 10).
    QString numberedByProperty;
    bool isSet() const { return !table.isEmpty(); }
    bool operator==(const WorkTable& other) const
    {
        return table == other.table && order == other.order && numberedByProperty == other.numberedByProperty;
    }
};

struct PageChoice {
    int code = -1;
    bool ignored = false;      // -1: nothing at all, not even a message
    QString templateName;      // "Pres_1a.rtm"; empty when the code names no template
    WorkTable main;            // the main pipeline (BDEPipeline1)
    WorkTable second;          // BDEPipeline2, kept on the main row's No_presc
    QVector<WorkTable> companions; // DBPipeline_c_1 … _10, then DBPipeline_c_101 (digits "00")
    bool ownersList = false;   // digits "99": the main pipeline prints the owners list
    // Characters 3-4 of the code's decimal text ("" for codes up to 100).
    QString pageDigits() const;
};

PageChoice choose(int code);

// The statement of a work table, the job key bound as :guid.
QString statement(const WorkTable& table);

// The owners and lots of the multiple-selection table, with their municipality, cadastral unit
// and agency (the agency row whose CHEMIN_DBF is the lot's tenure); only the rows of the run
// bound as :Cle_session.
QString ownersListStatement();

// User names of the companion pipelines, in the order of PageChoice::companions.
QString companionPipelineName(int index);

} // namespace PageCatalogue
