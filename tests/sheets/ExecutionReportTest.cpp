// The execution-report sheet's work on the data module's datasets, on both engines: the reload of
// a report's details, works taken from the prescription or the catalogue, invoices, the type
// reports, the carbon-plantation defaults, the duplicate and the new report's prescription.
#include <QObject>
#include <memory>

#include "../shell/EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/ExecutionReport.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/RecordRules.h"
#include "shell/rules/RuleContext.h"

namespace {

// P1 has reports 1 and 2, with its lines in Banque_f. P2 has one report, whose only line is in
// Banque_h.
const QString P1 = QStringLiteral("0101A01240001");
const QString P2 = QStringLiteral("0101A01240002");

class ExecutionReportTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        if (IsSkipped()) return;
        // Tests set Mode_administrateur and No_presc_courant, so this global state is cleared
        // before and after each test.
        Global_v::reset();
        // Bound as :p1 and :p2 in the seeding statements below.
        const QVariantMap keys{{"p1", P1}, {"p2", P2}};
        // Banque_t holds P1's two prescribed works, both in state PS. Demande gives report 1 of P1
        // 1200 + 800 plants and report 2 five. Fiche_ty rows are keyed by works code in NO_PRESC:
        // '012' has one row and '057' has two.
        for (const char* sql : {
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, FEUILLET) VALUES ('LOT0000001', '0001', '01', '7', '21L05')",
                 "INSERT INTO Inf_pres (NO_PRESC, ID_PROP) VALUES (:p1, 'LOT0000001')",
                 "INSERT INTO Inf_pres (NO_PRESC, ID_PROP) VALUES (:p2, 'LOT0000001')",
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, EFF_TRAIT) VALUES (:p1, '1', NULL)",
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, EFF_TRAIT, DATE_EXC) VALUES (:p1, '2', '75', '2024-06-01')",
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p2, '1')",
                 "INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP, DEROG_REG) VALUES (:p1, '1', 'un', 'N')",
                 "INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP, DEROG_REG) VALUES (:p1, '2', 'deux', 'O')",
                 "INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP) VALUES (:p2, '1', 'archivé')",
                 "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT, ACTIF, TAUX) VALUES "
                 "('057', 'PC', 'PC-01', 'Précommerciale', 1, 12), ('012', 'EC', 'EC-02', 'Éclaircie', 1, 5)",
                 "INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_SUBV, TAUX_TECH) VALUES ('057', 'AR', 410, 95), "
                 "('012', 'AR', 300, 50)",
                 "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ENV_BUDGET, CLASSE_T, ETAT) VALUES "
                 "(:p1, '2', '057', 'AR', '3', 'PS'), (:p1, '1', '012', 'AR', '', 'PS')",
                 "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, ID_ARC) VALUES "
                 "(:p1, '1', '1', 'EC', '012', 'AR', 'PE', 'ARC1'), (:p1, '1', '2', 'PC', '057', 'AR', 'PE', NULL)",
                 "INSERT INTO Banque_h (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ETAT) VALUES "
                 "(:p2, '1', '1', 'EC', '012', 'PF')",
                 "INSERT INTO Demande (NO_PRESC, NO_RAP, QUANTITE_E) VALUES (:p1, '1', 1200), (:p1, '1', 800), "
                 "(:p1, '2', 5)",
                 "INSERT INTO Fiche_ty (NO_PRESC, EFF_TRAIT, EQUIP) VALUES ('012', '60', 'Scie'), ('057', '80', NULL), "
                 "('057', '81', 'Autre')",
             })
            execSql(db(), QString::fromUtf8(sql), keys);
        // Order matters here: the catalogue's datasets are created on db(), then the record rules
        // are attached to them, then the sheet is built on them.
        data_.createCatalogue(&owner_, db());
        RecordRules::attach(data_, context_);
        report_ = std::make_unique<ExecutionReport>(data_);
        // The recorder keeps what the sheet shows and asks, and answers its questions from its
        // answers list.
        messages_ = std::make_unique<Messages::Recorder>();
    }
    void TearDown() override
    {
        // Torn down in reverse order, with the catalogue destroyed only after the sheet that uses
        // it.
        messages_.reset();
        report_.reset();
        data_.destroyCatalogue();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    // The reports of a prescription, positioned on one, as the search tree leaves them.
    void show(const QString& presc, const QString& rap)
    {
        // Inf_rap is closed first so that open() picks up the new Pno_presc. refresh() then
        // reloads the details of whichever report locate() made current.
        data_.Inf_rap->close();
        data_.Inf_rap->setParam(QStringLiteral("Pno_presc"), presc);
        data_.Inf_rap->open();
        data_.Inf_rap->locate(QStringLiteral("NO_RAP"), rap);
        report_->refresh();
    }
    QString value(const QString& sql, const QVariantMap& v = {}) { return queryValue(db(), sql, v).toString(); }
    QString banqueT(const QString& line)
    {
        // State of P1's prescribed work with the given line number.
        return value(QStringLiteral("SELECT ETAT FROM Banque_t WHERE NO_PRESC = :p AND NO_LIGNE = :l"), {{"p", P1}, {"l", line}});
    }

    QObject owner_;
    DatasetCatalogue data_;
    RuleContext context_;
    std::unique_ptr<ExecutionReport> report_;
    std::unique_ptr<Messages::Recorder> messages_;
};

TEST_P(ExecutionReportTest, DetailsFollowTheReport)
{
    struct Case {
        const char* presc;
        const char* rap;
        ExecutionReport::LinesFrom from;
        int lines, plants;
        const char* memo;
        const char* table;
    };
    // The byte arrays live for the whole test, so the constData() pointers held by the cases stay
    // valid.
    const QByteArray p1 = P1.toLatin1(), p2 = P2.toLatin1();
    // For P1-2, which has no lines, Banque_f is still the table for new lines. For an unknown
    // prescription no report is current, so every count is 0 and the memo is empty.
    const Case cases[] = {
        {p1.constData(), "1", ExecutionReport::LinesFrom::Banque_f, 2, 2, "un", "Banque_f"},
        {p2.constData(), "1", ExecutionReport::LinesFrom::Banque_h, 1, 0, "archivé", "Banque_h"},
        {p1.constData(), "2", ExecutionReport::LinesFrom::Banque_f, 0, 1, "deux", "Banque_f"},  // no lines: new ones go to Banque_f
        {"9999999999999", "1", ExecutionReport::LinesFrom::Banque_f, 0, 0, "", "Banque_f"},   // no current report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.presc) + "-" + c.rap);
        show(QLatin1String(c.presc), QLatin1String(c.rap));
        EXPECT_EQ(report_->linesFromHistory(), c.from == ExecutionReport::LinesFrom::Banque_h);
        EXPECT_EQ(data_.Banque_f->recordCount(), c.lines);
        EXPECT_TRUE(data_.Banque_f->sql().contains(QLatin1String(c.table))) << data_.Banque_f->sql();
        EXPECT_EQ(data_.Demande_exec->recordCount(), c.plants);
        EXPECT_EQ(data_.Rap_memo->value(QStringLiteral("DESCRIP")).toString(), QString::fromUtf8(c.memo));
    }
    // After the unknown prescription, the loaded keys read back as these dash forms rather than
    // the last real keys.
    EXPECT_EQ(report_->loadedPrescription(), QStringLiteral("----"));
    EXPECT_EQ(report_->loadedReport(), QStringLiteral("-"));
    // A key with a quote is bound, not pasted into the statement.
    show(QStringLiteral("x' OR '1'='1"), QStringLiteral("1"));
    // The whole quoted text is matched as a prescription number and finds nothing.
    EXPECT_EQ(data_.Banque_f->recordCount(), 0);
}

TEST_P(ExecutionReportTest, TypingInTheReportKeepsThePendingLine)
{
    show(P1, QStringLiteral("2"));
    ASSERT_TRUE(data_.Inf_rap->edit());
    ASSERT_TRUE(data_.Banque_f->append());
    data_.Banque_f->field(QStringLiteral("CODE_INT")).setValue(QStringLiteral("057"));
    data_.Banque_f->field(QStringLiteral("ENV_BUDGET")).setValue(QStringLiteral("AR"));
    data_.Banque_f->field(QStringLiteral("SUPERFICIE")).setValue(3.5);
    data_.Inf_rap->field(QStringLiteral("EFF_TRAIT")).setValue(QStringLiteral("90"));
    // The same report is still current, so there is no reload and the pending Banque_f insert
    // survives.
    EXPECT_FALSE(report_->refreshIfReportChanged());
    EXPECT_EQ(data_.Banque_f->state(), Dataset::State::Insert);
    ASSERT_TRUE(data_.Inf_rap->post());  // the pending line is saved with the report
    // A count of 1 shows that posting the report also saved the pending line.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = '2'"), {{"p", P1}}), "1");
    // Moving to another report, or reopening the same one, reloads.
    data_.Inf_rap->locate(QStringLiteral("NO_RAP"), QStringLiteral("1"));
    // Another report is now current, so the details reload: report 1 of P1 has two lines.
    EXPECT_TRUE(report_->refreshIfReportChanged());
    EXPECT_EQ(data_.Banque_f->recordCount(), 2);
    data_.Inf_rap->close();
    data_.Inf_rap->open();
    data_.Inf_rap->locate(QStringLiteral("NO_RAP"), QStringLiteral("1"));
    EXPECT_TRUE(report_->refreshIfReportChanged());
}

TEST_P(ExecutionReportTest, TakingAPrescribedWorkMarksItOnceTheLineIsSaved)
{
    // The cancelled run comes first and must leave Banque_t at PS, so the saved run starts from
    // the same data.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        show(P1, QStringLiteral("2"));
        // False here, for an existing report; InsertBelongsToTheShownPrescription passes true
        // before insert().
        report_->prepareEditing(false);
        ASSERT_TRUE(data_.Inf_rap->edit());
        ASSERT_TRUE(data_.Banque_f->append());
        ASSERT_TRUE(data_.Liste_trav->locate(QStringLiteral("Code_act"), QStringLiteral("PC")));
        ASSERT_TRUE(report_->takePrescribedWork(*data_.Liste_trav));
        Dataset& line = *data_.Banque_f;
        EXPECT_EQ(line.field(QStringLiteral("NO_LIGNE")).asString(), QStringLiteral("2"));
        EXPECT_EQ(line.field(QStringLiteral("CODE_ACT")).asString(), QStringLiteral("PC"));
        EXPECT_EQ(line.field(QStringLiteral("CODE_TRAV")).asString(), QStringLiteral("PC-01"));
        EXPECT_EQ(line.field(QStringLiteral("CODE_INT")).asString(), QStringLiteral("057"));
        EXPECT_EQ(line.field(QStringLiteral("ENV_BUDGET")).asString(), QStringLiteral("AR"));
        EXPECT_EQ(line.field(QStringLiteral("CLASSE_T")).asString(), QStringLiteral("3"));
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_TECH")).asFloat(), 95);  // rate type "G" of a new line
        EXPECT_DOUBLE_EQ(line.field(QStringLiteral("TAUX_EXEC")).asFloat(), 410);
        EXPECT_EQ(banqueT("2"), QStringLiteral("PS")) << "not before the line is saved";
        if (save) {
            ASSERT_TRUE(data_.Inf_rap->post());
            EXPECT_EQ(banqueT("2"), QStringLiteral("PE"));
        } else {
            data_.Banque_f->cancel();
            data_.Inf_rap->cancel();
            EXPECT_EQ(banqueT("2"), QStringLiteral("PS"));
        }
        EXPECT_EQ(banqueT("1"), QStringLiteral("PS")) << "the other prescribed work is untouched";
    }
}

TEST_P(ExecutionReportTest, CatalogueWorkAndEnvelopeNeedAPrescribedLine)
{
    show(P1, QStringLiteral("2"));
    ASSERT_TRUE(data_.Inf_rap->edit());
    ASSERT_TRUE(data_.Banque_f->append());
    data_.wwTravaux->open();
    ASSERT_TRUE(data_.wwTravaux->locate(QStringLiteral("CODE_INT"), QStringLiteral("012")));
    // No prescribed work has been taken yet, so both calls refuse with the same message and
    // CODE_INT stays empty.
    EXPECT_FALSE(report_->replaceWork(*data_.wwTravaux));
    EXPECT_FALSE(report_->envelopeChosen(QStringLiteral("G")));
    EXPECT_EQ(messages_->shown, (QStringList{"Vous devez sélectionner un travail prescrit !!", "Vous devez sélectionner un travail prescrit !!"}));
    EXPECT_TRUE(data_.Banque_f->field(QStringLiteral("CODE_INT")).asString().isEmpty());

    // Once taken from the prescription, the catalogue work replaces it with its rates.
    report_->prepareEditing(false);
    ASSERT_TRUE(data_.Liste_trav->locate(QStringLiteral("Code_act"), QStringLiteral("PC")));
    ASSERT_TRUE(report_->takePrescribedWork(*data_.Liste_trav));
    // Catalogue work 012 sets CODE_ACT to EC and takes Taux 012/AR: technical 50, execution 300.
    ASSERT_TRUE(report_->replaceWork(*data_.wwTravaux));
    EXPECT_EQ(data_.Banque_f->field(QStringLiteral("CODE_ACT")).asString(), QStringLiteral("EC"));
    EXPECT_DOUBLE_EQ(data_.Banque_f->field(QStringLiteral("TAUX_TECH")).asFloat(), 50);
    EXPECT_DOUBLE_EQ(data_.Banque_f->field(QStringLiteral("TAUX_EXEC")).asFloat(), 300);
    // Type T keeps the technical rate and zeroes the execution rate.
    EXPECT_TRUE(report_->envelopeChosen(QStringLiteral("T")));
    EXPECT_DOUBLE_EQ(data_.Banque_f->field(QStringLiteral("TAUX_EXEC")).asFloat(), 0);
}

TEST_P(ExecutionReportTest, InvoiceListForTheAdministratorOnly)
{
    struct Case {
        bool administrator;
        const char* state;
        bool opens;
    };
    const Case cases[] = {{true, "PE", true}, {true, "PF", true}, {false, "PE", false}, {true, "PS", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.administrator ? " admin" : " technicien"));
        // The state is changed in the table before show(), so the reload reads it.
        execSql(db(), QStringLiteral("UPDATE Banque_f SET ETAT = :e WHERE NO_LIGNE = '1'"), {{"e", QLatin1String(c.state)}});
        show(P1, QStringLiteral("1"));
        messages_->shown.clear();
        EXPECT_EQ(report_->invoiceListMayOpen(c.administrator), c.opens);
        EXPECT_EQ(messages_->shown.isEmpty(), c.opens);
        if (!c.opens) EXPECT_EQ(messages_->shown.value(0), QStringLiteral("Vous ne pouvez pas effectuer cette opération"));
    }
    // In administrator mode, choosing an invoice sets the current line to PF; after the report's
    // post, the line is stored with NO_FACT 'F-0001'.
    Global_v::Mode_administrateur = true;
    ASSERT_TRUE(data_.Inf_rap->edit());
    report_->invoiceChosen(QStringLiteral("F-0001"));
    EXPECT_EQ(data_.Banque_f->field(QStringLiteral("ETAT")).asString(), QStringLiteral("PF"));
    ASSERT_TRUE(data_.Inf_rap->post());
    EXPECT_EQ(value(QStringLiteral("SELECT ETAT FROM Banque_f WHERE NO_FACT = 'F-0001'")), QStringLiteral("PF"));
}

TEST_P(ExecutionReportTest, TypeReportsFillTheEmptyFieldsFirstLineFirst)
{
    show(P1, QStringLiteral("1"));
    // Outside editing the call returns an empty string and writes nothing to the report.
    EXPECT_TRUE(report_->fillFromTypeReports().isEmpty()) << "nothing outside editing";
    EXPECT_TRUE(data_.Inf_rap->value(QStringLiteral("EFF_TRAIT")).toString().isEmpty());
    ASSERT_TRUE(data_.Inf_rap->edit());
    data_.Inf_rap->field(QStringLiteral("RESP_EX")).setValue(QStringLiteral("JD"));
    int filled = 0;
    EXPECT_EQ(report_->fillFromTypeReports(&filled), QStringLiteral("EC/PC/"));
    EXPECT_GE(filled, 2) << "the count the button tells";
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("EFF_TRAIT")).toString(), QStringLiteral("60")) << "first line's work";
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("EQUIP")).toString(), QStringLiteral("Scie"));
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("RESP_EX")).toString(), QStringLiteral("JD")) << "typed values stay";
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("NO_PRESC")).toString(), P1);
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("NO_RAP")).toString(), QStringLiteral("1"));
    // Every field it can fill is already filled, so the count is 0.
    report_->fillFromTypeReports(&filled);
    EXPECT_EQ(filled, 0) << "nothing left to fill";
}

TEST_P(ExecutionReportTest, CarbonDefaultsFromTheLotAndLine)
{
    // wwInf_prop is opened so the lot's FEUILLET can be read. CLASSE_T '2' on every line becomes
    // TYPE_TERR '2'. fillCarbonDefaults leaves the report in edit.
    data_.wwInf_prop->open();
    execSql(db(), QStringLiteral("UPDATE Banque_f SET CLASSE_T = '2'"));
    show(P1, QStringLiteral("1"));
    ASSERT_TRUE(report_->fillCarbonDefaults());
    Dataset& r = *data_.Inf_rap;
    EXPECT_TRUE(r.isEditing());
    EXPECT_EQ(r.value(QStringLiteral("FEUILLET")).toString(), QStringLiteral("21L05"));
    EXPECT_EQ(r.value(QStringLiteral("TYPE_TERR")).toString(), QStringLiteral("2"));
    EXPECT_EQ(r.value(QStringLiteral("CODE_PRE")).toString(), QStringLiteral("AUCU"));
    EXPECT_EQ(r.value(QStringLiteral("AN_PREP")).toString(), QStringLiteral("0"));
    EXPECT_EQ(r.value(QStringLiteral("REG_KYO")).toString(), QStringLiteral("N"));
    EXPECT_EQ(r.value(QStringLiteral("DATUM")).toString(), QStringLiteral("1983"));
}

TEST_P(ExecutionReportTest, DuplicateCopiesTheReportAndItsTextOrNothing)
{
    const auto count = [this](const char* table) {
        // The table name is pasted into the statement, but only literal names from this test reach
        // it.
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NO_PRESC = :p").arg(QLatin1String(table)), {{"p", P1}});
    };
    show(P1, QStringLiteral("2"));
    // Within the report's edit: refused before the question, the typed value neither saved nor lost.
    ASSERT_TRUE(data_.Inf_rap->edit());
    data_.Inf_rap->field(QStringLiteral("EFF_TRAIT")).setValue(QStringLiteral("99"));
    // While the report is in edit, duplicate() refuses before asking anything, and the typed 99 is
    // neither posted nor lost.
    EXPECT_FALSE(report_->duplicate());
    EXPECT_TRUE(messages_->asked.isEmpty());
    ASSERT_EQ(messages_->shown.size(), 1);
    EXPECT_TRUE(messages_->shown.first().startsWith(QStringLiteral("Enregistrez (✔) ou annulez (✘)")));
    EXPECT_TRUE(data_.Inf_rap->isEditing());
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("EFF_TRAIT")).toString(), QStringLiteral("99"));
    EXPECT_EQ(count("Inf_rap"), QStringLiteral("2"));
    data_.Inf_rap->cancel();

    messages_->answers = {Messages::Answer::No};
    // Answering No copies nothing.
    EXPECT_FALSE(report_->duplicate());
    EXPECT_EQ(count("Inf_rap"), QStringLiteral("2"));

    // A step that fails leaves neither report nor text.
    int posts = 0;
    // Throws on the second post the memo dataset sees. The failed duplicate must leave both counts
    // as they were and report 2 still current.
    data_.Rap_memo->beforePost = [&posts](Dataset&) {
        if (++posts == 2) throw SilentAbort{};
    };
    EXPECT_FALSE(report_->duplicate());
    EXPECT_EQ(count("Inf_rap"), QStringLiteral("2"));
    EXPECT_EQ(count("Rap_mem"), QStringLiteral("2"));
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("NO_RAP")).toString(), QStringLiteral("2"));
    data_.Rap_memo->beforePost = nullptr;

    Global_v::No_presc_courant = P2;  // the last node clicked was another prescription
    // The copy goes to the shown prescription P1, not to the global P2, as report 3. It copies
    // EFF_TRAIT and DATE_EXC from report 2 and memo 'deux'/'O', but no works lines.
    ASSERT_TRUE(report_->duplicate());
    EXPECT_EQ(value(QStringLiteral("SELECT EFF_TRAIT || DATE_EXC FROM Inf_rap WHERE NO_PRESC = :p AND NO_RAP = '3'"), {{"p", P1}}),
              QStringLiteral("752024-06-01"));
    EXPECT_EQ(value(QStringLiteral("SELECT DESCRIP || DEROG_REG FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = '3'"), {{"p", P1}}),
              QStringLiteral("deuxO"));
    EXPECT_EQ(count("Rap_mem"), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_RAP = '3'")), QStringLiteral("0"));
}

TEST_P(ExecutionReportTest, InsertBelongsToTheShownPrescription)
{
    Global_v::No_presc_courant = P2;
    show(P1, QStringLiteral("1"));
    // true here, before insert(). The new report takes the shown P1 and the next number after 1
    // and 2. Liste_trav then lists P1's two prescribed works.
    report_->prepareEditing(true);
    ASSERT_TRUE(data_.Inf_rap->insert());
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("NO_PRESC")).toString(), P1);
    EXPECT_EQ(data_.Inf_rap->value(QStringLiteral("NO_RAP")).toString(), QStringLiteral("3"));
    EXPECT_EQ(Global_v::Champ_cle_courant, QStringLiteral("ID_TRAVAUX"));
    EXPECT_EQ(data_.Liste_trav->recordCount(), 2);
}

TEST_P(ExecutionReportTest, ArchivedLinesTakeNoNewLineAndKeepTheirReport)
{
    show(P2, QStringLiteral("1"));
    ASSERT_TRUE(report_->linesFromHistory());
    ASSERT_TRUE(data_.Inf_rap->edit());
    // P2's lines come from Banque_h, so append() is refused with one message that mentions
    // archivées. Deleting the report is refused too, and its row stays.
    EXPECT_FALSE(data_.Banque_f->append());
    ASSERT_EQ(messages_->shown.size(), 1);
    EXPECT_TRUE(messages_->shown.first().contains(QStringLiteral("archivées")));
    data_.Inf_rap->cancel();
    EXPECT_FALSE(data_.Inf_rap->deleteRecord());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :p"), {{"p", P2}}), QStringLiteral("1"));
}

TEST_P(ExecutionReportTest, PrintAndImportChecks)
{
    show(P1, QStringLiteral("1"));
    // Printing is allowed only outside edit and importing only inside it; each refusal shows its
    // own message, in this order.
    EXPECT_TRUE(report_->mayPrint());
    EXPECT_FALSE(report_->mayImport());
    ASSERT_TRUE(data_.Inf_rap->edit());
    EXPECT_FALSE(report_->mayPrint());
    EXPECT_TRUE(report_->mayImport());
    EXPECT_EQ(messages_->shown, (QStringList{"Vous devez être en édition/insertion.",
                                             "Vous devez sauvegarder votre rapport d'éxécution !!"}));
    // Report 1 of P1: 1200 + 800.
    EXPECT_EQ(report_->totalPlants(), 2000);
}

ON_BOTH_ENGINES(ExecutionReportTest);

TEST(ExecutionReportKeys, NumericKeyFilter)
{
    struct Case {
        const char* key;
        bool accepted;
    };
    // Every mark passes to the figure's reader, which refuses aloud what is no figure: dropped, "12,5"
    // became 125, "-3" 3 and "13/12/2026" 13122026. Letters only are dropped.
    const Case cases[] = {{"7", true},  {"0", true},  {".", true},  {",", true},  {"-", true},   {"/", true},
                          {";", true},  {" ", true},  {"\b", true}, {"a", false}, {"e", false},
                          {"12", false}, {"", false}};
    // Only single-character keys are judged, so "12" and "" are refused.
    for (const Case& c : cases) EXPECT_EQ(ExecutionReport::Is_numeric_key(QLatin1String(c.key)), c.accepted) << c.key;
    // 55 editor names, none repeated.
    EXPECT_EQ(ExecutionReport::filteredEditors().size(), 55);
    QStringList names = ExecutionReport::filteredEditors();
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST(ExecutionReportKeys, GuidWithoutBraces)
{
    const QString guid = ExecutionReport::ReturnGuid();
    // 36 characters, upper case, no braces, and a new value on each call.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_FALSE(guid.contains(QLatin1Char('{')));
    EXPECT_NE(guid, ExecutionReport::ReturnGuid());
}

} // namespace
