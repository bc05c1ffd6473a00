// One workstation for the tests that run several at once on one database: it creates records
// through the data module's datasets and rules, as the record sheets do.
//   kaldo_test_poste (--sqlite FILE | --pg-schema SCHEMA)
//                    --create owners|prescriptions|rapports|sectors|invoices|dispatches --count N --poste I
// (rapports: each new prescription saved, then a new report of it: "cree <prescription>" and
// "cree <prescription>-<report>").
// (invoices: workstation I invoices the executed works lines I×N to I×N+N−1 in ID order, one each;
// dispatches: the same with the prescribed works lines, one prescription per dispatch).
// --partage: the SQLite file is taken as one on a network share (two machines reaching it);
// --hote NAME: the machine's name this workstation gives its locks (several machines on one);
// --ouvrir-au-signal: "pret" comes before the database is opened, so that every workstation opens
// it at one moment; then "lu N" once it has read its N agencies. --attendre-fin: after "fin" the
// workstation stays open, its database too, until SIGTERM or SIGHUP ends it as the program ends.
// --tours N: N sessions in a row, each opened at the signal after its "pret" and kept open after its
// "fin" until the next line, then closed (its lock let go).
// The PostgreSQL server comes from KALDO_TEST_PG_*. The program prints "pret" once ready and
// waits for a line on its input, so that the test starts every workstation at one moment; then
// one line per record: "cree <key>", or "refus <message>" for a save that was refused; at the end
// "reprises N", the transactions run again after the engine refused them for contention, and "fin".
// --create saisie: a new prescription typed as the sheet does, its works line and plant left (so
// posted), then "saisie <number>", and the workstation waits for the test to kill it.
// --create sauvegardes: N times, the first works line of Banque_f read, then within owner 0041's
// edit its area set to a value of this workstation's own and the owner saved: "cree <read> <written>"
// or "refus <message>" (the edit cancelled).
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "billing/Invoicing.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/EndSignals.h"
#include "platform/Messages.h"
#include "platform/NetworkShare.h"
#include "platform/RecordEdit.h"
#include "platform/ShareLock.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/RecordRules.h"

namespace {

QTextStream out(stdout);

QSqlDatabase connect(const QStringList& args)
{
    const int sqlite = args.indexOf("--sqlite");
    if (args.contains("--hote")) ShareLock::setHostName(args.value(args.indexOf("--hote") + 1));
    if (args.contains("--partage"))
        NetworkShare::setProbe([](const QString&) { return NetworkShare::Filesystem{0x6969, "nfs4"}; });
    if (sqlite >= 0) return DbConnection::openSqlite("poste", args.value(sqlite + 1), false);
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "poste");
    db.setHostName(qEnvironmentVariable("KALDO_TEST_PG_HOST"));
    db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"));
    db.setUserName(qEnvironmentVariable("KALDO_TEST_PG_USER"));
    db.setPassword(qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("KALDO_TEST_PG_DB"));
    if (!db.open()) throw DatasetError("connexion impossible");
    const QString schema = args.value(args.indexOf("--pg-schema") + 1);
    QSqlQuery(db).exec("SET search_path TO " + schema); // a name the test made: letters, digits, _
    return db;
}

void openOn(Dataset& ds, const QString& field, const QString& value)
{
    ds.open();
    if (!field.isEmpty() && !ds.locate(field, value)) throw DatasetError("ligne introuvable : " + value);
}

// Saves the row being inserted; answers its key or the refusal.
void save(Dataset& ds, const QString& keyField)
{
    const QString key = ds.field(keyField).asString();
    try {
        if (ds.post()) {
            out << "cree " << ds.field(keyField).asString() << Qt::endl;
            return;
        }
        out << "refus " << key << Qt::endl;
    } catch (const DatasetError& e) {
        out << "refus " << key << ' ' << QString(e.text).replace('\n', ' ') << Qt::endl;
    }
    ds.cancel();
}

// The works lines this workstation invoices or dispatches, one per commit.
QVector<Invoicing::Line> invoiceLines(const QSqlDatabase& db, bool dispatch, int station, int count)
{
    QSqlQuery q(db);
    q.exec(dispatch ? "SELECT ID, NO_PRESC, SUPERF_P, TAUX_TECH, TAUX_EXEC, 0, 0 FROM Banque_t ORDER BY ID"
                    : "SELECT ID, NO_PRESC, SUPERFICIE, TAUX_TECH, TAUX_EXEC, TEX_RED_E, TEX_RED_T FROM Banque_f ORDER BY ID");
    QVector<Invoicing::Line> lines;
    for (int i = 0; q.next(); ++i)
        if (i >= station * count && i < (station + 1) * count)
            lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2), q.value(3), q.value(4), q.value(5),
                          q.value(6)});
    return lines;
}

// As the invoicing window does: the number proposed for the agency, then the commit of one line.
void invoice(const Invoicing& invoicing, qlonglong agency, const Invoicing::Line& line)
{
    const QString date = QStringLiteral("2023-03-10");
    QString problem;
    const QString proposed = invoicing.proposal(agency, date, &problem);
    const Invoicing::CommitResult result = invoicing.commit({agency, date, proposed, proposed, {line}});
    if (result.committed) out << "cree " << result.number << Qt::endl;
    else out << "refus " << proposed << ' ' << problem << Qt::endl;
}

// "pret" (unless told not to say it), then waits for the line that lets it go on.
void waitForGo(bool say = true)
{
    if (say) out << "pret" << Qt::endl;
    std::string line;
    std::getline(std::cin, line);
}

// One works line saved again and again within an owner's edit, as two workstations' users do.
void saves(const QSqlDatabase& db, int station, int count)
{
    Dataset owner(db, QStringLiteral("Inf_prod"));
    owner.setSql(QStringLiteral("SELECT * FROM Inf_prod WHERE NO_ACT = '0041'"));
    RecordEdit::declareRecord(&owner);
    Dataset lines(db, QStringLiteral("Banque_f"));
    lines.setSql(QStringLiteral("SELECT * FROM Banque_f ORDER BY ID"));
    RecordEdit::belongsTo(&lines, {&owner});
    owner.open();
    lines.open();
    waitForGo();
    for (int i = 0; i < count; ++i) {
        const double written = 1000 * (station + 1) + i;
        QString read;
        try {
            lines.refresh();
            lines.first();
            read = lines.field(QStringLiteral("SUPERFICIE")).asString();
            owner.edit();
            lines.edit();
            lines.field(QStringLiteral("SUPERFICIE")).setValue(written);
            lines.post();
            owner.post();
            out << "cree " << read << ' ' << written << Qt::endl;
        } catch (const DatasetError& e) {
            out << "refus " << QString(e.text).replace('\n', ' ') << Qt::endl;
            if (lines.isEditing()) lines.cancel();
            if (owner.isEditing()) owner.cancel();
        }
    }
}

// A new report of the prescription just saved, as its sheet makes one: "cree <prescription>-<report>".
void newReport(DatasetCatalogue& catalogue, const QString& presc)
{
    Global_v::No_presc_courant = presc;
    Dataset& report = *catalogue.Inf_rap;
    for (Dataset* ds : {&report, catalogue.Banque_f, catalogue.Demande_exec, catalogue.dataset("Rap_memo")}) {
        ds->close();
        ds->setParam("Pno_presc", presc);
        if (ds != &report && ds != catalogue.Banque_f) ds->setParam("Pno_rap", QString());
        ds->open();
    }
    try {
        if (!report.append()) {
            out << "refus rapport " << presc << Qt::endl;
            return;
        }
        if (report.post()) {
            out << "cree " << presc << '-' << report.field("NO_RAP").asString() << Qt::endl;
            return;
        }
        out << "refus rapport " << presc << Qt::endl;
    } catch (const DatasetError& e) {
        out << "refus rapport " << presc << ' ' << QString(e.text).replace('\n', ' ') << Qt::endl;
    }
    if (report.isEditing()) report.cancel();
}

// One session on the database: opened, records created, "fin". Answers the exit code.
int session(QCoreApplication& app, const QStringList& args)
{
    const QString what = args.value(args.indexOf("--create") + 1);
    const int count = args.value(args.indexOf("--count") + 1).toInt();
    const int station = args.value(args.indexOf("--poste") + 1).toInt();
    const bool openAtSignal = args.contains("--ouvrir-au-signal") || args.contains("--tours");
    try {
        if (openAtSignal) waitForGo();
        QSqlDatabase db = connect(args);
        if (openAtSignal) out << "lu " << queryValue(db, "SELECT COUNT(*) FROM agence").toInt() << Qt::endl;
        QObject owner;
        DatasetCatalogue catalogue;
        RuleContext context;
        catalogue.createCatalogue(&owner, db);
        RecordRules::attach(catalogue, context);
        Global_v::Mode_secteur = what == "sectors";
        Global_v::Id_prop_courant = "LOT0000001";
        openOn(*catalogue.wwInf_prod, "NO_ACT", "0041");
        openOn(*catalogue.wwInf_prop, "ID_PROP", "LOT0000001");
        openOn(*catalogue.wwMunicipa, "CODE_MUNIC", "12345");
        openOn(*catalogue.wwcadastre, "CODE_CADAS", "C004");
        Dataset& presc = *catalogue.Inf_pres;
        presc.setParam("Pno_presc", QString());
        presc.open();
        Dataset& memo = *catalogue.dataset("Pres_memo");
        memo.setSql("SELECT * FROM Pres_mem WHERE NO_PRESC = :Pno_presc");
        memo.setParam("Pno_presc", QString());
        memo.open();

        if (what == "sauvegardes") {
            saves(db, station, count);
            out << "fin" << Qt::endl;
            return 0;
        }
        const bool commits = what == "invoices" || what == "dispatches";
        const Invoicing invoicing(db, what == "dispatches" ? Invoicing::Mode::Dispatch : Invoicing::Mode::Invoice);
        const qlonglong agency = queryValue(db, "SELECT ID FROM agence WHERE CODE = '01' ORDER BY ID").toLongLong();
        const QVector<Invoicing::Line> lines =
            commits ? invoiceLines(db, what == "dispatches", station, count) : QVector<Invoicing::Line>();

        if (!openAtSignal) waitForGo();
        if (what == "saisie") {
            if (!presc.append()) throw DatasetError("nouvelle prescription refusée");
            const QString number = presc.field("NO_PRESC").asString();
            Dataset& lines = *catalogue.Banque_t;
            Dataset& plants = *catalogue.Demande;
            for (Dataset* ds : {&lines, &plants}) {
                ds->setParam("Pno_presc", number);
                ds->open();
            }
            if (!lines.append()) throw DatasetError("ligne de travaux refusée");
            lines.field("CODE_INT").setValue("57");
            lines.field("ENV_BUDGET").setValue("AR");
            if (!lines.post()) throw DatasetError("ligne de travaux refusée");
            if (!plants.append()) throw DatasetError("plant refusé");
            plants.field("ESSENCE").setValue("EPB");
            if (!plants.post()) throw DatasetError("plant refusé");
            out << "saisie " << number << Qt::endl;
            waitForGo(false);
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            if (commits) {
                invoice(invoicing, agency, lines.value(i));
            } else if (what == "owners") {
                if (!catalogue.wwInf_prod->append()) {
                    out << "refus nouveau" << Qt::endl;
                    continue;
                }
                save(*catalogue.wwInf_prod, "NO_ACT");
            } else {
                bool appended = false;
                try {
                    appended = presc.append();
                } catch (const DatasetError& e) {
                    out << "refus nouvelle " << QString(e.text).replace('\n', ' ') << Qt::endl;
                    continue;
                }
                if (!appended) {
                    out << "refus nouvelle" << Qt::endl;
                    continue;
                }
                save(presc, "NO_PRESC");
                if (memo.isEditing()) memo.post();
                if (what == "rapports" && !presc.isEditing()) newReport(catalogue, presc.field("NO_PRESC").asString());
            }
        }
        out << "reprises " << contentionRetries() << Qt::endl;
        if (args.contains("--attendre-fin")) {
            EndSignals::install([] { QCoreApplication::exit(0); });
            out << "fin" << Qt::endl;
            return app.exec();
        }
        out << "fin" << Qt::endl;
        // A tour keeps the database open until every workstation has had its try at it.
        if (args.contains("--tours")) waitForGo(false);
    } catch (const DatasetError& e) {
        out << "erreur " << e.text << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Messages::install({[](const QString& text) { out << "message " << QString(text).replace('\n', ' ') << Qt::endl; },
                       [](const QString&, bool) { return Messages::Answer::Yes; }});
    const int tours = args.contains("--tours") ? args.value(args.indexOf("--tours") + 1).toInt() : 1;
    for (int tour = 0; tour < tours; ++tour) {
        if (const int code = session(app, args)) return code;
        if (tours > 1) DbConnection::closeConnection("poste");  // lets go of its lock, as a program ending
    }
    return 0;
}
