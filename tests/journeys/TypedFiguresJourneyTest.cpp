// A technician types figures as staff write them, with key events, into every figure box and grid
// cell of the stand, its inventory, the lot, the prescription, the execution report and its
// plantation, each found by walking the sheet's widgets in the running main window; each value is
// read back from the database after the ✔: a decimal comma is a decimal mark, what the field's
// figure cannot be (a fraction of a count, a percent above 100, a negative measure, a date, a
// figure wider than its column) is refused in French naming the caption, the field keeping what it
// held; a box of words keeps its text as typed, decimal comma and all.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "FigureBoxes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetValue.h"
#include "platform/FieldLink.h"
#include "sheets/DbGrid.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/SchemaDefinition.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class TypedFiguresJourney : public ProgramTest {};

using FigureBoxes::Box;
using Figure = TypedInput::Figure;

// One text typed into every figure box, and what each kind of figure then holds (nothing: refused,
// the box keeping what it held; "": no value).
enum Kind { Measure, Count, Percent, WholePercent, Signed, Hundredths };
const QString No = QStringLiteral("\x01");  // refused
struct Typed {
    QString text;
    QString stored[6];  // by Kind
};
const std::vector<Typed> cases = {
    {"7", {"7", "7", "7", "7", "7", "7"}},
    {"12,5", {"12.5", No, "12.5", No, "12.5", "12.5"}},  // a fraction of a count: refused
    {"12.5", {"12.5", No, "12.5", No, "12.5", "12.5"}},
    {"1 250,5", {"1250.5", No, No, No, "1250.5", "1250.5"}},  // a percent above 100: refused
    {"1,250.5", {No, No, No, No, No, No}},                    // which mark is the decimal one?
    {"85.555", {"85.555", No, "85.555", No, "85.555", No}},   // the province's file keeps hundredths
    {"-3", {No, No, No, No, "-3", No}},                       // nothing is below zero but a longitude
    {"abc7", {No, No, No, No, No, No}},
    {"1250.5", {"1250.5", No, No, No, "1250.5", "1250.5"}},
    // a date is no figure, even where letters are dropped as typed (it was kept as 13122026)
    {"13/12/2026", {No, No, No, No, No, No}},
    // wider than any figure's column (twenty 9s were stored as -9223372036854775808)
    {"99999999999999999999", {No, No, No, No, No, No}},
    {"", {"", "", "", "", "", ""}},
};

Kind kindOf(const Figure& rule)
{
    if (rule.kind == Figure::Kind::Whole) return Count;
    if (rule.kind == Figure::Kind::Percent) return rule.decimals == 0 ? WholePercent : Percent;
    if (rule.negative) return Signed;
    return rule.decimals == 2 ? Hundredths : Measure;
}

// What a box holds after text, given what it held: a box dropping the keys no number holds takes
// "abc7" as the 7 it shows.
QString expected(const Box& b, const Typed& c, const QString& before)
{
    if (b.keysFiltered && c.text == "abc7") return expected(b, cases.front(), before);
    const QString s = c.stored[kindOf(*b.rule)];
    return s == No ? before : s;
}

bool refused(const Box& b, const Typed& c)
{
    if (b.keysFiltered && c.text == "abc7") return false;
    return c.stored[kindOf(*b.rule)] == No;
}

// Saves the sheet as its user does: the ✔ of each navigator whose record is being edited, the
// records within the sheet's record first.
void save(QWidget* sheet, DbNavigator* main)
{
    for (DbNavigator* nav : sheet->findChildren<DbNavigator*>()) {
        if (nav == main || !nav->dataset() || !nav->dataset()->isEditing()) continue;
        FigureBoxes::reveal(nav);
        if (nav->isVisible()) RunningProgram::press(nav, DbNavigator::Post);
    }
    if (main->dataset()->isEditing()) RunningProgram::press(main, DbNavigator::Post);
}

// The figure boxes and cells of the sheet that have a row to type in; every box whose caption
// reads as a figure is one.
// The record's edit begun (▲) first, as a user does: a sheet shown without it only shows its rows.
QVector<Box> figureBoxesOf(QWidget* sheet, DbNavigator* main)
{
    if (main && !main->dataset()->isEditing()) RunningProgram::press(main, DbNavigator::Edit);
    QVector<Box> figures;
    for (const Box& b : FigureBoxes::under(sheet)) {
        if (b.figures()) {
            EXPECT_TRUE(b.rule.has_value()) << "a number column read without a rule: " << b.name().toStdString();
            if (b.rule && !b.keyValue.isNull()) figures << b;
        } else {
            EXPECT_FALSE(FigureBoxes::captionSaysFigure(b.caption)) << "a figure read as a word: " << b.name().toStdString();
        }
    }
    return figures;
}

// Types each case into every box, saves, reads each back from the database; each refusal said
// once, in French, naming what was typed and the box's caption, never its column. Two boxes of one
// field (the report's "% Cimes vertes" and "Uniformité de l'épandage") leave what the last took.
void typeEveryCase(RunningProgram& p, QWidget* sheet, DbNavigator* main, const QVector<Box>& boxes)
{
    const auto fieldOf = [](const Box& b) { return b.table + '.' + b.field + '.' + b.keyValue.toString(); };
    QHash<QString, QString> held;
    for (const Box& b : boxes) held.insert(fieldOf(b), FigureBoxes::stored(p, b));
    for (const Typed& c : cases) {
        SCOPED_TRACE(("typed « " + c.text + " »").toStdString());
        p.messages.shown.clear();
        if (!main->dataset()->isEditing()) RunningProgram::press(main, DbNavigator::Edit);
        int refusals = 0;
        for (const Box& b : boxes) {
            FigureBoxes::type(b, c.text);
            refusals += refused(b, c) ? 1 : 0;
            held[fieldOf(b)] = expected(b, c, held.value(fieldOf(b)));
        }
        save(sheet, main);
        ASSERT_FALSE(main->dataset()->isEditing()) << p.messages.shown.join(" | ").toStdString();
        for (const Box& b : boxes) EXPECT_EQ(FigureBoxes::stored(p, b), held.value(fieldOf(b))) << b.name().toStdString();
        EXPECT_EQ(p.messages.shown.size(), refusals) << p.messages.shown.join(" | ").toStdString();
        for (const QString& m : p.messages.shown)
            EXPECT_TRUE(m.startsWith("« ") && m.contains("« " + c.text + " »") && !m.contains("Champ "))
                << m.toStdString();
    }
}

QString shown(const QVariant& stored) { return stored.isNull() ? QString() : DatasetValue::text(stored); }

// Types text key by key at a person's pace (each key's events handled before the next), then Tab.
void typeKeyByKey(QLineEdit* box, const QString& text)
{
    FigureBoxes::reveal(box);
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QTest::keyClick(box, Qt::Key_Tab);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The boxes of words of a sheet (no figure, no date), each with what is typed into it: a text
// with a decimal comma, no longer than its column.
struct TextBox {
    Box box;
    QString typed;
};
QVector<TextBox> textBoxesOf(QWidget* sheet)
{
    QVector<TextBox> texts;
    for (const Box& b : FigureBoxes::under(sheet)) {
        if (!b.box || b.figures() || b.keyValue.isNull()) continue;
        const SchemaDefinition::Table* table = SchemaDefinition::table(b.table);
        const SchemaDefinition::Column* column = table ? table->column(b.field) : nullptr;
        if (!column || column->kind != SchemaDefinition::Kind::Text) continue;
        const int width = b.dataset->fieldWidth(b.dataset->fieldIndex(b.field));
        texts << TextBox{b, QStringLiteral("12,5 rue Côté").left(width > 0 ? width : 255)};
    }
    return texts;
}

// A new report of owner 0003's prescription, its works line chosen, a plantation row, on the
// report sheet.
bool startReport(RunningProgram& p, const QString& prescription)
{
    QTreeWidgetItem* node = p.openPrescription("0003", "M0GQZB6KRS", prescription);
    if (!node) return false;
    QTreeWidgetItem* reports = nullptr;
    for (int i = 0; i < node->childCount() && !reports; ++i)
        if (TreeNode* n = p.nodeOf(node->child(i)); n && n->key == "Rapports") reports = node->child(i);
    if (reports) p.doubleClick(reports);  // the tree is built anew: node is gone
    if (p.shownSheet() != Info_exec) return false;
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 0, 0, "EPCR");
    if (DataModule1->Banque_f->value("ENV_BUDGET").toString() != "PAMV-AR") return false;
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    RunningProgram::typeInCell(plants, 0, 1, "EPN");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Post);
    return !DataModule1->Inf_rap->isEditing() && plants->model()->rowCount() == 1;
}

} // namespace

TEST_P(TypedFiguresJourney, EveryFigureBoxAndCellOfTheReportAndItsPlantation)
{
    RunningProgram& p = program();
    ASSERT_TRUE(startReport(p, "1203612230001")) << p.messages.shown.join(" | ").toStdString();
    const QVector<Box> boxes = figureBoxesOf(Info_exec, RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"));
    // the pages' 70 (the 55 the key filter guards, the ten it did not, the quantity of product, the
    // spreading, the year, the longitude and latitude), the plantation's three, the FSC shares, the
    // works line's area, rates and reductions, the plantation grid's quantity and density
    EXPECT_EQ(boxes.size(), 82);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    typeEveryCase(p, Info_exec, navigator, boxes);

    // "Qualité des tiges conservées" is a list: with its list not filled in, what is typed is read
    // as the percent it holds ("12,5", "abc", "-3" were stored as typed).
    auto* quality = RunningProgram::control<QComboBox>(Info_exec, "E_10");
    ASSERT_TRUE(quality && quality->lineEdit());
    const QString stored = "SELECT QUALT_C FROM Inf_rap WHERE NO_PRESC = '1203612230001' AND NO_RAP = '1'";
    struct Quality {
        QString typed, stored;
        const char* refusal;  // a piece of the refusal; null when none
    } qualities[] = {
        {"12,5", "12.5", nullptr},
        {"abc", "12.5", "n'est pas un nombre"},
        {"-3", "12.5", "est négatif"},
        {"150", "12.5", "dépasse 100"},
        {"80", "80", nullptr},
    };
    for (const Quality& q : qualities) {
        SCOPED_TRACE(q.typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Edit);
        FigureBoxes::reveal(quality);
        RunningProgram::retype(quality->lineEdit(), q.typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(shown(p.value(stored)), q.stored);
        ASSERT_EQ(p.messages.shown.size(), q.refusal ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        if (q.refusal)
            EXPECT_TRUE(p.messages.shown.first().startsWith("« Qualité des tiges conservées » : « " + q.typed + " »") &&
                        p.messages.shown.first().contains(q.refusal))
                << p.messages.shown.first().toStdString();
    }
}

TEST_P(TypedFiguresJourney, EveryFigureBoxAndCellOfTheStandAndItsInventory)
{
    RunningProgram& p = program();
    const QVariantMap stand{{"s", "PACHEFJT07"}};
    if (p.value("SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = :s", stand).toInt() == 0)
        p.exec("INSERT INTO Inf_inv (ID_PEUP) VALUES (:s)", stand);
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    QVector<Box> boxes;
    // A prism count is stored as the basal area it makes with "Nb. PE" (PrismCountBeforeSamplePoints).
    for (const Box& b : figureBoxesOf(Info_peup, RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1")))
        if (!b.field.startsWith("ST_", Qt::CaseInsensitive)) boxes << b;
    // the description's 7, the soil's vegetation 2, the group totals' 30, the inventory's 26
    // species × 6 and its two, the works line's unit
    EXPECT_EQ(boxes.size(), 198);
    typeEveryCase(p, Info_peup, RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), boxes);
}

TEST_P(TypedFiguresJourney, EveryFigureBoxAndCellOfTheLot)
{
    RunningProgram& p = program();
    // the share certificates are the administrator's to change; a visit of the lot's plantation
    Global_v::Mode_administrateur = true;
    p.exec("INSERT INTO Action (NO_ACT, NB_ACT, VALEUR) VALUES ('0002', 1, 10)");
    p.exec("INSERT INTO Suivie_p (ID_PROP, NO_PROP, DATE_V) SELECT ID_PROP, NO_PROP, '2024-06-01' FROM Inf_prop "
           "WHERE NO_ACT = '0002'");
    p.openLot("0002", "WAPO1TQDX8");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    // The lot shown is the lots list's first row, which its grid's cells are typed on too.
    auto* lots = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid1");
    FigureBoxes::reveal(lots);
    RunningProgram::clickCell(lots, 0, 0);
    auto* lotNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2");
    const QVector<Box> boxes = figureBoxesOf(Info_prod, lotNavigator);
    // the five areas and the altitude, the visit's eleven, the lots' total area
    EXPECT_EQ(boxes.size(), 18);
    typeEveryCase(p, Info_prod, lotNavigator, boxes);
    // The share certificates' number and value are the owner's, typed within its edit.
    auto* ownerNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    QVector<Box> owners;
    for (const Box& b : figureBoxesOf(Info_prod, ownerNavigator))
        if (b.table.compare("Action", Qt::CaseInsensitive) == 0) owners << b;
    EXPECT_EQ(owners.size(), 2);
    typeEveryCase(p, Info_prod, ownerNavigator, owners);
    Global_v::Mode_administrateur = false;

    // Every box of words of the owner and the lot keeps its text as typed: « 12,5 » stays « 12,5 »
    // (an address was stored « 12.5 »).
    p.messages.shown.clear();
    const QVector<TextBox> texts = textBoxesOf(Info_prod);
    EXPECT_GE(texts.size(), 10);
    for (const TextBox& t : texts) typeKeyByKey(t.box.box, t.typed);
    save(Info_prod, ownerNavigator);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing() || DataModule1->wwInf_prop->isEditing())
        << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    for (const TextBox& t : texts) EXPECT_EQ(FigureBoxes::stored(p, t.box), t.typed) << t.box.name().toStdString();

    // The e-mail box holds its column's 255 characters and says so at the first key beyond them.
    auto* email = RunningProgram::control<QLineEdit>(Info_prod, "E_12");
    ASSERT_TRUE(email && FieldLink::boundField(email) == "EMAIL");
    p.messages.shown.clear();
    RunningProgram::retype(email, QString(250, 'a') + "@b.caXYZ");
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.first().startsWith("« ") &&
                p.messages.shown.first().contains(" » garde au plus 255 caractères"))
        << p.messages.shown.first().toStdString();
    save(Info_prod, ownerNavigator);
    EXPECT_EQ(shown(p.value("SELECT EMAIL FROM Inf_prod WHERE NO_ACT = '0002'")), QString(250, 'a') + "@b.ca");

    // A date the calendar lacks, named by the caption beside its box ("Champ DATE_SIGN" before).
    p.messages.shown.clear();
    auto* signedOn = RunningProgram::control<QLineEdit>(Info_prod, "E_46");
    FigureBoxes::reveal(signedOn);
    RunningProgram::retype(signedOn, "31/02/2026");
    EXPECT_EQ(p.messages.shown, QStringList{"« Date de signature » : « 31/02/2026 » n'est pas une date du calendrier."});
}

TEST_P(TypedFiguresJourney, EveryFigureBoxAndCellOfThePrescription)
{
    RunningProgram& p = program();
    const QVariantMap prescription{{"n", "0403715230002"}};
    // No works line asks the province's fields of its activity (an empty height is one): the
    // works lines' figures are typed on the stand's and the report's grids. A plant request and a
    // species row to type in.
    p.exec("DELETE FROM Banque_t WHERE NO_PRESC = :n", prescription);
    p.exec("INSERT INTO Demande (NO_PRESC, ESSENCE, TYPE_PLANT, QUANTITE_P) VALUES (:n, 'EPN', 'RC', 1000)", prescription);
    p.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE) VALUES (:n, 'EPN')", prescription);
    p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002");
    ASSERT_EQ(p.shownSheet(), Info_pres);
    // "% enl." of a species row is worked out from its "ST" and "ST rés." once "ST" is typed.
    QVector<Box> boxes;
    for (const Box& b : figureBoxesOf(Info_pres, RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1")))
        if (b.field.compare("POURC_ENL", Qt::CaseInsensitive) != 0) boxes << b;
    // the stand's, the harvest's, the plots', the fauna's and the strips' figures, the plants'
    // quantity and density, the species rows' nine
    EXPECT_EQ(boxes.size(), 73);
    typeEveryCase(p, Info_pres, RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"), boxes);
}

// The height and age take what the provincial check takes, digits and a decimal point ("12.5"),
// four digits before it as the province's forest file carries them (its field dictionary refused
// "4,75" only at the ✔, the key filter once made it 475); a negative figure, a date and a figure
// too wide are refused as the box is left, naming its caption. Then every box of the prescription
// typed key by key at a person's pace within one edit, "No Envoi" among them: no key is refused as
// locked (each one after the first of "No Envoi" was, and "02" was saved as sent), each box is
// stored whole and as typed, and only the saved dispatch number locks the prescription.
TEST_P(TypedFiguresJourney, PrescriptionHeightAgeAndEveryBoxTypedKeyByKey)
{
    RunningProgram& p = program();
    const QString prescription = "0403715230002";
    // No works line asks the province's fields of its activity (an empty box is one).
    p.exec("DELETE FROM Banque_t WHERE NO_PRESC = :n", {{"n", prescription}});
    p.openPrescription("0001", "DNPOEHIRYJ", prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* height = RunningProgram::control<QLineEdit>(Info_pres, "E_16");
    auto* age = RunningProgram::control<QLineEdit>(Info_pres, "E_17");
    ASSERT_TRUE(navigator && height && age);
    const QString stored = "SELECT %1 FROM Inf_pres WHERE NO_PRESC = '" + prescription + "'";
    struct Case {
        QString typed, shown, stored;
        const char* message;  // a word of each message; null when none
        int messages;
    } cases[] = {
        {"7", "7", "7", nullptr, 0},
        {"12.5", "12.5", "12.5", nullptr, 0},
        {"4,75", "4.75", "4.75", nullptr, 0},
        {"1 250", "1250", "1250", nullptr, 0},
        {"-3", "1250", "1250", "négatif", 2},
        {"12", "12", "12", nullptr, 0},
        {"12 345", "12", "12", "trop de chiffres", 2},  // the forest file's four digits
        {"13/12/2026", "12", "12", "n'est pas un nombre", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("typed « " + c.typed + " »").toStdString());
        RunningProgram::press(navigator, DbNavigator::Edit);
        p.messages.shown.clear();
        RunningProgram::retype(height, c.typed);
        RunningProgram::retype(age, c.typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_EQ(height->text(), c.shown);
        EXPECT_EQ(age->text(), c.shown);
        if (DataModule1->Inf_pres->isEditing()) RunningProgram::press(navigator, DbNavigator::Cancel);
        EXPECT_EQ(shown(p.value(stored.arg("HAUT"))), c.stored);
        EXPECT_EQ(shown(p.value(stored.arg("AGE"))), c.stored);
        ASSERT_EQ(p.messages.shown.size(), c.messages) << p.messages.shown.join(" | ").toStdString();
        for (const QString& m : p.messages.shown) EXPECT_TRUE(m.contains(c.message)) << m.toStdString();
    }

    RunningProgram::press(navigator, DbNavigator::Edit);
    p.messages.shown.clear();
    struct Typed {
        Box box;
        QString typed, stored;
    };
    QVector<Typed> boxes;
    for (const Box& b : FigureBoxes::under(Info_pres)) {
        if (!b.box || b.keyValue.isNull()) continue;
        const SchemaDefinition::Kind kind = SchemaDefinition::columnKind(b.table, b.field);
        if (b.field.compare("NO_ENVOI", Qt::CaseInsensitive) == 0)
            boxes << Typed{b, "2026070099", "2026070099"};
        else if (kind == SchemaDefinition::Kind::Date)
            boxes << Typed{b, "13/12/2026", "2026-12-13"};
        else if (b.figures())
            boxes << Typed{b, "45", "45"};
    }
    for (const TextBox& t : textBoxesOf(Info_pres))
        if (t.box.field.compare("NO_ENVOI", Qt::CaseInsensitive) != 0) boxes << Typed{t.box, t.typed, t.typed};
    // the stand's and the pages' figures, the dispatch number, the date and the boxes of words
    EXPECT_GE(boxes.size(), 60);
    for (const Typed& t : boxes) typeKeyByKey(t.box.box, t.typed);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    for (const Typed& t : boxes) EXPECT_EQ(FigureBoxes::stored(p, t.box), t.stored) << t.box.name().toStdString();

    // Saved with its dispatch number, the prescription is sent: locked from now on.
    p.messages.shown.clear();
    RunningProgram::retype(height, "8");
    EXPECT_EQ(p.messages.shown, QStringList{"Enregistrement vérouillé !!!"});
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(shown(p.value(stored.arg("HAUT"))), "45");
}

// A species height of the stand inventory: a negative one is refused (it made a negative volume),
// an emptied one takes its volume with it (67.47 stayed with no height).
TEST_P(TypedFiguresJourney, StandInventoryHeight)
{
    RunningProgram& p = program();
    const QVariantMap stand{{"s", "PACHEFJT07"}};
    if (p.value("SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = :s", stand).toInt() == 0)
        p.exec("INSERT INTO Inf_inv (ID_PEUP) VALUES (:s)", stand);
    p.exec("UPDATE Inf_inv SET ST_SAB = 6, HAUT_SAB = 15, VOL_H_SAB = 67.47 WHERE ID_PEUP = :s", stand);
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* height = Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor("SAB", 1));
    ASSERT_TRUE(navigator && height);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Inventaire");
    const auto stored = [&](const char* column) {
        return shown(p.value(QString("SELECT %1 FROM Inf_inv WHERE ID_PEUP = :s").arg(column), stand));
    };
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::retype(height, "-15");
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("négatif")) << p.messages.shown.first().toStdString();
    EXPECT_EQ(height->text(), "15");
    RunningProgram::retype(height, "");
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(stored("HAUT_SAB"), "");
    EXPECT_EQ(stored("VOL_H_SAB"), "");
}

// A prism count typed before "Nb. PE", which sits under the species rows: the count stays in its
// box and the count of sample points is asked for; once typed, the count becomes its basal area
// (7 trees × 2 / 4 points = 3.5 m²/ha). The stand is not saved while a count waits; a negative
// count is refused and makes no negative basal area (it made −1.2 and a volume of −594.24).
TEST_P(TypedFiguresJourney, PrismCountBeforeSamplePoints)
{
    RunningProgram& p = program();
    const QVariantMap stand{{"s", "PACHEFJT07"}};
    if (p.value("SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = :s", stand).toInt() == 0)
        p.exec("INSERT INTO Inf_inv (ID_PEUP) VALUES (:s)", stand);
    p.exec("UPDATE Inf_inv SET NB_PE = NULL, ST_EPN = 1.5, HAUT_EPN = 15 WHERE ID_PEUP = :s", stand);
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* prism = Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor("EPN", 0));
    auto* points = RunningProgram::control<QLineEdit>(Info_peup, "E_14");
    ASSERT_TRUE(navigator && prism && points);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Inventaire");
    const auto stored = [&](const char* column) {
        return shown(p.value(QString("SELECT %1 FROM Inf_inv WHERE ID_PEUP = :s").arg(column), stand));
    };
    RunningProgram::press(navigator, DbNavigator::Edit);

    RunningProgram::retype(prism, "-3");
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.messages.shown.first(), "« Prisme: EPN » : « -3 » est négatif : ce champ n'accepte pas de nombre négatif.");
    EXPECT_EQ(prism->text(), "1.5");

    p.messages.shown.clear();
    RunningProgram::retype(prism, "7");
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().startsWith("Inscrivez le nombre de points d'échantillonnage (Nb. PE)"))
        << p.messages.shown.first().toStdString();
    EXPECT_EQ(prism->text(), "7") << "the count typed stays in its box";
    EXPECT_EQ(QApplication::focusWidget(), points) << "Nb. PE is asked for";
    EXPECT_EQ(shown(DataModule1->wwInf_inv->value("ST_EPN")), "1.5") << "no count is a basal area";

    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("attendent le nombre de points")) << p.messages.shown.first().toStdString();
    EXPECT_TRUE(DataModule1->Inf_peup->isEditing() || DataModule1->wwInf_inv->isEditing());
    EXPECT_EQ(prism->text(), "7");

    p.messages.shown.clear();
    RunningProgram::retype(points, "4");
    EXPECT_EQ(prism->text(), "3.5");
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(stored("ST_EPN"), "3.5");
    EXPECT_EQ(stored("NB_PE"), "4");
    EXPECT_NE(stored("VOL_H_EPN").left(1), "-");
}

// The plantation's activity (which goes to the provincial file) and type of plant take an item of
// their list only, typed by its code or its text in any letters, and keep its code.
TEST_P(TypedFiguresJourney, PlantationActivityAndTypeTakeTheirListsItems)
{
    RunningProgram& p = program();
    ASSERT_TRUE(startReport(p, "1203612230001"));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    auto* model = qobject_cast<DatasetModel*>(plants->model());
    ASSERT_TRUE(model);
    const QString stored = "SELECT %1 FROM Demande WHERE NO_PRESC = '1203612230001' AND NO_RAP = '1'";
    struct Case {
        const char* field;
        QString typed, stored;
        bool refused;
    } cases[] = {
        {"CODE_ACT", "plre", "PLRE", false},
        {"CODE_ACT", "ZZZZ", "PLRE", true},
        {"CODE_ACT", "plantation de résineux", "PLRE", false},
        {"TYPE_PLANT", "rc", "RC", false},
        {"TYPE_PLANT", "plre", "RC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QLatin1String(c.field) + " « " + c.typed + " »").toStdString());
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Edit);
        const int column = model->columnOf(QLatin1String(c.field));
        RunningProgram::clickCell(plants, 0, column);
        QTest::mouseDClick(plants->viewport(), Qt::LeftButton, Qt::NoModifier,
                           plants->visualRect(model->index(0, column)).center());
        QApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        if (!list) list = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
        ASSERT_TRUE(list && list->lineEdit()) << "the cell opens a list to type in";
        list->lineEdit()->selectAll();
        for (const QChar ch : c.typed) QTest::sendKeyEvent(QTest::Click, list->lineEdit(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_EQ(shown(p.value(stored.arg(QLatin1String(c.field)))), c.stored);
        ASSERT_EQ(p.messages.shown.size(), c.refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        if (c.refused) EXPECT_TRUE(p.messages.shown.first().contains("n'est pas une valeur de la liste"));
    }
}

// A status the list lacks is refused once, when the box is left, not again at the ✔.
TEST_P(TypedFiguresJourney, AStatusOutOfTheListIsRefusedOnce)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* status = RunningProgram::control<QComboBox>(Info_prod, "E_11");
    ASSERT_TRUE(navigator && status && status->lineEdit());
    const QString before = shown(p.value("SELECT STATUT FROM Inf_prod WHERE NO_ACT = '0002'"));
    RunningProgram::retype(status->lineEdit(), "ZZZ");
    EXPECT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(shown(p.value("SELECT STATUT FROM Inf_prod WHERE NO_ACT = '0002'")), before);
}

ON_BOTH_ENGINES(TypedFiguresJourney);
