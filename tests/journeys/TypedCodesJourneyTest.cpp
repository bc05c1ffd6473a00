// A technician types a lot and a stand through the sheets of the running program: what the boxes
// store is the code the demonstration's own records hold (the rang's name that begins with its
// code, the tenure's three characters, "N" for unticked boxes, the stand's density and height
// classes), so the tree, the lists and the transfers read it alike. A lot with nothing to find it
// by is refused; a stand begun from the "Peuplements" folder starts without species; Tab walks
// the owner's boxes as they read.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QSqlQuery>
#include <QSet>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "../common/DbfReadBack.h"
#include "RunningProgram.h"
#include "billing/AdministrativeTransfer.h"
#include "billing/AdministrativeValidation.h"
#include "billing/Invoicing.h"
#include "billing/TransferSelection.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class TypedCodesJourney : public ProgramTest {};

using P = RunningProgram;

// Types into a line edit as a user does: a click, then each character as a key press.
void typeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QApplication::processEvents();
}

// The items a list offers once opened as a user opens it.
QStringList offered(QComboBox* combo)
{
    combo->setFocus();
    combo->showPopup();
    QApplication::processEvents();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    combo->hidePopup();
    QApplication::processEvents();
    return items;
}

// The named control that has the focus (the line edit inside a list or a date box counts as its
// box); empty when the focus is on nothing named.
QString focused()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
    return QString();
}

} // namespace

TEST_P(TypedCodesJourney, ALotTypedInItsSheetKeepsTheCodesItsReadersRead)
{
    RunningProgram& p = program();
    const QString owner = "0001";
    // The unit and municipality of the owner's first lot: a second lot beside it.
    const QString unit = p.value("SELECT UNITE_C FROM Inf_prop WHERE NO_ACT = :o ORDER BY NO_PROP, LOT", {{"o", owner}}).toString();
    const QString town = p.value("SELECT MUNICIP FROM Inf_prop WHERE NO_ACT = :o ORDER BY NO_PROP, LOT", {{"o", owner}}).toString();
    const qlonglong before = p.value("SELECT COUNT(*) FROM Inf_prop").toLongLong();
    p.openOwner(owner);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    P::chooseTab(P::control<QTabWidget>(Info_prod, "TabbedNotebook1"), QStringLiteral("Gestion des lots"));
    auto* lots = P::control<DbNavigator>(Info_prod, "DBNavigator2");
    Dataset* lot = DataModule1->wwInf_prop;

    // Saved with nothing typed: refused, nothing written, the new lot still on screen.
    P::press(lots, DbNavigator::Insert);
    ASSERT_EQ(lot->state(), Dataset::State::Insert);
    p.messages.shown.clear();
    P::press(lots, DbNavigator::Post);
    EXPECT_EQ(p.messages.shown, QStringList{QStringLiteral("Ce lot est vide : inscrivez son cadastre, son numéro de lot "
                                                           "et sa municipalité avant de l'enregistrer.")});
    EXPECT_EQ(lot->state(), Dataset::State::Insert);
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prop").toLongLong(), before);

    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_31"), unit));
    // The rang list offers the unit's five rangs, each once, their names led by their codes.
    EXPECT_EQ(offered(P::control<QComboBox>(Info_prod, "E_32")),
              (QStringList{"01 RANG UN", "02 RANG DEUX", "03 RANG SAINT-JEAN", "04 RANG DU LAC", "05 RANG DE L'ÉGLISE"}));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_32"), "02"));
    typeInto(P::control<QLineEdit>(Info_prod, "E_33"), "77-P");
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_34"), town));
    auto* tenure = P::control<QComboBox>(Info_prod, "E_48");
    EXPECT_TRUE(offered(tenure).contains(QStringLiteral("4A1 Producteur individuel")));
    ASSERT_TRUE(P::chooseItem(tenure, "4A1"));
    EXPECT_FALSE(P::control<QCheckBox>(Info_prod, "E_38")->isChecked());
    P::press(lots, DbNavigator::Post);
    ASSERT_EQ(lot->state(), Dataset::State::Browse) << p.messages.shown.join(" | ").toStdString();

    const QVariantMap typed{{"o", owner}, {"l", "77-P"}};
    EXPECT_EQ(p.value("SELECT RANG || '|' || TENURE || '|' || CERTIFIE || '|' || TAXE_CERT || '|' || UNITE_C FROM Inf_prop "
                      "WHERE NO_ACT = :o AND LOT = :l",
                      typed)
                  .toString(),
              "02 RANG DEUX|4A1|N|N|" + unit);
    // Its form is the demonstration lots' own: the rang's code leads its name, the tenure is a code
    // the agencies' table knows.
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prop WHERE NO_ACT <> :o AND RANG LIKE '0_ RANG %' AND LENGTH(TENURE) = 3",
                      {{"o", owner}})
                  .toLongLong(),
              p.value("SELECT COUNT(*) FROM Inf_prop WHERE NO_ACT <> :o", {{"o", owner}}).toLongLong());
    // The tree's rang branch finds the lot by the first two characters of its rang.
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prop L JOIN Rang R ON R.UNITE_C = L.UNITE_C AND R.CODE = SUBSTR(L.RANG, 1, 2) "
                      "WHERE L.NO_ACT = :o AND L.LOT = :l",
                      typed)
                  .toLongLong(),
              1);
}

TEST_P(TypedCodesJourney, AStandBegunFromItsFolderStartsWithoutSpeciesAndKeepsClassCodes)
{
    RunningProgram& p = program();
    // A lot of the demonstration whose first stand has species.
    const QString stand = p.value("SELECT ID_PEUP FROM Inf_peup WHERE TRIM(REPLACE(ESS_P, '/', '')) <> '' ORDER BY ID_PEUP").toString();
    const QString idProp = p.value("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = :s", {{"s", stand}}).toString();
    const QString owner = p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :i", {{"i", idProp}}).toString();
    ASSERT_TRUE(p.openLot(owner, idProp));
    p.click(p.node("M", stand));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    ASSERT_FALSE(Info_peup->mainSpecies().join("").trimmed().isEmpty());

    QTreeWidgetItem* folder = nullptr;
    QTreeWidgetItem* lotItem = p.node("L", idProp);
    for (int i = 0; lotItem && i < lotItem->childCount(); ++i)
        if (TreeNode* n = p.nodeOf(lotItem->child(i)); n && n->key == "Peuplements") folder = lotItem->child(i);
    ASSERT_TRUE(folder);
    p.doubleClick(folder);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    Dataset* stands = DataModule1->Inf_peup;
    ASSERT_EQ(stands->state(), Dataset::State::Insert);
    EXPECT_EQ(Info_peup->mainSpecies(), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(Info_peup->lowerSpecies(), QStringList({"", "", "", "", "", ""}));

    // The density and height lists show the classes' meaning and keep their codes.
    auto* density = P::control<QComboBox>(Info_peup, "E_4");
    EXPECT_TRUE(offered(density).contains(QStringLiteral("B - 61 à 80 %")));
    ASSERT_TRUE(P::chooseItem(density, "B - 61"));
    EXPECT_EQ(density->currentText(), QStringLiteral("B - 61 à 80 %"));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_peup, "E_5"), "3 - 12"));
    typeInto(P::control<QLineEdit>(Info_peup, "E_1"), "9");
    const QString id = stands->value("ID_PEUP").toString();
    P::press(P::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Post);
    ASSERT_EQ(stands->state(), Dataset::State::Browse) << p.messages.shown.join(" | ").toStdString();
    const QVariantMap key{{"i", id}};
    EXPECT_EQ(p.value("SELECT DENSITE || '|' || HAUT FROM Inf_peup WHERE ID_PEUP = :i", key).toString(), "B|3");
    EXPECT_EQ(p.value("SELECT TRIM(REPLACE(REPLACE(COALESCE(ESS_P, ''), '/', ''), ' ', '')) FROM Inf_peup WHERE ID_PEUP = :i", key)
                  .toString(),
              "");
    // The demonstration's stands hold their classes in the same form.
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_peup WHERE LENGTH(DENSITE) = 1 AND LENGTH(HAUT) = 1").toLongLong(),
              p.value("SELECT COUNT(*) FROM Inf_peup").toLongLong());
}

TEST_P(TypedCodesJourney, TabWalksTheOwnersBoxesAsTheyRead)
{
    RunningProgram& p = program();
    p.openOwner("0001");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    QWidget* email = P::control<QWidget>(Info_prod, "E_12");
    ASSERT_TRUE(email);
    email->setFocus();
    QApplication::processEvents();
    QStringList walked;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        walked << focused();
    }
    EXPECT_EQ(walked, (QStringList{"E_13", "E_14", "E_15", "E_16", "E_17", "E_20", "E_18", "E_19"}));
}

// An invoiced lot whose rang, tenure and certification are entered again through its sheet goes
// through the administrative validation and transfer as the demonstration's lots do: the province
// finds it by unit, rang code and number, and the survey file gives the rang's two-character code.
TEST_P(TypedCodesJourney, ALotEnteredThroughItsSheetGoesThroughTheAdministrativeTransfer)
{
    RunningProgram& p = program();
    const QSqlDatabase main = p.db();
    ProvincialValidationContext context;
    context.main = main;
    context.validationConnection = QStringLiteral("journey_sigga");
    context.columnKind = mainDatabaseColumnKind;
    TransferCriteria criteria;
    const auto validate = [&](qlonglong facture, QString* folder, QStringList* why) {
        const TransferSelection s = TransferLoading::invoice(main, facture);
        if (s.lines.isEmpty()) return TransferSelection();
        criteria.programmeYear = s.lines.text(0, "Date_exc").left(4);
        const AdministrativeValidationResult result = AdministrativeValidation(context).run(s, criteria);
        for (const Rejection& r : result.rejections) *why << r.noPresc + " " + r.message;
        *folder = !result.stopped && result.transferAllowed() ? result.folder : QString();
        return s;
    };
    // The first invoice of one lot that the province takes as it stands.
    qlonglong facture = 0;
    QString idProp, folder;
    QStringList why;
    QSqlQuery invoices(main);
    invoices.exec("SELECT ID FROM Facture ORDER BY ID");
    while (!facture && invoices.next()) {
        QStringList rejected;
        const TransferSelection s = validate(invoices.value(0).toLongLong(), &folder, &rejected);
        why << rejected;
        QSet<QString> lots;
        for (int row = 0; row < s.lines.size(); ++row)
            lots << p.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", {{"n", s.lines.text(row, "No_presc")}}).toString();
        if (!folder.isEmpty() && lots.size() == 1) {
            facture = invoices.value(0).toLongLong();
            idProp = *lots.begin();
        }
    }
    ASSERT_TRUE(facture) << why.join("\n").toStdString();
    const QVariantMap key{{"i", idProp}};
    const QString rang = p.value("SELECT RANG FROM Inf_prop WHERE ID_PROP = :i", key).toString();
    const QString tenure = p.value("SELECT TENURE FROM Inf_prop WHERE ID_PROP = :i", key).toString();
    const QString certified = p.value("SELECT CERTIFIE FROM Inf_prop WHERE ID_PROP = :i", key).toString();
    const QString owner = p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :i", key).toString();

    // The lot's rang, tenure and certification left blank, then entered through its sheet.
    p.exec("UPDATE Inf_prop SET RANG = NULL, TENURE = NULL, CERTIFIE = NULL WHERE ID_PROP = :i", key);
    ASSERT_TRUE(p.openLot(owner, idProp));
    P::chooseTab(P::control<QTabWidget>(Info_prod, "TabbedNotebook1"), QStringLiteral("Gestion des lots"));
    ASSERT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString(), idProp);
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_32"), rang.left(2)));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_48"), tenure));
    auto* certification = P::control<QCheckBox>(Info_prod, "E_38");
    const int clicks = certified == "O" ? 1 : 2;  // ticked, or ticked and unticked again
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(certification, Qt::LeftButton, Qt::NoModifier, QPoint(4, certification->height() / 2));
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.value("SELECT RANG || '|' || TENURE || '|' || CERTIFIE FROM Inf_prop WHERE ID_PROP = :i", key).toString(),
              rang + "|" + tenure + "|" + certified);

    why.clear();
    const TransferSelection s = validate(facture, &folder, &why);
    ASSERT_FALSE(folder.isEmpty()) << why.join("\n").toStdString();
    {
        AdministrativeTransfer transfer(main, QSqlDatabase::database(context.validationConnection, false), folder);
        ASSERT_TRUE(transfer.run(s, criteria)) << transfer.error().toStdString();
    }
    DbConnection::closeConnection(context.validationConnection);
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    QString error;
    const QVector<QStringList> survey = DbfReadBack::rows(folder + "/Sur.DBF", &error);
    ASSERT_GT(survey.size(), 1) << error.toStdString();
    const int rangColumn = survey[0].indexOf("RANG"), unitColumn = survey[0].indexOf("CANTON");
    ASSERT_GE(rangColumn, 0);
    const QString unit = p.value("SELECT UNITE_C FROM Inf_prop WHERE ID_PROP = :i", key).toString();
    for (int row = 1; row < survey.size(); ++row) {
        EXPECT_EQ(survey[row][rangColumn], rang.left(2));
        EXPECT_EQ(survey[row][unitColumn], unit);
    }
}

// The invoicing list chosen by tenure lists the lines of a lot whose tenure was chosen in its
// sheet: the list compares the stored tenure with the three-character code of the items.
TEST_P(TypedCodesJourney, ATenureChosenInTheSheetIsListedByTheInvoicingTenureFilter)
{
    RunningProgram& p = program();
    const Invoicing invoicing(p.db(), Invoicing::Mode::Dispatch);
    const auto listed = [&](const QStringList& tenures) {
        Invoicing::Filters filters;
        filters.tenures = tenures;
        QVariantMap values;
        QSqlQuery q(p.db());
        DatasetSql::run(q, invoicing.listSql(filters, &values), values);
        QStringList prescriptions;
        while (q.next()) prescriptions << q.value(1).toString();
        return prescriptions;
    };
    const QStringList all = listed({});
    ASSERT_FALSE(all.isEmpty());
    const QVariantMap key{{"i", p.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", {{"n", all.first()}}).toString()}};
    const QString tenure = p.value("SELECT TENURE FROM Inf_prop WHERE ID_PROP = :i", key).toString();
    const QString item = p.value("SELECT DESCRIPTION FROM Liste_choix_dict WHERE DICTIONNAIRE = 'TENURE' AND "
                                 "SUBSTR(DESCRIPTION, 1, 3) = :t",
                                 {{"t", tenure}})
                             .toString();
    ASSERT_FALSE(item.isEmpty());

    p.exec("UPDATE Inf_prop SET TENURE = NULL WHERE ID_PROP = :i", key);
    ASSERT_TRUE(p.openLot(p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :i", key).toString(), key["i"].toString()));
    P::chooseTab(P::control<QTabWidget>(Info_prod, "TabbedNotebook1"), QStringLiteral("Gestion des lots"));
    ASSERT_TRUE(P::chooseItem(P::control<QComboBox>(Info_prod, "E_48"), item));
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(listed({item}).contains(all.first()));
}

ON_BOTH_ENGINES(TypedCodesJourney);
