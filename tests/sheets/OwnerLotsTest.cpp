// The owner and lot sheet's commands on both engines: transfer with its photo, renumbering,
// reorganisation, the reloads that follow the owner and the lot, keyword texts.
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include "../shell/EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Questions.h"
#include "sheets/OwnerLots.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/rules/RecordRules.h"

namespace {

// Each test starts from the same data. Owner 0001 has lots A and B under property 01 and lot C
// under property 02. Owner 0002 has no lot. Lot B alone carries a stand, a prescription, a works
// line, a Banque_r row and owner 0001's call and remark rows, which the reorganisation and
// renumbering tests count. Messages and questions go to lists instead of the screen. Each question
// is answered with answer_.
class OwnerLotsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skipped engine leaves the sink and catalogue untouched, so TearDown checks IsSkipped
        // before restoring the sink.
        if (IsSkipped()) return;
        QString error;
        // The schema must exist before the inserts below; a failure stops the test with the
        // engine's error text.
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error.toStdString();
        // Each ID_PROP here begins with its owner and property numbers, e.g. '0001020003' is owner
        // 0001, property 02. The transfer test reads the same prefix back as NO_ACT || NO_PROP.
        for (const char* sql : {
                 "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0001', 'D''Anjou, Jean')",
                 "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0002', 'Lévesque, Denis')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('0001010001', '0001', '01', 'A')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('0001010002', '0001', '01', 'B')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('0001020003', '0001', '02', 'C')",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES ('P000000001', '0001010002', '1')",
                 "INSERT INTO Inf_pres (NO_PRESC, ID_PROP) VALUES ('0001010002-01', '0001010002')",
                 "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP) VALUES ('0001010002-01', '1', '0001010002')",
                 "INSERT INTO Banque_r (ID_PROP, CODE_INT) VALUES ('0001010002', '001')",
                 "INSERT INTO Inf_appel (NO_ACT, RESP) VALUES ('0001', 'JD')",
                 "INSERT INTO Mem_prop (NO_ACT, NO_PROP, MEMO_GEN) VALUES ('0001', '01', 'note')",
                 "INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('0001010001', '1')",
                 "INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('0001020003', '7')",
             })
            execSql(db(), QString::fromUtf8(sql));
        // The owner dataset is opened and placed on owner 0001 before OwnerLots is built, so every
        // command below starts with 0001 as the current owner.
        catalogue_.createCatalogue(&owner_, db());
        catalogue_.wwInf_prod->open();
        catalogue_.wwInf_prod->locate(QStringLiteral("NO_ACT"), QStringLiteral("0001"));
        lots_ = std::make_unique<OwnerLots>(db(), catalogue_);
        // The previous sink is kept so TearDown can put it back. The question handler records each
        // question's text and returns whatever answer_ holds at that moment, so a test sets
        // answer_ before the call that asks.
        previous_ = Messages::install({[this](const QString& m) { messages_ << m; },
                                       [this](const QString& q, bool) {
                                           asked_ << q;
                                           return answer_;
                                       }});
    }
    void TearDown() override
    {
        // Only a non-skipped SetUp installed a sink, so only then is the previous one restored.
        if (!IsSkipped()) Messages::install(previous_);
        // OwnerLots was built on the catalogue's datasets, so it is released before the catalogue
        // is destroyed.
        lots_.reset();
        catalogue_.destroyCatalogue();
        EngineTest::TearDown();
    }
    // Returns the first column of the query's first row as text; the optional map binds named
    // parameters.
    QString value(const QString& sql, const QVariantMap& v = {}) { return queryValue(db(), sql, v).toString(); }
    // Collects the first field of every row in the query's own order; tests that compare whole
    // lists add ORDER BY for a stable order.
    QStringList column(const QString& sql)
    {
        QStringList out;
        Dataset ds(db());
        ds.setSql(sql);
        ds.open();
        for (ds.first(); !ds.eof(); ds.next()) out << ds.field(0).asString();
        return out;
    }

    // Serves as the parent object handed to createCatalogue.
    QObject owner_;
    DatasetCatalogue catalogue_;
    std::unique_ptr<OwnerLots> lots_;
    QStringList messages_;
    QStringList asked_;
    // Yes unless a test changes it, so commands that ask go ahead by default.
    Messages::Answer answer_ = Messages::Answer::Yes;
    Messages::Sink previous_;
};

// Photos are named by owner and property, so lot A's photo is 000101.jpg and lot C's is
// 000102.jpg.
TEST_P(OwnerLotsTest, TransferMovesTheLotAndItsPhotoWithoutOverwriting)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("JPG_PAF"));
    for (const char* name : {"000101.jpg", "000102.jpg"}) {
        QFile f(root.filePath(QStringLiteral("JPG_PAF/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    // Loads owner 0001's lots into the lot dataset, all three of them.
    ASSERT_TRUE(lots_->ownerChanged());
    EXPECT_EQ(catalogue_.wwInf_prop->recordCount(), 3);
    // The arguments are the lot's ID_PROP, its current photo stem, the receiving owner and the
    // folder that holds JPG_PAF.
    lots_->transfer(QStringLiteral("0001010001"), QStringLiteral("000101"), QStringLiteral("0002"), root.path());
    lots_->transfer(QStringLiteral("0001020003"), QStringLiteral("000102"), QStringLiteral("0002"), root.path());
    // Rows are ordered by ID_PROP, i.e. A, B, C. Both moved lots land on owner 0002 with property
    // 99, while B keeps 000101. The first transfer renames 000101.jpg to 000299.jpg. That name is
    // then taken, so 000102.jpg is left as it is.
    EXPECT_EQ(column("SELECT NO_ACT || NO_PROP FROM Inf_prop ORDER BY ID_PROP"),
              (QStringList{"000299", "000101", "000299"}));
    EXPECT_TRUE(QFile::exists(root.filePath("JPG_PAF/000299.jpg")));
    EXPECT_FALSE(QFile::exists(root.filePath("JPG_PAF/000101.jpg")));
    EXPECT_TRUE(QFile::exists(root.filePath("JPG_PAF/000102.jpg"))) << "the second photo keeps its name";
    EXPECT_EQ(catalogue_.wwInf_prop->recordCount(), 1) << "the lot list refreshes at once";
    EXPECT_EQ(value("SELECT NO_ACT FROM Mem_prop"), QStringLiteral("0001")) << "remarks stay";
}

// The cases share one database and run in order. Every case but the last leaves owner 0001 in
// place, so each case also checks that nothing moved.
TEST_P(OwnerLotsTest, RenumberingMovesCallsAndRemarksOrChangesNothing)
{
    struct Case {
        QString number;
        Messages::Answer answer;  // to the question, asked only of a free number
        OwnerLots::Renumbered result;
        QString ownerAfter;
    };
    using R = OwnerLots::Renumbered;
    const auto Yes = Messages::Answer::Yes, No = Messages::Answer::No;
    // 0002 already exists, so it is Taken. A two-character number, one with a letter and an empty
    // one are all Invalid. 0007 is free: No declines it, and Yes renumbers.
    const QVector<Case> cases = {
        {"0002", Yes, R::Taken, "0001"},
        {"12", Yes, R::Invalid, "0001"},
        {"12a4", Yes, R::Invalid, "0001"},
        {"", Yes, R::Invalid, "0001"},
        {"0007", No, R::Declined, "0001"},
        {"0007", Yes, R::Done, "0007"},
    };
    for (const Case& c : cases) {
        asked_.clear();
        answer_ = c.answer;
        EXPECT_EQ(lots_->renumber(QStringLiteral("0001"), c.number), c.result) << c.number;
        // Only a free number reaches the question. Taken and Invalid are refused before anything
        // is asked, so no question is recorded for them.
        const bool free = c.result == R::Done || c.result == R::Declined;
        EXPECT_EQ(asked_, free ? QStringList{Questions::text(Questions::Id::RenumberOwner, {"0001", c.number})}
                               : QStringList())
            << c.number;
        // Inf_appel and Mem_prop hold one row each, so the bare SELECT reads that row's owner.
        for (const char* table : {"Inf_appel", "Mem_prop"})
            EXPECT_EQ(value(QStringLiteral("SELECT NO_ACT FROM %1").arg(QLatin1String(table))), c.ownerAfter)
                << c.number << table;
        // DISTINCT collapses every lot's owner to a single value, which shows that all lots moved
        // together or none did.
        EXPECT_EQ(column("SELECT DISTINCT NO_ACT FROM Inf_prop"), QStringList{c.ownerAfter}) << c.number;
    }
    // After the last case the owner dataset sits on the renumbered owner rather than losing its
    // place.
    EXPECT_EQ(catalogue_.wwInf_prod->value("NO_ACT").toString(), QStringLiteral("0007"));
    EXPECT_EQ(column("SELECT NO_ACT FROM Inf_prod ORDER BY NO_ACT"), (QStringList{"0002", "0007"}));
}

// The owner's documents follow its new number: their list (which the tree's "Archives" branch reads
// by owner number) and their files, and nothing else's. A document already under the new number
// stops the renumbering before anything changes, said in French.
TEST_P(OwnerLotsTest, RenumberingMovesTheOwnersDocumentsOrNothing)
{
    // Each case runs on the same database. The first case leaves everything under 0007, so the
    // loop first puts every 0007 row back to 0001 and relocates the owner dataset.
    const struct Case {
        const char* name;
        QStringList extraFiles;  // besides the owners' documents
        OwnerLots::Renumbered result;
        QStringList filesAfter;
        QString archiveOwners;   // NO_ACT of the Archive rows, by FICHIER
    } cases[] = {
        {"documents moved", {}, OwnerLots::Renumbered::Done,
         {"0002-lettre.pdf", "0007-Note 2024-01-02.txt", "0007-plan.pdf"}, "0007,0002,0007"},
        {"a document of the new number there already", {"0007-plan.pdf"}, OwnerLots::Renumbered::Failed,
         {"0001-Note 2024-01-02.txt", "0001-plan.pdf", "0002-lettre.pdf", "0007-plan.pdf"}, "0001,0002,0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying Archive lets the expected owner list follow the order in which the rows are
        // inserted below.
        execSql(db(), "DELETE FROM Archive");
        execSql(db(), "UPDATE Inf_prod SET NO_ACT = '0001' WHERE NO_ACT = '0007'");
        for (const char* table : {"Inf_prop", "Inf_appel", "Mem_prop"})
            execSql(db(), QStringLiteral("UPDATE %1 SET NO_ACT = '0001' WHERE NO_ACT = '0007'").arg(QLatin1String(table)));
        catalogue_.wwInf_prod->refresh();
        ASSERT_TRUE(catalogue_.wwInf_prod->locate(QStringLiteral("NO_ACT"), QStringLiteral("0001")));
        // A new temporary folder per case, so files renamed in the previous case do not carry
        // over.
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("Documents"));
        const QDir documents(root.filePath(QStringLiteral("Documents")));
        // A document file is named by its owner number, a hyphen and the Archive row's FICHIER,
        // e.g. 0001-plan.pdf for ('0001', 'plan.pdf').
        for (const QString& name : QStringList{"0001-plan.pdf", "0001-Note 2024-01-02.txt", "0002-lettre.pdf"} + c.extraFiles) {
            QFile f(documents.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        for (const char* row : {"('0001', 'plan.pdf')", "('0002', 'lettre.pdf')", "('0001', 'Note 2024-01-02.txt')"})
            execSql(db(), QStringLiteral("INSERT INTO Archive (NO_ACT, FICHIER) VALUES %1").arg(QLatin1String(row)));
        messages_.clear();
        // In the failing case, the existing 0007-plan.pdf blocks the rename of 0001-plan.pdf. Then
        // no file is renamed and no Archive or Inf_prod row changes.
        EXPECT_EQ(lots_->renumber(QStringLiteral("0001"), QStringLiteral("0007"), root.path()), c.result);
        EXPECT_EQ(documents.entryList(QDir::Files, QDir::Name), c.filesAfter);
        EXPECT_EQ(column("SELECT NO_ACT FROM Archive ORDER BY ID").join(','), c.archiveOwners);
        if (c.result == OwnerLots::Renumbered::Done) {
            EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
            continue;
        }
        // A refusal shows exactly one message, naming the file that is already there.
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_.first().contains("« 0007-plan.pdf » existe déjà")) << messages_.first().toStdString();
        EXPECT_EQ(column("SELECT NO_ACT FROM Inf_prod ORDER BY NO_ACT"), (QStringList{"0001", "0002"}));
    }
}

TEST_P(OwnerLotsTest, ReorganisationMergesEachPropertyIntoItsFirstLot)
{
    // Mode_administrateur is global, so the test sets it as needed and puts it back to false at
    // the end for the tests that follow.
    Global_v::Mode_administrateur = false;
    EXPECT_FALSE(lots_->reorganise(QStringLiteral("0001")));
    EXPECT_EQ(messages_, QStringList{"Vous ne pouvez pas effectuer cette opération"});
    EXPECT_EQ(value("SELECT ID_PROP FROM Inf_peup"), QStringLiteral("0001010002"));

    // What moves is said first; Non changes nothing.
    execSql(db(), "INSERT INTO Suivie_p (ID_PROP, NO_PARC) VALUES ('0001010002', '3')");
    Global_v::Mode_administrateur = true;
    // Property 02 has only lot C, so the question lists a single move, from B to A, with one row
    // of each of the four kinds.
    const QString question = Questions::text(Questions::Id::ReorganiseLots,
                                             {"- du lot B au lot A : 1 peuplement(s), 1 prescription(s), 1 ligne(s) de "
                                              "travaux en cours, 1 ligne(s) de travaux prévus"});
    const QStringList tables{"Inf_peup", "Inf_pres", "Banque_t", "Banque_r"};
    const auto lotsOf = [&] {
        QStringList out;
        for (const QString& table : tables) out << value(QStringLiteral("SELECT ID_PROP FROM %1").arg(table));
        return out;
    };
    answer_ = Messages::Answer::No;
    messages_.clear();
    EXPECT_FALSE(lots_->reorganise(QStringLiteral("0001")));
    EXPECT_EQ(asked_, QStringList{question});
    EXPECT_TRUE(messages_.isEmpty());
    // Each of the four tables has one row, and after the No it still points at lot B.
    EXPECT_EQ(lotsOf(), QStringList(QVector<QString>(4, "0001010002").toList()));
    // COALESCE shows an unset REFERENCE as '-', so all three lots are still unmarked after the No.
    EXPECT_EQ(column("SELECT COALESCE(REFERENCE, '-') FROM Inf_prop ORDER BY ID_PROP"), (QStringList{"-", "-", "-"}));

    asked_.clear();
    answer_ = Messages::Answer::Yes;
    EXPECT_TRUE(lots_->reorganise(QStringLiteral("0001")));
    EXPECT_EQ(asked_, QStringList{question});
    // In ID_PROP order A, B, C: A and C are marked O as the first lot of their property, and B,
    // which was merged into A, is marked N.
    EXPECT_EQ(column("SELECT REFERENCE FROM Inf_prop ORDER BY ID_PROP"), (QStringList{"O", "N", "O"}));
    EXPECT_EQ(lotsOf(), QStringList(QVector<QString>(4, "0001010001").toList()));
    EXPECT_EQ(value("SELECT ID_PROP FROM Suivie_p WHERE NO_PARC = '3'"), "0001010002") << "a visit stays with its lot";
    EXPECT_EQ(messages_.last(), QStringLiteral("Mise à jour terminée !!!"));
    // Run again, nothing left to move: nothing asked.
    asked_.clear();
    // Nothing is left to move, so the call succeeds without asking.
    EXPECT_TRUE(lots_->reorganise(QStringLiteral("0001")));
    Global_v::Mode_administrateur = false;
    EXPECT_TRUE(asked_.isEmpty());
}

TEST_P(OwnerLotsTest, VisitsFollowTheLotAndPendingEditsSurviveAnOwnerChange)
{
    // Loads owner 0001's lots with lot A current; the visit list follows it and shows A's single
    // visit, parcel 1.
    ASSERT_TRUE(lots_->ownerChanged());
    Dataset* lots = catalogue_.wwInf_prop;
    Dataset* visits = catalogue_.wwSuivie_p;
    EXPECT_EQ(visits->recordCount(), 1);
    EXPECT_EQ(visits->value("NO_PARC").toString(), QStringLiteral("1"));
    ASSERT_TRUE(lots->locate(QStringLiteral("ID_PROP"), QStringLiteral("0001020003")));
    // With lot C current, the reload brings C's visit, parcel 7, in place of A's.
    ASSERT_TRUE(lots_->lotChanged());
    EXPECT_EQ(visits->value("NO_PARC").toString(), QStringLiteral("7"));
    // Given "8", the visit list ends up empty.
    ASSERT_TRUE(lots_->lotChanged(QStringLiteral("8")));
    EXPECT_EQ(visits->recordCount(), 0);

    // A field change of the same owner reloads nothing; a pending lot edit is posted on an owner change.
    ASSERT_TRUE(lots->edit());
    lots->field(QStringLiteral("LOT")).setValue(QStringLiteral("C-bis"));
    ASSERT_TRUE(lots_->ownerChanged());
    EXPECT_TRUE(lots->isEditing());
    catalogue_.wwInf_prod->locate(QStringLiteral("NO_ACT"), QStringLiteral("0002"));
    ASSERT_TRUE(lots_->ownerChanged());
    EXPECT_EQ(value("SELECT LOT FROM Inf_prop WHERE ID_PROP = '0001020003'"), QStringLiteral("C-bis"));
    EXPECT_EQ(lots->recordCount(), 0);
}

TEST_P(OwnerLotsTest, DuplicateCopiesTheLotIntoANewRow)
{
    // Lot A will be current after ownerChanged, so these values are what the copy is checked
    // against.
    execSql(db(), "UPDATE Inf_prop SET ALTITUDE = 310, ZONE = 'Z1', UNITE_C = '1234' WHERE ID_PROP = '0001010001'");
    ASSERT_TRUE(lots_->ownerChanged());
    // The copied values carry the lot's fields without LOT.
    const QVariantMap values = OwnerLots::duplicateValues(*catalogue_.wwInf_prop);
    EXPECT_EQ(values.value("ALTITUDE"), QVariant(310));
    EXPECT_EQ(values.value("ZONE"), QVariant(QStringLiteral("Z1")));
    EXPECT_FALSE(values.contains("LOT"));
    // The lot dataset is left in insert with the copied values. Cancel then discards the new row,
    // so the database gains nothing.
    ASSERT_TRUE(lots_->duplicate());
    EXPECT_EQ(catalogue_.wwInf_prop->state(), Dataset::State::Insert);
    EXPECT_EQ(catalogue_.wwInf_prop->value("UNITE_C").toString(), QStringLiteral("1234"));
    catalogue_.wwInf_prop->cancel();
}

TEST_P(OwnerLotsTest, LotEditorsFollowTheCadastralUnit)
{
    // Unit 1234 owns rang 02 and municipality 12345 through U_CADAST1. Unit 5678 owns rang 7e and
    // municipality 23456 through U_CADAST3. Lot A belongs to 1234.
    for (const char* sql : {
             "INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('1234', 'Canton A')",
             "INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('5678', 'Canton B')",
             "INSERT INTO Rang (CODE, NOM, UNITE_C) VALUES ('02', 'Rang 2', '1234')",
             "INSERT INTO Rang (CODE, NOM, UNITE_C) VALUES ('7e', '7e rang', '5678')",
             "INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, REG_ECOL, U_CADAST1) VALUES ('12345', 'Saint-Jean', '2a', '1234')",
             "INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, REG_ECOL, U_CADAST3) VALUES ('23456', 'Ailleurs', '3b', '5678')",
             "UPDATE Inf_prop SET UNITE_C = '1234' WHERE ID_PROP = '0001010001'",
         })
        execSql(db(), QString::fromUtf8(sql));
    RuleContext context;
    // The record rules are attached so the lot editors below run with them in place.
    RecordRules::attach(catalogue_, context);
    ASSERT_TRUE(lots_->ownerChanged());
    Dataset* lot = catalogue_.wwInf_prop;
    Dataset* rangs = catalogue_.wwRang;
    ASSERT_EQ(lot->value("ID_PROP").toString(), QStringLiteral("0001010001"));

    // Leaving "Rang": only a name the lot's unit lacks adds a rang, coded by its first two characters.
    struct Case {
        QString name;
        bool added;
        QStringList rangsOfUnit;
    };
    // The cases run in order on the same rang table. An existing name and a blank name add
    // nothing. "7e rang" exists only under unit 5678, so it is added to 1234 with code "7e".
    // Repeating it adds nothing, because 1234 now has it.
    const QVector<Case> cases = {
        {"Rang 2", false, {"02 Rang 2"}},
        {"  ", false, {"02 Rang 2"}},
        {"7e rang", true, {"02 Rang 2", "7e 7e rang"}},  // another unit's rang does not count
        {"7e rang", false, {"02 Rang 2", "7e 7e rang"}},
    };
    for (const Case& c : cases) {
        // Entering the field filters the rang list to the lot's unit.
        lots_->rangEntered();
        EXPECT_TRUE(rangs->filtered());
        // The count before leaving is the unit's list after the case, less the rang this case
        // adds.
        EXPECT_EQ(rangs->recordCount(), c.rangsOfUnit.size() - (c.added ? 1 : 0)) << c.name;
        EXPECT_EQ(lots_->rangLeft(c.name), c.added) << c.name;
        EXPECT_FALSE(rangs->filtered());
        EXPECT_EQ(column("SELECT CODE || ' ' || NOM FROM Rang WHERE UNITE_C = '1234' ORDER BY CODE"), c.rangsOfUnit)
            << c.name;
    }

    // The municipality list keeps the unit's municipalities; closing it gives an edited lot
    // without region its municipality's.
    Dataset* munic = catalogue_.wwMunicipa;
    // Opening keeps only unit 1234's municipality; closing brings back both.
    lots_->municipalityListOpened();
    EXPECT_EQ(munic->recordCount(), 1);
    lots_->municipalityListClosed();
    EXPECT_EQ(munic->recordCount(), 2);
    EXPECT_FALSE(lot->isEditing()) << "a lot not being edited is left alone";
    struct Region {
        QString before, after;
    };
    // Lot A in edit with municipality 12345: an empty region takes 12345's '2a', and an existing
    // 'zz' is kept.
    for (const Region& r : QVector<Region>{{"", "2a"}, {"zz", "zz"}}) {
        ASSERT_TRUE(lot->edit());
        lot->field("MUNICIP").setValue(QStringLiteral("12345"));
        // An empty before value is stored as null rather than an empty string.
        lot->field("REG_ECOL").setValue(r.before.isEmpty() ? QVariant() : QVariant(r.before));
        lots_->municipalityListOpened();
        lots_->municipalityListClosed();
        EXPECT_EQ(lot->value("REG_ECOL").toString(), r.after) << r.before;
        lot->cancel();
    }

    // Entering the unified signature date empties the cancellation date of an edited lot only.
    execSql(db(), "UPDATE Inf_prop SET DATE_RES_U = :d WHERE ID_PROP = '0001010001'", {{"d", QDate(2020, 1, 2)}});
    lot->refresh();
    lots_->signatureDateEntered();
    EXPECT_FALSE(lot->value("DATE_RES_U").isNull());
    ASSERT_TRUE(lot->edit());
    lots_->signatureDateEntered();
    EXPECT_TRUE(lot->value("DATE_RES_U").isNull());
    lot->cancel();
}

TEST(OwnerLotsKeywords, EnglishTextForAnglophoneOwnersInAnyCase)
{
    // Case and the trailing space do not matter for "AngloPhone ". Any other profile, empty
    // included, gets the French text, the second argument.
    const struct {
        const char* profil;
        const char* expected;
    } cases[] = {{"anglophone", "en"}, {"AngloPhone ", "en"}, {"ANGLOPHONE", "en"}, {"francophone", "fr"}, {"", "fr"}};
    for (const auto& c : cases)
        EXPECT_EQ(OwnerLots::keywordText(QString::fromUtf8(c.profil), "fr", "en"), QString::fromUtf8(c.expected))
            << c.profil;
}

// Each TEST_P above runs once per engine.
ON_BOTH_ENGINES(OwnerLotsTest);

} // namespace
