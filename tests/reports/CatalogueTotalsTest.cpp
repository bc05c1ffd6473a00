// The catalogue's reports at the figures of a large agency (the demonstration at 2 000 owners),
// printed to PDF and read back with pdftotext: every total a report prints is the database's own
// sum, written here apart from the reports' statements, and no text of any page runs into or over
// another. One data root serves every case.
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>

#include "CatalogueFixture.h"
#include "PdfWords.h"
#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "reports/LotLists.h"
#include "reports/ReportCatalogue.h"
#include "reports/WorksReportRequest.h"
#include "shell/DemoData.h"

namespace {

using TestSupport::PdfWord;
using Page = QVector<PdfWord>;

const QString Session = QStringLiteral("totaux-2000");

class CatalogueTotals : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        root_ = dir_->filePath(QStringLiteral("DataKaldo"));
        DemoData::Options options;
        options.owners = 2000;
        options.dataRoot = root_;
        if (!DemoData::createDataRoot(options, &error_)) return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue-totals"));
        db.setDatabaseName(QDir(root_).filePath(QStringLiteral("MDB/DataKaldo.mdb")));
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        DbConnection::addTextFunctions(db); // as the program opens its files
        if (ReportTemplates::installDefaults(root_, &error_) < 0) return;
        LotLists::rebuild(db);
        // Prescribed lines of an empty programme, both ways it is left empty: '' as a typed line
        // holds it, NULL as a programme cleared from its list leaves it.
        execSql(db, QStringLiteral("UPDATE Banque_t SET PROGRAM = '' WHERE ETAT = 'PS' AND ID % 5 = 0"));
        execSql(db, QStringLiteral("UPDATE Banque_t SET PROGRAM = NULL WHERE ETAT = 'PS' AND ID % 5 = 1"));
        // The parcel history prints the lots of the session's selection: all of them.
        execSql(db, QStringLiteral("INSERT INTO Sel_mult (CLE_SESSION, NO_ACT, NO_PROP, ID_PROP) SELECT :k, NO_ACT, "
                                   "NO_PROP, ID_PROP FROM Inf_prop"),
                {{"k", Session}});
    }

    static void TearDownTestSuite()
    {
        { QSqlDatabase::database(QStringLiteral("catalogue-totals"), false).close(); }
        QSqlDatabase::removeDatabase(QStringLiteral("catalogue-totals"));
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }

    static QSqlDatabase db() { return QSqlDatabase::database(QStringLiteral("catalogue-totals"), false); }

    static CatalogueSettings settings()
    {
        CatalogueSettings s;
        s.db = db();
        s.dataRoot = root_;
        s.imagesRoot = root_;
        s.selectionKey = Session;
        return s;
    }

    // A works report as the works dialog asks for it: the works of the catalogue (the first few
    // when given), the states given.
    static CatalogueRequest works(int kind, const QStringList& states, const QStringList& programmes = {},
                                  int first = 0)
    {
        WorksReportChoices choices;
        choices.kind = kind;
        choices.states = states;
        choices.programmes = programmes;
        choices.order = 0;
        const auto all = ReportTable::select(db(), QStringLiteral("SELECT CODE_INT, CODE_ACT, CODE_TRAV FROM TRAVAUX "
                                                                  "ORDER BY CODE_INT"));
        for (int r = 0; r < (first ? first : all->rowCount()); ++r)
            choices.works << WorksReportChoices::Work{all->value(r, 0).toString(), all->value(r, 1).toString(),
                                                      all->value(r, 2).toString()};
        return WorksReportRequest::build(choices, {});
    }

    // The request archived as PDF, read back word by word, with its template's captions.
    static QVector<Page> printed(CatalogueRequest request, QStringList* captions)
    {
        request.Ok_archive = true;
        Messages::Recorder messages;
        CatalogueFixture::RecordingScreens screens;
        const ReportCatalogue catalogue(settings());
        EXPECT_EQ(catalogue.run(request, screens, nullptr), ReportCatalogue::Outcome::Archived)
            << messages.shown.join('\n').toStdString();
        const CatalogueCodes::Code code = CatalogueCodes::lookup(request.Choix_rap);
        *captions = TestSupport::templateCaptions(QDir(root_).filePath("RTM/" + code.templateName + ".rtm"));
        return TestSupport::pdfWords(catalogue.archivePath());
    }

    static double sum(const QString& sql) { return queryValue(db(), sql).toDouble(); }
    // The lines of the statement, each one's amount to the cent as its documents give it, added:
    // the invoiced amount from SUPERFICIE, R_S, TAUX, R_P, R_D, else the quantity Q at the rate TAUX.
    static double lineAmounts(const QString& sql)
    {
        const auto lines = ReportTable::select(db(), sql);
        const bool invoiced = lines->fieldNames().contains(QStringLiteral("R_D"), Qt::CaseInsensitive);
        Decimal total;
        for (int r = 0; r < lines->rowCount(); ++r)
            total += invoiced ? LineAmounts::invoiced(lines->value(r, "SUPERFICIE"), lines->value(r, "R_S"),
                                                      lines->value(r, "TAUX"), lines->value(r, "R_P"),
                                                      lines->value(r, "R_D"))
                              : LineAmounts::atRate(lines->value(r, "Q"), lines->value(r, "TAUX"));
        return total.toDouble();
    }

    // The catalogue's reports in three groups, each printed in a test of its own (one data root
    // for the group): every total printed is the database's own sum, no text runs into another.
    enum class Group { Lists, WorksReports, Letters };
    static void everyPrintedTotal(Group group);

    static QTemporaryDir* dir_;
    static QString root_;
    static QString error_;
};

QTemporaryDir* CatalogueTotals::dir_ = nullptr;
QString CatalogueTotals::root_;
QString CatalogueTotals::error_;

// The words of the lowest line of the last page that prints the caption: the report's totals
// close it.
Page totalsLine(const QVector<Page>& pages, const QString& caption)
{
    const QStringList tokens = caption.split(' ', Qt::SkipEmptyParts);
    for (int p = pages.size() - 1; p >= 0; --p) {
        const Page& page = pages[p];
        for (int i = page.size() - int(tokens.size()); i >= 0; --i) {
            bool found = true;
            for (int k = 0; k < tokens.size() && found; ++k) found = page[i + k].text == tokens[k];
            if (found) return TestSupport::lineWords(page, page[i]);
        }
    }
    return {};
}

// The figures a line prints in the program's forms ("18 196.80", "9 528 295.55 $", "8 252 800"):
// a figure's words follow one another a blank apart, each group of three digits after the first,
// the decimals closing it, then its "$"; a word that cannot go on, or stands further off, starts
// the next.
QStringList figuresOf(const Page& line)
{
    static const QRegularExpression first(QStringLiteral("^\\d{1,3}(\\.\\d+)?$"));
    static const QRegularExpression group(QStringLiteral("^\\d{3}(\\.\\d+)?$"));
    QStringList figures;
    QString current;
    bool open = false;
    for (int i = 0; i < line.size(); ++i) {
        const PdfWord& w = line[i];
        const bool next = i > 0 && w.box.left() - line[i - 1].box.right() < 0.45 * line[i - 1].box.height();
        if (!current.isEmpty() && next && w.text == "$" && !current.endsWith('$')) {
            current += " $";
            open = false;
            continue;
        }
        if (!current.isEmpty() && next && open && group.match(w.text).hasMatch()) {
            current += ' ' + w.text;
            open = !w.text.contains('.');
            continue;
        }
        if (!current.isEmpty()) figures << current;
        current.clear();
        if (first.match(w.text).hasMatch()) {
            current = w.text;
            open = !w.text.contains('.');
        }
    }
    if (!current.isEmpty()) figures << current;
    return figures;
}

QString text(const Page& line)
{
    QStringList words;
    for (const PdfWord& w : line) words << w.text;
    return words.join(' ');
}

QString area(double v) { return Formats::grouped(v, 2); }
// A sum of works quantities, printed with the decimals it holds (two to three).
QString quantity(double v) { return Formats::quantity(Decimal::fromDouble(v).roundedHalfEven(3)); }
QString money(double v) { return Formats::currency(v); }
QString count(double v) { return Formats::grouped(v, 0); }

struct Total {
    QString caption;  // the words that head the totals' line
    QString figure;   // the database's sum, in the report's form
};

struct Case {
    QString name;
    CatalogueRequest request;
    QVector<Total> totals;
    QString everyPage = {};  // a word every page prints: the heading of a pass's columns
    QString heading = {};    // what the first page's heading says the report covers
};

void CatalogueTotals::everyPrintedTotal(Group group)
{
    auto banqueF = [&](const QString& what, const QString& states) {
        return sum(QStringLiteral("SELECT SUM(%1) FROM Banque_f T WHERE T.ETAT IN (%2)").arg(what, states));
    };
    // The works in progress at their rate of the works line's envelope.
    const QString inProgress = QStringLiteral("FROM Banque_r T JOIN Taux X ON X.CODE_INT = T.CODE_INT AND "
                                              "X.ENV_BUDGET = T.ENV_BUDGET WHERE T.ETAT = 'EX' AND T.SUPERF_F > 0");
    const double progressArea = sum("SELECT SUM(T.SUPERF_F) " + inProgress);
    const double progressAmount = lineAmounts("SELECT T.SUPERF_F AS Q, X.TAUX_AR AS TAUX " + inProgress);
    const double pfArea = banqueF("T.SUPERFICIE", "'PF'"), peArea = banqueF("T.SUPERFICIE", "'PE'");
    const QString invoicedLines = QStringLiteral("SELECT SUPERFICIE, R_S, TAUX, R_P, R_D FROM Banque_f WHERE ETAT = ");
    const double pfAmount = lineAmounts(invoicedLines + "'PF'"), peAmount = lineAmounts(invoicedLines + "'PE'");
    const QStringList done = {"PE - Exécuté", "PF - Facturé"};
    const QString programmes = "SELECT DISTINCT PROGRAM FROM Banque_t WHERE COALESCE(PROGRAM, '') <> ''";
    QStringList allProgrammes;
    const auto found = ReportTable::select(db(), programmes);
    for (int r = 0; r < found->rowCount(); ++r) allProgrammes << found->value(r, 0).toString();
    ASSERT_FALSE(allProgrammes.isEmpty());
    // The comparison of the first five works (one pass): their lines of a prescription, and what
    // was invoiced or executed of them.
    const QString five = "(SELECT CODE_INT FROM TRAVAUX ORDER BY CODE_INT LIMIT 5)";
    const QString chosenLines = "SELECT 1 FROM Banque_t B WHERE B.NO_PRESC = T.NO_PRESC AND B.NO_LIGNE = T.NO_LIGNE "
                                "AND B.CODE_INT IN " + five + " AND T.CODE_INT = B.CODE_INT";
    // The plants of the requests whose prescription has an invoiced line.
    const double invoicedPlants = sum("SELECT SUM(D.QUANTITE_P) FROM Demande D WHERE D.NO_PRESC IN "
                                      "(SELECT T.NO_PRESC FROM Banque_f T WHERE T.ETAT = 'PF')");
    // The prescribed works of the programme with the most programmed lines and of the empty programme
    // ('' or NULL), at their envelope's rate: the technician summary's "Sup. P" and "Mont. P" with
    // that programme chosen; the empty programme's alone when none is.
    const QString programme = queryValue(db(), "SELECT PROGRAM FROM Banque_t WHERE ETAT = 'PS' AND S_PROGRAM > 0 AND "
                                               "COALESCE(PROGRAM, '') <> '' GROUP BY PROGRAM ORDER BY COUNT(*) DESC, "
                                               "PROGRAM LIMIT 1").toString();
    ASSERT_FALSE(programme.isEmpty());
    const auto programmedOf = [](const QString& programmes) {
        return "FROM Banque_t T JOIN Taux X ON X.CODE_INT = T.CODE_INT AND X.ENV_BUDGET = T.ENV_BUDGET WHERE T.ETAT "
               "= 'PS' AND T.S_PROGRAM > 0 AND COALESCE(T.PROGRAM, '') IN (" + programmes +
               ") AND T.NO_PRESC IN (SELECT NO_PRESC FROM Inf_pres)";
    };
    const QString programmed = programmedOf("'', '" + programme + "'");
    const double programmedArea = sum("SELECT SUM(ROUND(T.S_PROGRAM, 2)) " + programmed);
    const double programmedAmount = sum("SELECT SUM(ROUND(ROUND(T.S_PROGRAM, 2) * X.TAUX_AR, 2)) " + programmed);
    ASSERT_GT(programmedAmount, 0);
    const QString emptyProgramme = programmedOf("''");
    const double emptyArea = sum("SELECT SUM(ROUND(T.S_PROGRAM, 2)) " + emptyProgramme);
    const double emptyAmount = sum("SELECT SUM(ROUND(ROUND(T.S_PROGRAM, 2) * X.TAUX_AR, 2)) " + emptyProgramme);
    ASSERT_GT(sum("SELECT COUNT(*) " + emptyProgramme + " AND T.PROGRAM IS NULL"), 0);
    ASSERT_GT(sum("SELECT COUNT(*) " + emptyProgramme + " AND T.PROGRAM = ''"), 0);
    const QString listed = QStringLiteral("Total de la liste — ");
    // The heading of the works columns: the first work's activity code; of the invoices: their numbers.
    const QString firstWork = queryValue(db(), "SELECT CODE_ACT FROM TRAVAUX ORDER BY CODE_INT LIMIT 1").toString();
    const QString invoiceNumber = QStringLiteral("\\d{10}");

    const Case cases[] = {
        {"Liste des lots", {"L1"},
         {{"Total", area(sum("SELECT SUM(SUP_T) FROM Inf_prop"))}, {"Total", area(sum("SELECT SUM(SUP_P) FROM Inf_prop"))}}},
        {"Actions", {"A"},
         {{"Total", count(sum("SELECT SUM(NB_ACT) FROM Action"))}, {"Total", money(sum("SELECT SUM(VALEUR) FROM Action"))}}},
        {"Liste des peuplements", {"M"}, {{"Total", area(sum("SELECT SUM(SUPERF) FROM Inf_peup"))}}},
        {"Liste des prescriptions", {"C1"},
         {{"Total", quantity(sum("SELECT SUM(SUPERF_P) FROM Banque_t WHERE ETAT = 'PS'"))}}},
        {"Liste des rapports d'exécution", {"X"}, {{"Total", quantity(sum("SELECT SUM(SUPERFICIE) FROM Banque_f"))}}},
        {"Plants facturés par code de stock", {"RP2"},
         {{"Total", count(sum("SELECT SUM(D.QUANTITE_P) FROM Demande D WHERE EXISTS (SELECT 1 FROM Banque_f T "
                              "WHERE T.NO_PRESC = D.NO_PRESC AND T.NO_RAP = D.NO_RAP AND T.CODE_ACT = D.CODE_ACT)"))}}},
        {"Historique de parcelle", {"HP1"},
         {{"Total", quantity(sum("SELECT SUM(SUPERFICIE) FROM (SELECT SUPERFICIE FROM Banque_h UNION ALL "
                             "SELECT SUPERFICIE FROM Banque_f)"))},
          {"Total", money(lineAmounts("SELECT SUPERFICIE AS Q, TAUX FROM Banque_h UNION ALL "
                                      "SELECT SUPERFICIE AS Q, TAUX FROM Banque_f"))}}},
        {"Suivi des travaux", works(1, done),
         {{listed + "sup. (ha)", quantity(pfArea + peArea)}, {listed + "montant", money(pfAmount + peAmount)}},
         firstWork},
        {"Travaux en cours", works(6, {}),
         {{listed + "sup. (ha)", quantity(progressArea)}, {listed + "montant", money(progressAmount)}},
         firstWork},
        {"Prévus au plan d'aménagement", works(9, {}),
         {{listed + "sup. (ha)", quantity(sum("SELECT SUM(SUPERF_P) FROM Banque_t WHERE ETAT = 'PG'"))}},
         firstWork},
        {"Suivi comparatif", works(12, {}, allProgrammes, 5),
         {{listed + "prescrit", quantity(sum("SELECT SUM(T.SUPERF_P) FROM Banque_t T WHERE "
                                         "T.NO_PRESC IN (SELECT C.NO_PRESC FROM Inf_pres C) AND T.CODE_INT IN " + five))},
          {listed + "facturé", quantity(sum("SELECT SUM(T.SUPERFICIE) FROM Banque_f T WHERE T.ETAT <> 'PE' AND EXISTS (" +
                                        chosenLines + ")"))},
          {listed + "exécuté", quantity(sum("SELECT SUM(T.SUPERFICIE) FROM Banque_f T WHERE T.ETAT = 'PE' AND EXISTS (" +
                                        chosenLines + ")"))}},
         firstWork},
        {"Sommaire par no. de producteur", works(2, done),
         {{"Total", money(pfAmount)}, {"Total", money(peAmount)}, {"Total", money(progressAmount)},
          {"Total", money(pfAmount + peAmount + progressAmount)}}},
        {"Compte rendu par activité", works(4, done),
         {{"Total", quantity(pfArea)}, {"Total", money(pfAmount)}, {"Total", quantity(peArea)}, {"Total", money(peAmount)},
          {"Total", quantity(progressArea)}, {"Total", money(progressAmount)},
          {"Total", quantity(pfArea + peArea + progressArea)}, {"Total", money(pfAmount + peAmount + progressAmount)},
          {"Total", money(pfAmount + peAmount + emptyAmount)}}},
        {"Compte rendu par activité, avec le prescrit", works(4, {"PS - Prescrit", "PE - Exécuté", "PF - Facturé"}),
         {{"Total", quantity(pfArea)}, {"Total", quantity(peArea)}, {"Total", quantity(emptyArea)}, {"Total", money(emptyAmount)},
          {"Total", money(pfAmount + peAmount + emptyAmount)}},
         {},
         "Programmes : (vide) — États : PS, PE, PF"},
        {"Sommaire par technicien", works(11, done),
         {{"Total", quantity(pfArea)}, {"Total", money(pfAmount)}, {"Total", quantity(peArea)}, {"Total", money(peAmount)},
          {"Total", quantity(pfArea + peArea)}, {"Total", money(pfAmount + peAmount)}}},
        {"Sommaire par technicien d'une programmation", works(11, {"PS - Prescrit"}, {programme}),
         {{"Total", quantity(programmedArea)}, {"Total", money(programmedAmount)}},
         {},
         "Programmes : " + programme + ", (vide) — États : PS"},
        {"Sommaire par technicien sans programmation choisie", works(11, {"PS - Prescrit"}),
         {{"Total", quantity(emptyArea)}, {"Total", money(emptyAmount)}},
         {},
         "Programmes : (vide) — États : PS"},
        {"Sommaire par technicien d'une programmation, avec l'exécuté et le facturé",
         works(11, {"PS - Prescrit", "PE - Exécuté", "PF - Facturé"}, {programme}),
         {{"Total", quantity(pfArea)}, {"Total", money(pfAmount)}, {"Total", quantity(peArea)}, {"Total", money(peAmount)},
          {"Total", quantity(programmedArea)}, {"Total", money(programmedAmount)}}},
        {"Détail par facture", works(5, {"PF - Facturé"}), {{"Total de la liste", money(pfAmount)}}, invoiceNumber},
        {"Plants par type de plant", works(7, done), {{listed + "plants", count(invoicedPlants)}}},
        // The letters print no total: their long work names and wide codes stay in their columns.
        {"Participation du propriétaire", {"C2"}, {}},
        {"Travaux facturés", {"E"}, {}},
    };
    static const QStringList lists{"L1", "A", "M", "C1", "X", "RP2", "HP1"}, letters{"C2", "E"};
    const auto groupOf = [&](const Case& c) {
        return lists.contains(c.request.Choix_rap) ? Group::Lists
               : letters.contains(c.request.Choix_rap) ? Group::Letters : Group::WorksReports;
    };
    int printedCases = 0;
    for (const Case& c : cases) {
        if (groupOf(c) != group) continue;
        ++printedCases;
        SCOPED_TRACE(c.name.toStdString());
        QStringList captions;
        const QVector<Page> pages = printed(c.request, &captions);
        ASSERT_FALSE(pages.isEmpty());
        for (const Total& total : c.totals) {
            const Page line = totalsLine(pages, total.caption);
            EXPECT_TRUE(figuresOf(line).contains(total.figure))
                << total.caption.toStdString() << " " << total.figure.toStdString() << " not on the line: "
                << text(line).toStdString();
        }
        if (!c.heading.isEmpty()) {
            QStringList words;
            for (const PdfWord& w : pages.first()) words << w.text;
            EXPECT_TRUE(words.join(' ').contains(c.heading)) << "heading not printed: " << c.heading.toStdString();
        }
        if (!c.everyPage.isEmpty()) {
            const QRegularExpression heading("^(" + c.everyPage + ")$");
            QList<int> without;
            for (int p = 0; p < pages.size(); ++p)
                if (std::none_of(pages[p].cbegin(), pages[p].cend(),
                                 [&](const PdfWord& w) { return heading.match(w.text).hasMatch(); }))
                    without << p + 1;
            EXPECT_TRUE(without.isEmpty()) << without.size() << " pages of " << pages.size() << " without "
                                           << c.everyPage.toStdString() << ", the first " << without.value(0);
        }
        // A text column running up to the next prints its text glued to the next value, which no
        // overlap shows ("Saint-Aubin-des-Bois0303507230191").
        static const QRegularExpression glued(QStringLiteral("[^\\d\\s.,$/()-]\\d{10}"));
        QStringList gluedWords;
        for (const Page& page : pages)
            for (const PdfWord& w : page)
                if (glued.match(w.text).hasMatch()) gluedWords << w.text;
        EXPECT_TRUE(gluedWords.isEmpty()) << gluedWords.mid(0, 10).join(' ').toStdString();
        const QStringList faults = TestSupport::printFaults(pages, captions);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << pages.size() << " pages:\n"
                                      << faults.mid(0, 20).join('\n').toStdString();
    }
    EXPECT_GE(printedCases, 2) << "the group's reports were printed";
}

TEST_F(CatalogueTotals, EveryPrintedTotalIsTheDatabasesOwnSum) { everyPrintedTotal(Group::Lists); }

TEST_F(CatalogueTotals, EveryPrintedTotalOfTheWorksReportsIsTheDatabasesOwnSum) { everyPrintedTotal(Group::WorksReports); }

TEST_F(CatalogueTotals, TheLettersPrintNoTextOverAnother) { everyPrintedTotal(Group::Letters); }

} // namespace

namespace {

// "Détail par facture" at 2 000 owners, page by page: the rows of a pass of fifteen invoices fill
// their pages, and the pass's "Total" line, printed once at its end, gives each invoice's total
// once: the sum of the invoice's lines, each to the cent.
TEST_F(CatalogueTotals, DetailByInvoiceFillsItsPagesAndTotalsEachInvoiceOnce)
{
    QStringList captions;
    const QVector<Page> pages = printed(works(5, {"PF - Facturé"}), &captions);
    ASSERT_FALSE(pages.isEmpty());
    const auto lines = ReportTable::select(
        db(), QStringLiteral("SELECT T.NO_FACT, T.SUPERFICIE, T.R_S, T.TAUX, T.R_P, T.R_D FROM Banque_f T, Inf_pres C, "
                             "Inf_prop L, Inf_prod P, Municipa M WHERE T.no_presc = C.No_presc AND C.id_prop = L.Id_prop "
                             "AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND T.ETAT = 'PF'"));
    // Each invoice's lines, each to the cent as the invoice gives it.
    QMap<QString, Decimal> byInvoice;
    for (int r = 0; r < lines->rowCount(); ++r)
        byInvoice[lines->value(r, "NO_FACT").toString()] +=
            LineAmounts::invoiced(lines->value(r, "SUPERFICIE"), lines->value(r, "R_S"), lines->value(r, "TAUX"),
                                  lines->value(r, "R_P"), lines->value(r, "R_D"));
    ASSERT_GT(byInvoice.size(), 15); // more than one pass
    QStringList expected;
    for (const Decimal& amount : byInvoice) expected << money(amount.toDouble());
    const int invoiceCount = byInvoice.size();
    // A row prints its one amount; a pass's "Total" line an amount for each of its invoices.
    QStringList totals;
    QVector<int> rowsOn(pages.size());
    QVector<bool> endsPass(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        int dollars = 0, onTotals = 0;
        for (const PdfWord& w : pages[p]) {
            dollars += w.text == QLatin1String("$");
            if (w.text != QLatin1String("Total")) continue;
            const Page line = TestSupport::lineWords(pages[p], w);
            const QStringList figures = figuresOf(line);
            onTotals += figures.size();
            if (text(line).startsWith(QLatin1String("Total de la liste"))) continue;
            endsPass[p] = true;
            totals += figures;
        }
        rowsOn[p] = dollars - onTotals;
    }
    EXPECT_EQ(std::count(endsPass.cbegin(), endsPass.cend(), true), (invoiceCount + 14) / 15);
    std::sort(totals.begin(), totals.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(totals, expected);
    EXPECT_EQ(std::accumulate(rowsOn.cbegin(), rowsOn.cend(), 0), lines->rowCount());
    // Within a pass the rows fill their pages: only a pass's last page may be short.
    QStringList shortPages;
    for (int p = 0; p + 1 < pages.size(); ++p)
        if (!endsPass[p] && rowsOn[p] < 15) shortPages << QStringLiteral("%1 (%2 rows)").arg(p + 1).arg(rowsOn[p]);
    EXPECT_TRUE(shortPages.isEmpty()) << shortPages.size() << " short pages of " << pages.size() << ": "
                                      << shortPages.mid(0, 10).join(", ").toStdString();
}

} // namespace
