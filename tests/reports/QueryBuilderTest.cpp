// The list query builder: clicks give the condition and order the lists have always received, the
// field grid follows the catalogue's scan, proposed values come once each in French order, and
// saved conditions move both ways with older installations.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>

#include "CatalogueFixture.h"
#include "OtherWorkstation.h"
#include "platform/Messages.h"
#include "reports/QueryBuilder.h"
#include "reports/QueryFiles.h"
#include "reports/TF_requete.h"
#include "shell/Global_v.h"

using namespace CatalogueFixture;

namespace {

// Fields shared by the click tests, given as alias, column, table letter, type letter and width.
// For text fields (type C) the width sets how far a clicked value is padded.
const QueryField Name{"Nom du propriétaire", "NOM_PROD", "P", "C", "30"};
const QueryField Town{"Municipalité", "MUNICIP", "P", "C", "50"};
const QueryField Area{"Superficie totale", "SUP_T", "L", "N", "10"};
const QueryField Born{"Date de naissance", "DATE_NAIS", "P", "D", "10"};
const QueryField Subscriber{"Abonné au journal", "ABON_JOURN", "P", "L", "1"};

TEST(QueryBuilder, ClicksBuildTheCondition)
{
    // One click on the screen. Only the member that matches `what` is read: field for Field, and
    // text for Value and Operator.
    struct Step {
        enum { Field, Value, Operator } what;
        QueryField field;
        QString text;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QString condition;
    };
    // "  Tremblay " is trimmed to its 8 letters, then padded to Name's width of 30, which leaves
    // 22 blanks before the closing quote.
    const QString blanks22(22, ' ');
    // In these cases, "et" and "ou" become AND and OR and each opens a new parenthesised group,
    // which is left open. Numbers are written bare, dates go between # signs, and "vrai" becomes
    // True. "X" gives NOT, "Est vide" gives Is Null and "Compris dans" gives IN (.
    const QList<Case> cases{
        {"8 letters in a width-30 field",
         {{Step::Field, Name, {}}, {Step::Operator, {}, "="}, {Step::Value, {}, "  Tremblay "}},
         "P.NOM_PROD = \"Tremblay" + blanks22 + "\""},
        {"a quote inside a value is doubled",
         {{Step::Field, Town, {}}, {Step::Operator, {}, "<>"}, {Step::Value, {}, "Saint-\"X\""}},
         "P.MUNICIP <> \"Saint-\"\"X\"\"" + QString(21, ' ') + "\""},
        {"number, date and yes/no as listed",
         {{Step::Field, Area, {}}, {Step::Operator, {}, ">="}, {Step::Value, {}, "12.5"}, {Step::Operator, {}, "et"},
          {Step::Field, Born, {}}, {Step::Operator, {}, "<"}, {Step::Value, {}, "1950-12-31"}, {Step::Operator, {}, "ou"},
          {Step::Field, Subscriber, {}}, {Step::Operator, {}, "="}, {Step::Value, {}, "vrai"}},
         "(((L.SUP_T >= 12.5 )AND( P.DATE_NAIS < #1950-12-31# )OR( P.ABON_JOURN = True"},
        {"X opens a NOT, IN and Is Null",
         {{Step::Operator, {}, "X"}, {Step::Field, Name, {}}, {Step::Operator, {}, "Est vide"},
          {Step::Operator, {}, "et"}, {Step::Field, Area, {}}, {Step::Operator, {}, "Compris dans"},
          {Step::Value, {}, "1"}},
         "( NOT (P.NOM_PROD Is Null  )AND( L.SUP_T IN (1"},
    };
    for (const Case& c : cases) {
        // A fresh builder for each case, so that no condition carries over from the case before.
        QueryBuilder b(11);
        for (const Step& s : c.steps) {
            // With a false third argument the field is written into the condition. The test below
            // shows that true sends it to the sort order instead.
            if (s.what == Step::Field) b.clickField(1, s.field, false, false);
            if (s.what == Step::Value) b.clickValue(s.text);
            if (s.what == Step::Operator) b.clickOperator(s.text);
        }
        EXPECT_EQ(b.condition, c.condition) << c.name;
    }
}

TEST(QueryBuilder, RechercherClosesParenthesesAndHandsTheOrder)
{
    struct Case {
        const char* condition;
        const char* closed;
    };
    const Case cases[] = {
        {"((a (b ) c", "((a (b ) c))"},
        {"a ) b )", "a ) b )"},
        {"", ""},
    };
    // closed() appends one ")" for each opening parenthesis left unmatched. "((a (b ) c" has three
    // opens and one close, so two are added. A condition with surplus closes gets nothing added.
    for (const Case& c : cases) EXPECT_EQ(QueryBuilder::closed(c.condition), c.closed) << c.condition;
    // Twenty unmatched opens receive only fifteen closes, so the number appended is capped at 15.
    EXPECT_EQ(QueryBuilder::closed(QString(20, '(')), QString(20, '(') + QString(15, ')')) << "at most 15";

    QueryBuilder b(14);
    b.clickField(1, Name, false, false);
    b.clickOperator("ou");
    // These two clicks, with true as the third argument, build the order instead of the condition,
    // in click order.
    b.clickField(3, Name, true, true);
    b.clickField(4, Town, true, true);
    // With an empty template path, Autre_rtm stays empty. Mrequete is the condition after closed()
    // has balanced it.
    const CatalogueRequest r = b.request({});
    EXPECT_EQ(r.Choix_rap, "P4");
    EXPECT_EQ(r.Mrequete, "((P.NOM_PROD )OR( ))") << "the order fields leave the condition as it was";
    // Order fields come as table letter and column, joined by commas in the order they were
    // clicked.
    EXPECT_EQ(r.Mordre, "P.NOM_PROD,P.MUNICIP");
    EXPECT_TRUE(r.Autre_rtm.isEmpty());
    EXPECT_FALSE(r.Ok_archive);
    EXPECT_EQ(b.request("/data/RTM/autre.rtm").Autre_rtm, "/data/RTM/autre.rtm");
}

TEST(QueryBuilder, ValuesListedOnAnotherRowOrRowZeroAndWidthMustBeWhole)
{
    QueryBuilder b(11);
    // clickField returns whether the field's values should be listed. A row other than 0 lists
    // them only the first time the same field is clicked, row 0 lists them every time, and a false
    // fourth argument never lists them.
    EXPECT_TRUE(b.clickField(2, Name, false, true));
    EXPECT_FALSE(b.clickField(2, Name, false, true)) << "the same field twice lists its values once";
    EXPECT_TRUE(b.clickField(0, Town, false, true));
    EXPECT_TRUE(b.clickField(0, Town, false, true)) << "row 0 lists them every time";
    EXPECT_FALSE(b.clickField(3, Town, false, false)) << "value search off";
    const QString before = b.condition;
    QString error;
    // A width that is not a whole number is refused, the error names it, and the condition is left
    // untouched.
    EXPECT_FALSE(b.clickField(5, QueryField{"Lot", "LOT", "L", "C", "1,5"}, false, true, &error));
    EXPECT_TRUE(error.contains("1,5")) << error.toStdString();
    EXPECT_EQ(b.condition, before);
}

TEST(QueryBuilder, CatalogueCodeOfEachListCode)
{
    // Each list code and the catalogue code the builder hands on in Choix_rap.
    const std::pair<int, const char*> codes[] = {{11, "P1"}, {13, "P3"}, {14, "P4"}, {15, "P5"}, {31, "A1"},
                                                 {21, "L1"}, {22, "L2"}, {23, "L3"}, {24, "L4"}, {4, "M"},
                                                 {61, "C1"}, {62, "C2"}, {71, "X1"}, {81, "E1"}};
    for (const auto& c : codes) EXPECT_EQ(QueryBuilder::catalogueCode(c.first), c.second) << c.first;
}

class QueryBuilderDbTest : public CatalogueTest {
protected:
    // Adds catalogue rows to Champs_p, one per field: view key, alias, column, table letter, type
    // and width. Nothing is inserted when the base SetUp has skipped the test.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        if (IsSkipped()) return;
        const QList<QStringList> rows{{"1", "Nom", "NOM_PROD", "P", "C", "30"}, {"1", "Abonné", "ABON_JOURN", "P", "L", "1"},
                                      {"2", "Lot", "LOT", "L", "C", "12"},      {"4", "Type", "NOM_P", "M", "C", "7"},
                                      {"6", "Technicien", "RESP", "C", "C", "30"}, {"7", "Exécutant", "EXECUTANT", "R", "C", "30"},
                                      {"A", "Certificat", "NO_CERT", "A", "C", "10"}};
        for (const QStringList& r : rows)
            insert(db, "Champs_p", {{"Vue", r[0]}, {"Alias", r[1]}, {"NOM", r[2]}, {"REF_SQL", r[3]}, {"TYPE", r[4]},
                                    {"LARGEUR", r[5].toInt()}});
    }
};

// Each database test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, QueryBuilderDbTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

TEST_P(QueryBuilderDbTest, GridRowsOfEachListCode)
{
    // The aliases show which views each code takes. Code 11 takes view 1 only, 21 adds view 2, 31
    // adds A, 4 adds 2 and 4, and 61 adds 2, 4 and 6. View 7 appears for none of them. Within view
    // 1, Abonné comes before Nom even though Nom was inserted first.
    const std::pair<int, const char*> cases[] = {
        {11, "Abonné Nom"},
        {21, "Abonné Nom Lot"},
        {31, "Abonné Nom Certificat"},
        {4, "Abonné Nom Lot Type"},
        {61, "Abonné Nom Lot Type Technicien"},
    };
    for (const auto& c : cases) {
        QStringList aliases;
        for (const QueryField& f : QueryBuilder::fields(db, c.first)) aliases << f.alias;
        EXPECT_EQ(aliases.join(' '), c.second) << c.first;
    }
    // For code 21, index 2 is the only view-2 row, and its width arrives as the text "12".
    const QueryField lot = QueryBuilder::fields(db, 21).at(2);
    EXPECT_EQ(QStringList({lot.nom, lot.refSql, lot.type, lot.largeur}), QStringList({"LOT", "L", "C", "12"}));
}

TEST_P(QueryBuilderDbTest, ProposedValuesOnceEachInFrenchOrder)
{
    // Each insert gets its own NO_ACT, from 101 to 106.
    int number = 100;
    // The two spellings of Émile differ only in the case of the first letter and must collapse
    // into one value. The blank name must give no value, and "Eve   " must lose its trailing
    // blanks. With the two fixture owners this comes to six values, sorted with accents and case
    // ignored.
    for (const char* name : {"émile, Paul", "Émile, Paul", "Zoé", "ete", "  ", "Eve   "})
        insert(db, "Inf_prod", {{"NO_ACT", QString::number(++number)}, {"NOM_PROD", name}});
    QStringList values = QueryBuilder::proposedValues(db, Name);
    ASSERT_EQ(values.size(), 6) << values.join('|').toStdString();
    // Which of the two spellings survives is not fixed, so the first value is brought to one form
    // before the comparison.
    if (values[0] == "Émile, Paul") values[0] = "émile, Paul"; // either spelling of the one value
    EXPECT_EQ(values, QStringList({"émile, Paul", "ete", "Eve", "L'Heureux, Jean", "Tremblay, Marie", "Zoé"}))
        << values.join('|').toStdString();

    // The letter R has no table of its own, so asking for its values gives an empty list rather
    // than an error.
    EXPECT_TRUE(QueryBuilder::proposedValues(db, QueryField{"Exécutant", "EXECUTANT", "R", "C", "30"}).isEmpty())
        << "a letter without a table of its own lists nothing";
    // A column name that carries SQL text must throw DatasetError instead of being run.
    EXPECT_THROW(QueryBuilder::proposedValues(db, QueryField{"X", "NOM_PROD FROM Inf_prod; --", "P", "C", "1"}),
                 DatasetError);
}

class QueryWindowTest : public QueryBuilderDbTest {
protected:
    void SetUp() override
    {
        QueryBuilderDbTest::SetUp();
        if (IsSkipped()) return;
        // The window looks for its files under Path_geomatique, so it is pointed at the test's
        // data root and restored in TearDown.
        savedRoot_ = Global_v::Path_geomatique;
        Global_v::Path_geomatique = roots.dataRoot();
    }
    void TearDown() override { Global_v::Path_geomatique = savedRoot_; }

    QString savedRoot_;
    Messages::Recorder messages;
};

INSTANTIATE_TEST_SUITE_P(Engines, QueryWindowTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

TEST_P(QueryWindowTest, ClicksOnTheScreenGiveTheEngineItsRequest)
{
    // start replaces the launch of the engine: each request the window would run is captured in
    // started.
    TF_requete window(nullptr, db);
    QList<CatalogueRequest> started;
    window.start = [&](const CatalogueRequest& r) { started << r; };
    // Code 21 gives the three grid rows Abonné, Nom and Lot.
    window.prepare(21);
    ASSERT_EQ(window.fieldGrid()->rowCount(), 3);
    window.Choix_champsClick(1); // "Nom"
    EXPECT_EQ(window.values()->stringList(), QStringList({"L'Heureux, Jean", "Tremblay, Marie"}));
    window.operatorClick("=");
    window.List_choixClick(0);
    window.RechercherClick();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].Choix_rap, "L1");
    // "L'Heureux, Jean" has 15 characters, so padding it to width 30 adds 15 blanks.
    EXPECT_EQ(started[0].Mrequete, "P.NOM_PROD = \"L'Heureux, Jean" + QString(15, ' ') + "\"");
    EXPECT_TRUE(started[0].Autre_rtm.isEmpty());

    // The engine finds that owner with the condition as the builder wrote it.
    CatalogueRequest r = started[0];
    // The same condition is run under P1 through the fixture's engine, which shows that the padded
    // text still matches the stored name.
    r.Choix_rap = "P1";
    const CatalogueAnswer a = prepare(r);
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    ASSERT_EQ(a.rows->rowCount(), 1);
    EXPECT_EQ(text(a, 0, "NO_ACT"), "0001");

    // A template picked in the file list goes with the next request.
    ASSERT_GT(window.fileList()->count(), 0);
    // Picking a template puts its path in Autre_rtm, and the path ends with the name shown in the
    // list.
    window.FileListBox_rtmClick(0);
    window.RechercherClick();
    EXPECT_TRUE(started.last().Autre_rtm.endsWith(window.fileList()->item(0)->text()));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST_P(QueryWindowTest, SaveAndLoadThroughTheWindow)
{
    TF_requete window(nullptr, db);
    window.prepare(11);
    window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"\nAND P.ABON_JOURN = True");
    QString answer;
    window.askName = [&] { return answer; };
    // askName returns an empty name here, which counts as a cancel: no .req file is written.
    window.SauverClick(); // cancelled
    EXPECT_TRUE(QueryFiles::list(roots.dataRoot(), "req").isEmpty());
    // A name reaching outside the data root is refused with a single message, and no file appears
    // beside the root.
    answer = "../dehors";
    window.SauverClick();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(QueryFiles::list(roots.dataRoot(), "req").isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(roots.dataRoot()).filePath("../dehors.req")));
    answer = "Lévis abonnés";
    window.SauverClick();

    // NouvelleClick clears the condition. ChargerClick switches the file list to saved .req files,
    // and picking one loads it and returns the list to the templates.
    window.NouvelleClick();
    EXPECT_TRUE(window.conditionEdit()->toPlainText().isEmpty());
    window.ChargerClick();
    ASSERT_EQ(window.fileList()->count(), 1);
    EXPECT_EQ(window.fileList()->item(0)->text(), "Lévis abonnés.req");
    window.FileListBox_rtmClick(0);
    EXPECT_EQ(window.conditionEdit()->toPlainText(), "P.MUNICIP = \"Lévis\"\nAND P.ABON_JOURN = True");
    ASSERT_GT(window.fileList()->count(), 0);
    EXPECT_TRUE(window.fileList()->item(0)->text().endsWith(".rtm", Qt::CaseInsensitive)) << "back on the templates";
}

// A saved condition longer than the parser takes is refused when loaded, without reading a huge
// file whole, and the condition on the screen stays as it was.
TEST_P(QueryWindowTest, ASavedConditionTooLongIsRefusedAndTheScreenKept)
{
    const QString test = "P.NO_ACT = \"0001\"";
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(roots.dataRoot()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Builds exactly 1,000,000 characters: the test condition followed by lines of 79 blanks, then
    // truncated. This file must load, so the limit includes its own value.
    QString longest = test;
    while (longest.size() < 1000000) longest += "\n" + QString(79, ' ');
    longest.truncate(1000000);
    write("a_juste.req", longest.toLatin1());
    // The other three files are over the limit: 1,000,001 characters, 3,000,001 bytes of "(", and
    // 17 + 17 + 999,990 + 1 = 1,000,025 characters of UTF-8 text.
    write("b_trop.req", (test + QString(1000001 - test.size(), ' ')).toLatin1());
    write("c_enorme.req", QByteArray(3000001, '('));
    write("d_accents.req", (test + " OR P.MUNICIP = \"" + QString(999990, QChar(0xE9)) + "\"").toUtf8());

    TF_requete window(nullptr, db);
    window.prepare(11);
    window.conditionEdit()->setPlainText("P.ABON_JOURN = True");
    window.ChargerClick();
    // The rows follow the file names, so row 0 is the file that fits and rows 1 to 3 are the ones
    // over the limit.
    ASSERT_EQ(window.fileList()->count(), 4);
    for (int row : {1, 2, 3}) {
        messages.shown.clear();
        // The list is opened again before each pick, so that every pick is made among the saved
        // conditions.
        window.ChargerClick();
        window.FileListBox_rtmClick(row);
        ASSERT_EQ(messages.shown.size(), 1) << row;
        EXPECT_TRUE(messages.shown[0].contains("est trop longue pour être une condition : une condition compte au "
                                               "plus 1 000 000 caractères"))
            << messages.shown[0].left(300).toStdString();
        EXPECT_EQ(window.conditionEdit()->toPlainText(), "P.ABON_JOURN = True") << row;
    }
    messages.shown.clear();
    window.ChargerClick();
    window.FileListBox_rtmClick(0);
    EXPECT_TRUE(messages.shown.isEmpty());
    // Trimmed because the loaded text ends with the lines of blanks.
    EXPECT_EQ(window.conditionEdit()->toPlainText().trimmed(), test) << "the longest condition taken is loaded";
}

TEST(QueryFiles, WrittenAsOlderInstallationsAndReadEitherWay)
{
    QTemporaryDir root;
    QString error;
    SharedFile::Stamp absent;
    // The file is written in Latin-1, with CRLF between lines and after the last one, as the byte
    // check below shows.
    ASSERT_TRUE(QueryFiles::save(root.path(), "Propriétaires été", "P.NOM_PROD = \"Bélanger\"\nOR P.X = 1", &absent,
                                 &error));
    QFile written(root.filePath("Propriétaires été.req"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("P.NOM_PROD = \"B\xE9langer\"\r\nOR P.X = 1\r\n"));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // An old Latin-1 file with CRLF and a UTF-8 file with LF both read back to the same text, and
    // the suffix counts whatever its case.
    const Case files[] = {
        {"ancien.req", QByteArray("P.NOM_PROD = \"B\xE9langer\"\r\nOR P.X = 1\r\n")},
        {"utf8.REQ", QByteArray("P.NOM_PROD = \"B\xC3\xA9langer\"\nOR P.X = 1")},
    };
    for (const Case& c : files) {
        QFile f(root.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString text;
        ASSERT_TRUE(QueryFiles::load(f.fileName(), &text, &error)) << error.toStdString();
        EXPECT_EQ(text, "P.NOM_PROD = \"Bélanger\"\nOR P.X = 1") << c.name;
    }
    EXPECT_EQ(QueryFiles::list(root.path(), "req").size(), 3) << "whatever the case of the suffix";

    // Refused names: parent paths, absolute paths, empty or blank names, either kind of separator,
    // a drive prefix, and "..".
    for (const char* bad : {"../x", "/tmp/absolu", "", "   ", "a/b", "a\\b", "C:x", ".."}) {
        error.clear();
        SharedFile::Stamp none;
        EXPECT_FALSE(QueryFiles::save(root.path(), bad, "P.X = 1", &none, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 3) << "nothing written for a refused name";
    // The stamp of the current file is taken first, so this save is not seen as a conflict. It
    // fails instead because the euro sign and the CJK character cannot be written in Latin-1, and
    // the old file is left whole.
    SharedFile::Stamp ancien = SharedFile::stamp(root.filePath("ancien.req"));
    EXPECT_FALSE(QueryFiles::save(root.path(), "ancien", "P.X = \"\u20AC\u4E2D\"", &ancien, &error));
    QFile old(root.filePath("ancien.req"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), files[0].bytes) << "a condition that cannot be written leaves the old file whole";
}

} // namespace

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Two workstations have loaded one saved condition; each changes it and saves it under its name.
// The second save is refused in French, naming the file and the other workstation, and the file
// keeps the first; the refused condition stays on screen and can be saved under another name.
// Both orders.
TEST(QueryFilesShared, TwoWorkstationsSavingOneConditionLoseNothingInSilence)
{
    const QString saved = Global_v::Path_geomatique;
    for (const bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst ? "the other workstation saves first" : "this one saves first");
        QTemporaryDir root;
        Global_v::Path_geomatique = root.path();
        const QString path = root.filePath("Abonnés.req");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("P.MUNICIP = \"L\xE9vis\"\r\n");
        f.close();

        Messages::Recorder messages;
        TF_requete window(nullptr, QSqlDatabase());
        window.askName = [] { return QStringLiteral("Abonnés"); };
        window.ChargerClick();
        ASSERT_EQ(window.fileList()->count(), 1);
        window.FileListBox_rtmClick(0);
        ASSERT_EQ(window.conditionEdit()->toPlainText(), "P.MUNICIP = \"Lévis\"");
        // A second workstation that has read the same file before either side saves.
        OtherWorkstation other({"--requete", root.path(), "Abonnés", "P.MUNICIP = \"Québec\""});
        ASSERT_TRUE(other.hasRead());
        // save() answers "fin" when it writes, or "refus" followed by the message when it is
        // refused.
        if (otherFirst) ASSERT_EQ(other.save(), "fin");

        window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"\nAND P.ABON_JOURN = True");
        window.SauverClick();
        if (otherFirst) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].startsWith("La requête n'a pas été enregistrée. Le fichier " + path +
                                                     " a été modifié par un autre poste"))
                << messages.shown[0];
            // The refused save writes nothing, so the file still holds the other workstation's
            // condition.
            EXPECT_EQ(bytesOf(path), "P.MUNICIP = \"Qu\xE9" "bec\"\r\n");
            // Kept on screen, and saved under another name.
            window.askName = [] { return QStringLiteral("Abonnés de Lévis"); };
            window.SauverClick();
            // Still one message: the save under a new name shows nothing more.
            EXPECT_EQ(messages.shown.size(), 1) << messages.shown.join('\n');
            EXPECT_EQ(bytesOf(root.filePath("Abonnés de Lévis.req")),
                      "P.MUNICIP = \"L\xE9vis\"\r\nAND P.ABON_JOURN = True\r\n");
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
            const QString refused = other.save();
            EXPECT_TRUE(refused.startsWith("refus La requête n'a pas été enregistrée. Le fichier " + path +
                                           " a été modifié par un autre poste"))
                << refused;
            EXPECT_EQ(bytesOf(path), "P.MUNICIP = \"L\xE9vis\"\r\nAND P.ABON_JOURN = True\r\n");
            // This workstation saving again over its own save is no conflict.
            window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"");
            window.SauverClick();
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
            EXPECT_EQ(bytesOf(path), "P.MUNICIP = \"L\xE9vis\"\r\n");
        }
    }
    Global_v::Path_geomatique = saved;
}

// A name under which a query is saved already: the save asks first, naming when that file was
// saved, and its default No writes nothing; a save over one's own save asks nothing.
TEST(QueryFilesShared, SavingUnderANameThatExistsAsksFirst)
{
    const QString saved = Global_v::Path_geomatique;
    QTemporaryDir root;
    Global_v::Path_geomatique = root.path();
    const QString path = root.filePath("partagee.req");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("P.MUNICIP = \"L\xE9vis\"\r\n");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A known modification time, so that the question below can be compared in full, with its
        // date and time written out.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(19, 59, 50)), QFileDevice::FileModificationTime));
    }
    const QByteArray before = bytesOf(path);
    Messages::Recorder messages;
    TF_requete window(nullptr, QSqlDatabase());
    window.askName = [] { return QStringLiteral("partagee"); };
    window.conditionEdit()->setPlainText("P.MUNICIP = \"Québec\"");
    const QString question = "La requête « partagee » existe déjà (fichier " + path + ", enregistré le 14/12/2026 à "
                             "19:59:50). Voulez-vous la remplacer par celle de l'écran ? (Non : rien n'est écrit ; "
                             "enregistrez-la sous un autre nom)";
    // The recorder answers No to the next question it is asked.
    messages.answers = {Messages::Answer::No};
    window.SauverClick();
    EXPECT_EQ(messages.asked, QStringList{question});
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(window.conditionEdit()->toPlainText(), "P.MUNICIP = \"Québec\"") << "kept on screen";

    messages.asked.clear();
    messages.answers = {Messages::Answer::Yes};
    window.SauverClick();
    EXPECT_EQ(messages.asked, QStringList{question});
    EXPECT_EQ(bytesOf(path), "P.MUNICIP = \"Qu\xE9" "bec\"\r\n");
    // Its own save again: nothing to ask.
    messages.asked.clear();
    window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"");
    // Saving over its own save asks nothing, and the file returns to its original bytes.
    window.SauverClick();
    EXPECT_TRUE(messages.asked.isEmpty()) << messages.asked.join('\n');
    EXPECT_EQ(bytesOf(path), before);
    // After "Nouvelle requête" the condition on screen is another query, whether the one before
    // was saved or loaded here: its name asks again, and Non writes nothing.
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded before" : "saved before");
        if (loaded) {
            window.ChargerClick();
            ASSERT_EQ(window.fileList()->count(), 1);
            window.FileListBox_rtmClick(0);
            ASSERT_EQ(window.conditionEdit()->toPlainText(), "P.MUNICIP = \"Lévis\"");
        }
        messages.asked.clear();
        messages.answers = {Messages::Answer::No};
        window.NouvelleClick();
        window.conditionEdit()->setPlainText("P.ABON_JOURN = True");
        window.SauverClick();
        ASSERT_EQ(messages.asked.size(), 1);
        EXPECT_TRUE(messages.asked[0].startsWith("La requête « partagee » existe déjà (fichier " + path + ", enregistré le "))
            << messages.asked[0];
        EXPECT_EQ(bytesOf(path), before);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
    Global_v::Path_geomatique = saved;
}

// Two programs, neither of which loaded it, save a query under one name. The second is asked, and
// No keeps the first's; a Oui given while the first saves again is refused in French, naming the
// file: nothing of either is lost in silence.
TEST(QueryFilesShared, TwoProgramsSavingOneNewNameLoseNothingInSilence)
{
    const QString saved = Global_v::Path_geomatique;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "the other answers Oui" : "the other answers Non");
        QTemporaryDir root;
        Global_v::Path_geomatique = root.path();
        const QString path = root.filePath("partagee.req");
        Messages::Recorder messages;
        TF_requete window(nullptr, QSqlDatabase());
        window.askName = [] { return QStringLiteral("partagee"); };
        window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"");
        window.SauverClick();
        ASSERT_EQ(bytesOf(path), "P.MUNICIP = \"L\xE9vis\"\r\n");

        // This program saves under a name without having loaded it first. goOn() returns its
        // question, which starts with "question".
        OtherWorkstation other({"--requete-sous", root.path(), "partagee", "P.MUNICIP = \"Québec\""});
        ASSERT_TRUE(other.hasRead());
        const QString asked = other.goOn();
        EXPECT_TRUE(asked.startsWith("question La requête « partagee » existe déjà (fichier " + path + ", enregistré le "))
            << asked;
        // This program saves again while the other's question is open.
        window.conditionEdit()->setPlainText("P.MUNICIP = \"Lévis\"\nAND P.ABON_JOURN = True");
        // This window saves over its own file without being asked, while the other program's
        // question is still open.
        window.SauverClick();
        EXPECT_TRUE(messages.asked.isEmpty() && messages.shown.isEmpty()) << messages.shown.join('\n');
        // Oui is refused, with the message, because the file changed after the question was asked.
        // Non ends in a plain "refus". Either way the file keeps this window's second save.
        const QString ended = other.goOn(yes ? "oui" : "non");
        if (yes)
            EXPECT_TRUE(ended.startsWith("refus La requête n'a pas été enregistrée. Le fichier " + path +
                                         " a été modifié par un autre poste"))
                << ended;
        else
            EXPECT_EQ(ended, "refus");
        EXPECT_EQ(bytesOf(path), "P.MUNICIP = \"L\xE9vis\"\r\nAND P.ABON_JOURN = True\r\n");
    }
    Global_v::Path_geomatique = saved;
}
