// A technician types a stand, then a prescription on its lot and the execution report of its works
// through the sheets of the running program. Each typed record is stored, transferred to the
// province and listed in the form of the demonstration's own records of the same kind: the
// administrative transfer's files read back with an outside dBASE reader hold the same codes and
// shapes, and a list condition on a typed code finds the typed record as it finds a demo one.
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "../common/DbfReadBack.h"
#include "RunningProgram.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/ForestTransfer.h"
#include "billing/ForestValidation.h"
#include "billing/Invoicing.h"
#include "billing/TransferSelection.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "reports/CatalogueCodes.h"
#include "reports/CatalogueStatements.h"
#include "reports/QueryBuilder.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class TypedWorksJourney : public ProgramTest {};

using P = RunningProgram;

// Owner 0001's lot with ten stands of the demonstration.
const QString Owner = "0001", Lot = "DNPOEHIRYJ";

// A click into the box, its text selected, then the keys typed.
void typeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QApplication::processEvents();
}

QTreeWidgetItem* folderOf(RunningProgram& p, QTreeWidgetItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (TreeNode* n = p.nodeOf(parent->child(i)); n && n->key == caption) return parent->child(i);
    return nullptr;
}

// The shape of a value as its readers see it: any number read with a point is one mark; otherwise
// each run of digits is one mark, each run of words another, any other character stays ("B" and
// "C" alike, "Loam" and "Loam sableux" alike, "B - 61 à 80 %", "12,5" or "13/06/2025" not).
QString shape(const QString& value)
{
    bool number = false;
    value.toDouble(&number);
    if (number) return QStringLiteral("9");
    QString out;
    for (const QChar c : value) {
        const QChar mark = c.isDigit() ? QChar('9') : c.isLetter() || c.isSpace() || c == '\'' || c == '.' ? QChar('A') : c;
        if (out.isEmpty() || out.back() != mark || !(mark == '9' || mark == 'A')) out += mark;
    }
    return out;
}

// The rows of a list of the catalogue (or of the invoiced plants list) kept by a condition, as the
// list window runs it: the values of one column.
QStringList listed(const QSqlDatabase& db, const QString& code, const QString& condition, const QString& column)
{
    CatalogueRequest request;
    request.Choix_rap = code;
    request.Mrequete = condition;
    const ConditionText::Bound statement = code == "RP2" ? CatalogueStatements::plantStock(request, db)
                                                         : CatalogueStatements::list(CatalogueCodes::lookup(code), request, db);
    QSqlQuery q(db);
    DatasetSql::runPositional(q, statement.text, statement.values);
    QStringList out;
    while (q.next()) out << q.record().value(column).toString();
    return out;
}

struct Box {
    const char* name;
    const char* item;
    const char* column;
};
// The stand sheet's dictionary boxes, each given an item whose code a demonstration stand holds.
const Box StandBoxes[] = {{"E_4", "B - 61", "DENSITE"},      {"E_5", "3 - 12", "HAUT"},      {"E_6", "30", "AGE"},
                          {"E_7", "CT - coupe", "ORIG_PEUP"}, {"E_30", "Ondulé", "RELIEF"},   {"E_31", "Moyen", "PROFOND"},
                          {"E_32", "20 - bon", "DRAIN"},      {"E_34", "C - douce", "PENTE"}, {"E_35", "Loam sab", "TEXTURE"},
                          {"E_38", "II", "CLASSE_S"},         {"E_41", "MS22", "TYPE_ECO"}};

// A new stand of the lot typed in its sheet, begun from the lot's "Peuplements" folder and saved:
// its number, name, area, cover, two species and every dictionary box. Returns its key.
QString typeStand(RunningProgram& p)
{
    if (!p.openLot(Owner, Lot)) return QString();
    QTreeWidgetItem* folder = folderOf(p, p.node("L", Lot), "Peuplements");
    if (!folder) return QString();
    p.doubleClick(folder);
    Dataset* stands = DataModule1->Inf_peup;
    if (p.shownSheet() != Info_peup || stands->state() != Dataset::State::Insert) return QString();
    const QString id = stands->value("ID_PEUP").toString();
    typeInto(P::control<QLineEdit>(Info_peup, "E_1"), "11");
    typeInto(P::control<QLineEdit>(Info_peup, "E_3"), "2,5");
    typeInto(P::control<QLineEdit>(Info_peup, "E_12"), "75");
    P::chooseItem(P::control<QComboBox>(Info_peup, "E_2"), "EPN");
    P::chooseItem(P::control<QComboBox>(Info_peup, "E_8"), "EPN");
    P::chooseItem(P::control<QComboBox>(Info_peup, "E_8b"), "SAB");
    P::chooseTab(P::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Terrain");
    for (const Box& box : StandBoxes) P::chooseItem(P::control<QComboBox>(Info_peup, box.name), box.item);
    P::press(P::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Post);
    EXPECT_EQ(stands->state(), Dataset::State::Browse) << p.messages.shown.join(" | ").toStdString();
    return stands->state() == Dataset::State::Browse ? id : QString();
}

} // namespace

// Every dictionary box of the stand sheet keeps the form the demonstration's stands hold, and the
// stands list finds the typed stand by those codes.
TEST_P(TypedWorksJourney, AStandTypedInItsSheetIsStoredAndListedAsTheDemonstrationsStands)
{
    RunningProgram& p = program();
    const QString id = typeStand(p);
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap key{{"i", id}};
    QStringList condition;
    for (const Box& box : StandBoxes) {
        const QString typed = p.value(QString("SELECT %1 FROM Inf_peup WHERE ID_PEUP = :i").arg(box.column), key).toString();
        EXPECT_GT(p.value(QString("SELECT COUNT(*) FROM Inf_peup WHERE ID_PEUP <> :i AND %1 = :v").arg(box.column),
                          {{"i", id}, {"v", typed}})
                      .toInt(),
                  0)
            << box.column << " « " << typed.toStdString() << " » is held by no demonstration stand";
        condition << QString("M.%1 = \"%2\"").arg(box.column, typed);
    }
    const QString species = p.value("SELECT ESS_P FROM Inf_peup WHERE ID_PEUP = :i", key).toString();
    EXPECT_EQ(species.section('/', 0, 1), "EPN/SAB");
    EXPECT_EQ(shape(species), shape(p.value("SELECT ESS_P FROM Inf_peup WHERE ID_PEUP <> :i AND ESS_P LIKE '%/%' "
                                            "ORDER BY ID_PEUP",
                                            key)
                                        .toString()));
    EXPECT_DOUBLE_EQ(p.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = :i", key).toDouble(), 2.5);

    // The stands list: each code finds the typed stand beside the demonstration's holding it.
    for (const QString& one : condition) {
        const QString column = one.section('.', 1).section(' ', 0, 0);
        const QString value = one.section('"', 1, 1);
        const QStringList found = listed(p.db(), "M", one, "ID_PEUP");
        EXPECT_TRUE(found.contains(id)) << one.toStdString();
        EXPECT_EQ(found.size(), p.value(QString("SELECT COUNT(*) FROM Inf_peup WHERE %1 = :v").arg(column), {{"v", value}}).toInt())
            << one.toStdString();
    }
    EXPECT_TRUE(listed(p.db(), "M", condition.join(" AND "), "ID_PEUP").contains(id));
    // The values the query builder proposes for these columns are the codes alone.
    for (const Box& box : StandBoxes) {
        QueryField field;
        field.nom = box.column;
        field.refSql = "M";
        field.type = "C";
        for (const QString& v : QueryBuilder::proposedValues(p.db(), field))
            EXPECT_GT(p.value(QString("SELECT COUNT(*) FROM Inf_peup WHERE ID_PEUP <> :i AND %1 = :v").arg(box.column),
                              {{"i", id}, {"v", v}})
                          .toInt(),
                      0)
                << box.column << " proposes « " << v.toStdString() << " » that only the typed stand holds";
    }
}

namespace {

// The administrative validation and transfer of an invoice, as the transfer window runs them.
struct Province {
    explicit Province(const QSqlDatabase& main)
    {
        context.main = main;
        context.validationConnection = QStringLiteral("journey_province");
        context.columnKind = mainDatabaseColumnKind;
        criteria.skipExecutants = false;  // the contractor typed in the report is checked and sent
    }
    ~Province() { DbConnection::closeConnection(context.validationConnection); }
    TransferSelection load(qlonglong facture)
    {
        const TransferSelection s = TransferLoading::invoice(context.main, facture);
        if (!s.lines.isEmpty()) criteria.programmeYear = s.lines.text(0, "Date_exc").left(4);
        return s;
    }
    // The agency's folder; empty when the validation stopped, or when it rejected a line and all
    // was asked for.
    QString validate(const TransferSelection& s, QStringList* why, bool all = true)
    {
        const AdministrativeValidationResult result = AdministrativeValidation(context).run(s, criteria);
        for (const Rejection& r : result.rejections) *why << r.noPresc + " " + r.message;
        return !result.stopped && (!all || result.transferAllowed()) ? result.folder : QString();
    }
    // The seven files written for the invoice, each read back: field names first, then its records.
    QHash<QString, QVector<QStringList>> transfer(const TransferSelection& s, const QString& folder)
    {
        AdministrativeTransfer run(context.main, QSqlDatabase::database(context.validationConnection, false), folder);
        EXPECT_TRUE(run.run(s, criteria)) << run.error().toStdString();
        QHash<QString, QVector<QStringList>> files;
        for (const QString& name : AdministrativeTransfer::fileNames()) {
            QString error;
            files[name] = DbfReadBack::rows(folder + "/" + name, &error);
            EXPECT_FALSE(files[name].isEmpty()) << name.toStdString() << ": " << error.toStdString();
        }
        return files;
    }
    ProvincialValidationContext context;
    TransferCriteria criteria;
};

// A stored value as text, in the engine's own form.
QString textOf(const QVariant& v)
{
    if (v.isNull()) return QString();
    if (v.type() == QVariant::Date) return v.toDate().toString(Qt::ISODate);
    if (v.type() == QVariant::DateTime) return v.toDateTime().toString(Qt::ISODate);
    return v.toString().trimmed();
}

QSqlRecord rowOf(RunningProgram& p, const QString& sql, const QVariantMap& values)
{
    QSqlQuery q(p.db());
    DatasetSql::run(q, sql, values);
    return q.next() ? q.record() : QSqlRecord();
}

// The columns of a table where a typed row and a demonstration row both hold a value, of
// different shapes: "COLUMN: « typed » / « demonstration »". The rows are chosen by the same
// condition, :n bound to each prescription number.
QStringList unlike(RunningProgram& p, const QString& table, const QString& where, const QString& typedPresc,
                   const QString& demoPresc)
{
    const QString sql = "SELECT * FROM " + table + " WHERE " + where;
    const QSqlRecord typed = rowOf(p, sql, {{"n", typedPresc}});
    const QSqlRecord demo = rowOf(p, sql, {{"n", demoPresc}});
    if (typed.isEmpty() || demo.isEmpty()) return {table + ": no row"};
    QStringList out;
    for (int i = 0; i < typed.count(); ++i) {
        const QString name = typed.fieldName(i);
        const QString mine = textOf(typed.value(i)), theirs = textOf(demo.value(name));
        // Keys the program makes are not typed.
        if (name.startsWith("ID", Qt::CaseInsensitive) || mine.isEmpty() || theirs.isEmpty()) continue;
        if (shape(mine) != shape(theirs)) out << QString("%1.%2: « %3 » / « %4 »").arg(table, name, mine, theirs);
    }
    return out;
}

// The records of one prescription in a file read back, each as field → value.
QVector<QHash<QString, QString>> recordsOf(const QVector<QStringList>& file, const QString& noPresc)
{
    QVector<QHash<QString, QString>> out;
    for (int row = 1; row < file.size(); ++row) {
        QHash<QString, QString> record;
        for (int c = 0; c < file[0].size(); ++c) record[file[0][c]] = file[row].value(c);
        if (record.value("NOPRESC") == noPresc) out << record;
    }
    return out;
}

} // namespace

namespace {

// A new prescription of the lot typed in its sheet, begun from the lot's "Prescriptions" folder:
// the typed stand chosen in its stands list, its objective, adviser, contractor and description,
// a plantation line chosen from the Act. list with its area, land class and envelope, a plant row
// with its type, method, spacing and density; saved, then found by the prescriptions list by its
// codes as the demonstration's are. *typed: its number, once saved.
void typePrescription(RunningProgram& p, QString* typed)
{
    const QString stand = typeStand(p);
    ASSERT_FALSE(stand.isEmpty());
    ASSERT_TRUE(p.openLot(Owner, Lot));
    QTreeWidgetItem* folder = folderOf(p, p.node("L", Lot), "Prescriptions");
    ASSERT_TRUE(folder);
    p.doubleClick(folder);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    Dataset* presc = DataModule1->Inf_pres;
    ASSERT_EQ(presc->state(), Dataset::State::Insert);
    const QString number = presc->value("NO_PRESC").toString();
    const QVariantMap key{{"n", number}};

    P::chooseTab(P::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Parcelle");
    typeInto(P::control<QLineEdit>(Info_pres, "E_1"), "3");
    typeInto(P::control<QLineEdit>(Info_pres, "E_2"), "2,5");
    const QString lotNumber = p.value("SELECT LOT FROM Inf_prop WHERE ID_PROP = :l", {{"l", Lot}}).toString();
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "e_3"), lotNumber));
    // The typed stand chosen in the lot's stands list: the prescription takes its classes.
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "E_12a"), "11"));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "E_69"), "1 - Production"));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "wwDBLookupCombo10"), "Sophie"));
    P::chooseTab(P::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Autres2");
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "E_71"), "Coop"));
    auto* description = P::control<QPlainTextEdit>(Info_pres, "DBMemo1");
    ASSERT_TRUE(description);
    QTest::mouseClick(description->viewport(), Qt::LeftButton);
    QTest::keyClicks(description->viewport(), "Plantation de la friche, epinette noire.");

    auto* works = P::control<DbGrid>(Info_pres, "wwDBGrid1");
    auto* plants = P::control<DbGrid>(Info_pres, "wwDBGrid2");
    ASSERT_TRUE(works && plants);
    P::clickCell(works, 0, 0);
    P::key(works, Qt::Key_Insert);
    ASSERT_EQ(works->model()->rowCount(), 1);
    P::typeInCell(works, 0, 0, "PLRE");
    P::typeInCell(works, 0, 2, "2,5");
    P::typeInCell(works, 0, 5, "1");
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_pres, "wwDBLookupCombo5"), "PAMV-AR"));
    P::chooseTab(P::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    P::clickCell(plants, 0, 0);
    P::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    P::typeInCell(plants, 0, 1, "EPN");
    P::typeInCell(plants, 0, 2, "5000");
    P::typeInCell(plants, 0, 3, "RC");
    P::typeInCell(plants, 0, 4, "Manuelle");
    P::typeInCell(plants, 0, 5, "2 m");
    P::typeInCell(plants, 0, 6, "2000");
    P::press(P::control<DbNavigator>(Info_pres, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(presc->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.value("SELECT DENSITE || '|' || HAUT || '|' || AGE || '|' || OBJR || '|' || PNO_PARC || '|' || PLOT1 "
                      "|| '|' || RESP || '|' || SUBSTR(EXECUTANT, 1, 4) FROM Inf_pres WHERE NO_PRESC = :n",
                      key)
                  .toString(),
              "B|3|30|1|3|" + lotNumber + "|Sophie Fortin|Coop");

    // The prescriptions list finds it by its codes as it finds the demonstration's.
    for (const QString& condition : {QString("C.DENSITE = \"B\""), QString("T.CLASSE_T = \"1\""), QString("C.OBJR = \"1\"")}) {
        const QStringList found = listed(p.db(), "C1", condition, "NO_PRESC");
        EXPECT_TRUE(found.contains(number)) << condition.toStdString();
        EXPECT_GT(found.size() - found.count(number), 0) << condition.toStdString() << " finds no demonstration prescription";
    }
    *typed = number;
}

} // namespace

// A prescription typed on the lot (the typed stand chosen in its stands list, its work chosen from
// the Act. list, its envelope, land class and plants) and the report of its plantation (the stock
// chosen in its list, the Kyoto page filled by its button): stored as the demonstration's invoiced
// plantation is, found by the lists as it is, then invoiced and validated by the province; every
// field of the seven files has the shape the demonstration's invoice gives it.
TEST_P(TypedWorksJourney, APrescriptionAndItsReportTypedInTheSheetsAreTransferredAsTheDemonstrations)
{
    RunningProgram& p = program();
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    QString number;
    typePrescription(p, &number);
    ASSERT_FALSE(number.isEmpty());
    const QString lotNumber = p.value("SELECT LOT FROM Inf_prop WHERE ID_PROP = :l", {{"l", Lot}}).toString();

    // Its report: the plantation's work, its area, the plants delivered, the date of the works.
    QTreeWidgetItem* prescription = p.node("C", number);
    ASSERT_TRUE(prescription);
    p.click(prescription);
    QTreeWidgetItem* reports = folderOf(p, prescription, "Rapports");
    ASSERT_TRUE(reports);
    p.doubleClick(reports);
    ASSERT_EQ(p.shownSheet(), Info_exec);
    Dataset* report = DataModule1->Inf_rap;
    ASSERT_EQ(report->state(), Dataset::State::Insert);
    auto* done = P::control<DbGrid>(Info_exec, "wwDBGrid1");
    auto* delivered = P::control<DbGrid>(Info_exec, "wwDBGrid2");
    ASSERT_TRUE(done && delivered);
    P::clickCell(done, 0, 0);
    P::key(done, Qt::Key_Down);
    ASSERT_EQ(done->model()->rowCount(), 1);
    P::typeInCell(done, 0, 0, "PLRE");
    P::typeInCell(done, 0, 3, "2,4");
    P::clickCell(delivered, 0, 0);
    P::key(delivered, Qt::Key_Down);
    ASSERT_EQ(delivered->model()->rowCount(), 1);
    P::typeInCell(delivered, 0, 0, "EPN-110-2");
    P::typeInCell(delivered, 0, 2, "2400");  // a thousand a hectare
    P::typeInCell(delivered, 0, 3, "2000");
    P::typeInCell(delivered, 0, 4, "2 m");
    P::typeInCell(delivered, 0, 5, "Manuelle");
    typeInto(P::control<QLineEdit>(Info_exec, "E_3"), "10/06/2025");
    typeInto(P::control<QLineEdit>(Info_exec, "E_4"), "85");
    typeInto(P::control<QLineEdit>(Info_exec, "E_2"), "2,4");
    P::chooseTab(P::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Page 3");
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_exec, "E_38"), "Coop"));
    typeInto(P::control<QLineEdit>(Info_exec, "E_42"), "13/06/2025");
    P::chooseTab(P::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Kyoto");
    QTest::mouseClick(P::control<QToolButton>(Info_exec, "Button4"), Qt::LeftButton);  // "Saisie automatique"
    P::press(P::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(report->isEditing()) << p.messages.shown.join(" | ").toStdString();

    // Stored as the demonstration's invoiced plantation and its report are.
    const QString demoPresc = p.value("SELECT MIN(D.NO_PRESC) FROM Demande D JOIN Banque_f F ON F.NO_PRESC = D.NO_PRESC AND "
                                      "F.NO_RAP = D.NO_RAP WHERE F.ETAT = 'PF' AND F.CODE_ACT = 'PLRE'")
                                  .toString();
    ASSERT_FALSE(demoPresc.isEmpty());
    QStringList stored;
    stored << unlike(p, "Inf_pres", "NO_PRESC = :n", number, demoPresc)
           << unlike(p, "Banque_t", "NO_PRESC = :n AND CODE_INT = '002'", number, demoPresc)
           << unlike(p, "Demande", "NO_PRESC = :n AND COALESCE(NO_RAP, '') = ''", number, demoPresc)
           << unlike(p, "Inf_rap", "NO_PRESC = :n", number, demoPresc)
           << unlike(p, "Banque_f", "NO_PRESC = :n AND CODE_ACT = 'PLRE'", number, demoPresc)
           << unlike(p, "Demande", "NO_PRESC = :n AND NO_RAP = '1'", number, demoPresc);
    EXPECT_EQ(stored, QStringList()) << stored.join("\n").toStdString();
    // The reports list finds the typed report by its land type and plant type as it finds the
    // demonstration's plantation.
    // The date typed in the report, written either way in a condition, finds it and the
    // demonstration's reports of that day.
    const QStringList sameDay = [&] {
        QSqlQuery q(p.db());
        DatasetSql::run(q, "SELECT NO_PRESC FROM Inf_rap WHERE NO_PRESC <> :n AND DATE_EXC = (SELECT DATE_EXC FROM Inf_rap "
                           "WHERE NO_PRESC = :n)",
                        {{"n", number}});
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }();
    for (const QString& condition : {QString("R.DATE_EXC = \"13/06/2025\""), QString("R.DATE_EXC = \"2025-06-13\"")}) {
        const QStringList found = listed(p.db(), "X", condition, "NO_PRESC");
        EXPECT_TRUE(found.contains(number)) << condition.toStdString();
        for (const QString& other : sameDay) EXPECT_TRUE(found.contains(other)) << condition.toStdString() << " " << other.toStdString();
    }
    for (const QString& code : {"X", "RP2"}) {
        const QString condition = code == "X" ? "R.TYPE_TERR = \"1\" AND T.CODE_ACT = \"PLRE\"" : "D.TYPE_PLANT = \"RC\"";
        const QStringList found = listed(p.db(), code, condition, "NO_PRESC");
        EXPECT_TRUE(found.contains(number)) << condition.toStdString();
        EXPECT_TRUE(found.contains(demoPresc)) << condition.toStdString();
    }

    // Invoiced as the invoicing window does it, for the lot's agency.
    Invoicing invoicing(p.db(), Invoicing::Mode::Invoice);
    invoicing.prepare();  // as the window does when it opens
    Dataset list(p.db());
    invoicing.refresh(list, {});
    Invoicing::CommitInput input;
    for (const Invoicing::Line& line : invoicing.lines(list))
        if (line.noPresc == number) input.lines << line;
    ASSERT_EQ(input.lines.size(), 1);
    input.agencyId = p.value("SELECT A.ID FROM agence A, Municipa M, Inf_prop L WHERE L.ID_PROP = :l AND "
                             "M.CODE_MUNIC = L.MUNICIP AND A.CODE = SUBSTR(M.AGENCE, 1, 2) AND A.PROGRAMME = 'AR'",
                             {{"l", Lot}})
                          .toLongLong();
    input.dateText = "2025-06-20";
    input.numberText = input.proposedNumber = invoicing.proposal(input.agencyId, input.dateText, nullptr);
    const Invoicing::CommitResult invoiced = invoicing.commit(input);
    ASSERT_TRUE(invoiced.committed) << p.messages.shown.join(" | ").toStdString();

    // The demonstration's invoice with a plantation report, transferred first: the shapes to meet.
    Province province(p.db());
    QStringList why;
    const qlonglong demoInvoice = p.value("SELECT ID FROM Facture WHERE NUMERO = (SELECT MIN(NO_FACT) FROM Banque_f "
                                          "WHERE NO_PRESC = :d AND ETAT = 'PF')",
                                          {{"d", demoPresc}})
                                      .toLongLong();
    ASSERT_TRUE(demoInvoice);
    const TransferSelection demo = province.load(demoInvoice);
    // Only its files are wanted: a prescription of it that the province refuses on purpose matters not.
    const QString demoFolder = province.validate(demo, &why, false);
    ASSERT_FALSE(demoFolder.isEmpty()) << why.join("\n").toStdString();
    const auto demoFiles = province.transfer(demo, demoFolder);

    why.clear();
    const TransferSelection typed =
        province.load(p.value("SELECT ID FROM Facture WHERE NUMERO = :f", {{"f", invoiced.number}}).toLongLong());
    ASSERT_EQ(typed.lines.size(), 1);
    const QString typedFolder = province.validate(typed, &why);
    ASSERT_FALSE(typedFolder.isEmpty()) << why.join("\n").toStdString();
    const auto typedFiles = province.transfer(typed, typedFolder);

    // The typed values themselves, in the files' forms.
    const auto first = [&](const char* file, const char* field) {
        const auto records = recordsOf(typedFiles.value(file), number);
        return records.isEmpty() ? QString("(none)") : records[0].value(field);
    };
    const QString expected[][3] = {
        {"Presc.DBF", "NOPARC", "3"},        {"Presc.DBF", "SUPERF_P", "2.5"},      {"Presc.DBF", "TYPE_ECO", "MS22"},
        {"Sur.DBF", "LOT", lotNumber},        {"PLANTPR.DBF", "ESSENCE", "EPN"},     {"PLANTPR.DBF", "QTE_DEM", "5000"},
        {"PLANTPR.DBF", "DENSITE", "2000"},   {"PLANTPR.DBF", "ESPACE", "2 m"},      {"PLANTPR.DBF", "TYPE", "RC"},
        {"PLANTPR.DBF", "OBJ_REB", "ML"},     {"TRAITPR.DBF", "NBR_UNI", "2.5"},     {"TRAITPR.DBF", "TYPE_TERR", "1"},
        {"Rapport.DBF", "SUPERF_R", "2.4"},   {"Rapport.DBF", "REALISE", "C"},       {"Rapport.DBF", "DATE_R", "25061"},
        {"Plantex.DBF", "NO_STOCK", "EPN-110-2"}, {"Plantex.DBF", "QTE_LIV", "2400"}, {"Plantex.DBF", "ESPACE", "2 m"},
        {"Plantex.DBF", "DENSITE", "2000"},   {"Traitex.DBF", "NBR_UNI", "2.4"},     {"Traitex.DBF", "TYPE_TERR", "1"},
        {"Traitex.DBF", "QUALITE", "85"},     {"Traitex.DBF", "CODE_PRE", "AUCU"},   {"Traitex.DBF", "DATE_R", "25061"}};
    for (const auto& e : expected)
        EXPECT_EQ(first(e[0].toLatin1().constData(), e[1].toLatin1().constData()), e[2]) << e[0].toStdString() << "." << e[1].toStdString();

    for (const QString& name : AdministrativeTransfer::fileNames()) {
        const auto mine = recordsOf(typedFiles.value(name), number);
        ASSERT_FALSE(mine.isEmpty()) << name.toStdString() << " holds nothing of the typed prescription";
        const auto theirs = recordsOf(demoFiles.value(name), demoPresc);
        ASSERT_FALSE(theirs.isEmpty()) << name.toStdString() << " holds nothing of " << demoPresc.toStdString();
        for (auto field = theirs[0].cbegin(); field != theirs[0].cend(); ++field) {
            const QString value = mine[0].value(field.key());
            // A field the demonstration leaves empty shows no form to meet.
            if (field.value() == "None" || field.value().isEmpty()) continue;
            EXPECT_EQ(shape(value), shape(field.value()))
                << name.toStdString() << "." << field.key().toStdString() << ": typed « " << value.toStdString()
                << " », demonstration « " << field.value().toStdString() << " »";
        }
    }
}

// The typed prescription sent in a dispatch goes through the forest validation and transfer as the
// demonstration's dispatched prescriptions do: its stand classes, copied from the typed stand, are
// read by the province's field dictionary and written in the same shapes.
TEST_P(TypedWorksJourney, ATypedPrescriptionIsSentToTheForestSideAsTheDemonstrations)
{
    RunningProgram& p = program();
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    QString number;
    typePrescription(p, &number);
    ASSERT_FALSE(number.isEmpty());

    // Dispatched as the invoicing window does it in its dispatch mode, for the lot's agency.
    Invoicing dispatching(p.db(), Invoicing::Mode::Dispatch);
    dispatching.prepare();  // as the window does when it opens
    Dataset list(p.db());
    dispatching.refresh(list, {});
    Invoicing::CommitInput input;
    for (const Invoicing::Line& line : dispatching.lines(list))
        if (line.noPresc == number) input.lines << line;
    ASSERT_FALSE(input.lines.isEmpty());
    input.agencyId = p.value("SELECT A.ID FROM agence A, Municipa M, Inf_prop L WHERE L.ID_PROP = :l AND "
                             "M.CODE_MUNIC = L.MUNICIP AND A.CODE = SUBSTR(M.AGENCE, 1, 2) AND A.PROGRAMME = 'AR'",
                             {{"l", Lot}})
                          .toLongLong();
    input.dateText = "2025-06-20";
    input.numberText = input.proposedNumber = dispatching.proposal(input.agencyId, input.dateText, nullptr);
    const Invoicing::CommitResult sent = dispatching.commit(input);
    ASSERT_TRUE(sent.committed) << p.messages.shown.join(" | ").toStdString();
    const QString demoDispatch =
        p.value("SELECT MIN(NO_ENVOI) FROM Inf_pres WHERE NO_ENVOI IS NOT NULL AND NO_ENVOI <> :e", {{"e", sent.number}})
            .toString();
    ASSERT_FALSE(demoDispatch.isEmpty());

    ProvincialValidationContext context;
    context.main = p.db();
    context.validationConnection = QStringLiteral("journey_forest");
    context.columnKind = mainDatabaseColumnKind;
    // The forest file of a dispatch, read back: field names first, then its records.
    const auto forestFile = [&](const QString& noEnvoi, QStringList* why) {
        const TransferSelection s = TransferLoading::dispatch(p.db(), noEnvoi, TransferSelection::Destination::Forestier);
        const ForestValidationResult v = ForestValidation(context).run(s);
        *why << v.memo;
        if (v.stopped || v.folder.isEmpty()) return QVector<QStringList>();
        ForestTransfer transfer(p.db(), QSqlDatabase::database(context.validationConnection, false), v.folder,
                                mainDatabaseColumnKind);
        EXPECT_TRUE(transfer.run(s)) << transfer.error().toStdString();
        EXPECT_EQ(transfer.memo(), QStringList()) << noEnvoi.toStdString();
        QString error;
        const QVector<QStringList> rows = DbfReadBack::rows(v.folder + "/foretpre.dbf", &error);
        EXPECT_FALSE(rows.isEmpty()) << error.toStdString();
        return rows;
    };
    QStringList why;
    const QVector<QStringList> theirs = forestFile(demoDispatch, &why);
    why.clear();
    const QVector<QStringList> mine = forestFile(sent.number, &why);
    EXPECT_EQ(why, QStringList()) << why.join("\n").toStdString();
    DbConnection::closeConnection(context.validationConnection);
    ASSERT_GT(theirs.size(), 1);
    ASSERT_GT(mine.size(), 1);
    const auto recordOf = [](const QVector<QStringList>& file, const QString& noPresc) {
        QHash<QString, QString> record;
        for (int row = 1; row < file.size() && record.isEmpty(); ++row)
            if (file[row].value(file[0].indexOf("NO_PRESC")) == noPresc || noPresc.isEmpty())
                for (int c = 0; c < file[0].size(); ++c) record[file[0][c]] = file[row].value(c);
        return record;
    };
    const QHash<QString, QString> typed = recordOf(mine, number), demo = recordOf(theirs, QString());
    ASSERT_FALSE(typed.isEmpty());
    // The stand's height and age classes as the province reads them from the demonstration's "3" and "30".
    EXPECT_EQ(typed.value("HAUTEUR"), demo.value("HAUTEUR"));
    EXPECT_EQ(typed.value("AGE"), demo.value("AGE"));
    EXPECT_EQ(typed.value("TYPE_ECO"), "MS22");
    // Every code both hold has one shape; free texts (with blanks) and what was not typed are left.
    const auto blank = [](const QString& v) { return v == "None" || v.isEmpty(); };
    for (auto field = demo.cbegin(); field != demo.cend(); ++field) {
        if (blank(field.value()) || blank(typed.value(field.key())) || field.value().contains(' ')) continue;
        EXPECT_EQ(shape(typed.value(field.key())), shape(field.value()))
            << "foretpre.dbf." << field.key().toStdString() << ": typed « " << typed.value(field.key()).toStdString()
            << " », demonstration « " << field.value().toStdString() << " »";
    }
}

ON_BOTH_ENGINES(TypedWorksJourney);
