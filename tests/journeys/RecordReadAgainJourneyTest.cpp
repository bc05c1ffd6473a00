// A record sheet shows the record as stored when its edit begins and once it is saved: a report
// another workstation deleted is refused at ▲ and the sheet left without it takes no typing (only
// "+" makes a report); an owner saved while another workstation changed one of its other fields
// shows that field as the other workstation left it.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class RecordReadAgainJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

// Whether a row of the works grid shows area in its area column.
bool areaShown(DbGrid* works, const QString& area)
{
    for (int row = 0; row < works->model()->rowCount(); ++row)
        if (works->model()->index(row, 3).data().toString().startsWith(area)) return true;
    return false;
}

} // namespace

TEST_P(RecordReadAgainJourney, AReportDeletedElsewhereIsRefusedAtItsEditAndNothingCreatesOne)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    const QString reports = "SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n";
    openReport(p);
    ASSERT_TRUE(p.writeElsewhere({{"DELETE FROM Banque_f WHERE NO_PRESC = :n", key},
                                  {"DELETE FROM Rap_mem WHERE NO_PRESC = :n", key},
                                  {"DELETE FROM Inf_rap WHERE NO_PRESC = :n", key}}));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Edit);
    EXPECT_EQ(p.messages.shown, QStringList{"Le rapport 1 de la prescription " + ReportPresc +
                                            " a été supprimé par un autre poste : il ne peut plus être modifié."});
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());

    // The sheet without a report: a key typed in one of its boxes is refused aloud, and ✔ saves nothing.
    auto* box = RunningProgram::control<QLineEdit>(Info_exec, "E_2");
    ASSERT_TRUE(box);
    p.messages.shown.clear();
    box->setFocus();
    QTest::keyClicks(box, "4");
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << "no report begun without \"+\"";
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("« + »")) << p.messages.shown.first().toStdString();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(p.readElsewhere(reports, key), "0");
}

TEST_P(RecordReadAgainJourney, AnOwnerSavedShowsTheFieldAnotherWorkstationChangedMeanwhile)
{
    RunningProgram& p = program();
    const QVariantMap key{{"a", "0002"}};
    p.openOwner("0002");
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* office = RunningProgram::control<QLineEdit>(Info_prod, "E_14");
    auto* home = RunningProgram::control<QLineEdit>(Info_prod, "E_13");
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::retype(office, "418-555-0101");
    ASSERT_TRUE(p.writeElsewhere({{"UPDATE Inf_prod SET TEL_RES = '418-555-0202' WHERE NO_ACT = :a", key}}));
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT TEL_BUR, TEL_RES FROM Inf_prod WHERE NO_ACT = :a", key), "418-555-0101|418-555-0202");
    EXPECT_EQ(home->text(), "418-555-0202") << "the sheet shows the owner as stored";
    EXPECT_EQ(office->text(), "418-555-0101");
}

// Another workstation saves a report's or a stand's text and the area of one of its works lines
// while the sheet shows them; the user's ▲, or a key typed in one of the record's boxes, begins the
// edit from them as stored: the text pane and the works grid show the other workstation's values,
// and the ✔ that follows saves the typed box without refusing anything or putting the old values back.
TEST_P(RecordReadAgainJourney, AnEditBeginsFromTheTextAndRowsAnotherWorkstationSaved)
{
    RunningProgram& p = program();
    struct Sheet {
        const char* name;
        std::function<void(RunningProgram&)> open;
        QWidget* (*sheet)();
        Dataset* (*record)();
        const char* box;      // a box of the record the user types in
        const char* boxPage;  // its page of the text's notebook; none: above the pages
        const char* otherBox; // a box of the record another workstation changes, and its statement
        QString otherSql;
        const char* tabs;     // the text's page
        const char* textPage;
        const char* pane;
        QString textSql, lineSql, boxSql;
        QVariantMap key;
    };
    const Sheet sheets[] = {
        {"report", [](RunningProgram& p) { openReport(p); }, [] { return static_cast<QWidget*>(Info_exec); },
         [] { return DataModule1->Inf_rap; }, "E_7", "Page 1", "E_100",
         "UPDATE Inf_rap SET SURF_RES_F = :m WHERE NO_PRESC = :k AND NO_RAP = '1'", "TabbedNotebook1", "Description", "DBMemo1",
         "UPDATE Rap_mem SET DESCRIP = :t WHERE NO_PRESC = :k AND NO_RAP = '1'",
         "UPDATE Banque_f SET SUPERFICIE = :a WHERE NO_PRESC = :k AND CODE_ACT = 'DMEC'",
         "SELECT SURF_RES_R FROM Inf_rap WHERE NO_PRESC = :k AND NO_RAP = '1'", {{"k", ReportPresc}}},
        {"stand", [](RunningProgram& p) { p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"); },
         [] { return static_cast<QWidget*>(Info_peup); }, [] { return DataModule1->Inf_peup; }, "E_12", nullptr, "E_13",
         "UPDATE Inf_peup SET MORT = :m WHERE ID_PEUP = :k", "TabbedNotebook2",
         "Textes descriptifs", "Memo1", "UPDATE Mem_peup SET MEMO_PEUP = :t WHERE ID_PEUP = :k",
         "UPDATE Banque_t SET SUPERF_P = :a WHERE ID = (SELECT ID FROM Banque_t WHERE ID_PEUP = :k ORDER BY NO_LIGNE, ID LIMIT 1)",
         "SELECT COUV FROM Inf_peup WHERE ID_PEUP = :k", {{"k", "PACHEFJT07"}}},
    };
    int round = 0;
    for (const Sheet& s : sheets) {
        s.open(p);
        ASSERT_EQ(p.shownSheet(), s.sheet()) << s.name;
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (byKey ? ", a key in a box" : ", ▲"));
            ++round;
            const QString text = QString("Texte saisi ailleurs %1").arg(round);
            const QString area = QString("9.%1").arg(round);
            const QString other = QString::number(round);
            QVariantMap textValues = s.key, lineValues = s.key, otherValues = s.key;
            textValues.insert("t", text);
            lineValues.insert("a", area.toDouble());
            otherValues.insert("m", round);
            // The sheet shows the record and its rows first, then the other workstation saves.
            RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(s.sheet(), s.tabs), s.textPage);
            auto* pane = RunningProgram::control<QPlainTextEdit>(s.sheet(), s.pane);
            auto* works = RunningProgram::control<DbGrid>(s.sheet(), "wwDBGrid1");
            ASSERT_TRUE(pane && works);
            ASSERT_NE(pane->toPlainText(), text);
            ASSERT_TRUE(p.writeElsewhere({{s.textSql, textValues}, {s.lineSql, lineValues}, {s.otherSql, otherValues}}));
            if (s.boxPage) RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(s.sheet(), s.tabs), s.boxPage);
            p.messages.shown.clear();
            auto* navigator = RunningProgram::control<DbNavigator>(s.sheet(), "DBNavigator1");
            const QString typed = QString::number(20 + round);
            if (byKey) {
                RunningProgram::retype(RunningProgram::control<QLineEdit>(s.sheet(), s.box), typed);
            } else {
                RunningProgram::press(navigator, DbNavigator::Edit);
                RunningProgram::retype(RunningProgram::control<QLineEdit>(s.sheet(), s.box), typed);
            }
            ASSERT_TRUE(s.record()->isEditing()) << shown(p).toStdString();
            EXPECT_EQ(pane->toPlainText(), text) << "the text as stored when the edit began";
            const QString otherShown = RunningProgram::control<QLineEdit>(s.sheet(), s.otherBox)->text();
            EXPECT_TRUE(otherShown == other || otherShown.startsWith(other + ".")) << otherShown.toStdString();
            EXPECT_TRUE(areaShown(works, area)) << "the works line as stored when the edit began";
            RunningProgram::press(navigator, DbNavigator::Post);
            EXPECT_FALSE(s.record()->isEditing()) << shown(p).toStdString();
            EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
            EXPECT_EQ(p.readElsewhere(s.boxSql, s.key).toDouble(), typed.toDouble());
            EXPECT_EQ(pane->toPlainText(), text) << "kept by the ✔";
            EXPECT_TRUE(areaShown(works, area));
        }
    }
    EXPECT_EQ(p.readElsewhere("SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :k AND NO_RAP = '1'", {{"k", ReportPresc}}),
              "Texte saisi ailleurs 2");
    EXPECT_EQ(p.readElsewhere("SELECT MEMO_PEUP FROM Mem_peup WHERE ID_PEUP = 'PACHEFJT07'"), "Texte saisi ailleurs 4");
}

ON_BOTH_ENGINES(RecordReadAgainJourney);

// A key typed in the very box (or text) another workstation changed since the sheet showed it: the
// edit begins from the stored value, which the box shows before any key goes in; that key is not
// put beside the old text, and the other's value is never written over unseen.
TEST_P(RecordReadAgainJourney, AKeyInABoxChangedElsewhereShowsTheStoredValueFirst)
{
    RunningProgram& p = program();
    p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07");
    ASSERT_EQ(p.shownSheet(), static_cast<QWidget*>(Info_peup));
    const QVariantMap key{{"k", "PACHEFJT07"}};
    struct Typed {
        const char* name;
        QString sql;   // what the other workstation saves
        QVariant value;
        std::function<QString()> shown;
        std::function<void()> type;  // one key at the end of what the box shows
    };
    auto* box = RunningProgram::control<QLineEdit>(Info_peup, "E_13");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Textes descriptifs");
    auto* pane = RunningProgram::control<QPlainTextEdit>(Info_peup, "Memo1");
    ASSERT_TRUE(box && pane);
    const Typed cases[] = {
        {"a box", "UPDATE Inf_peup SET MORT = :v WHERE ID_PEUP = :k", 9, [box] { return box->text(); },
         [box] {
             QTest::mouseClick(box, Qt::LeftButton);
             box->end(false);
             QTest::keyClicks(box, "1");
         }},
        {"a text", "UPDATE Mem_peup SET MEMO_PEUP = :v WHERE ID_PEUP = :k", "Texte changé ailleurs.",
         [pane] { return pane->toPlainText(); },
         [pane] {
             QTest::mouseClick(pane->viewport(), Qt::LeftButton);
             pane->moveCursor(QTextCursor::End);
             QTest::keyClicks(pane, "Q");
         }},
    };
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = c.value.toString();
        // A figure may show its decimals ("9.0").
        const auto same = [&](const QString& v) { return v == stored || v.startsWith(stored + "."); };
        ASSERT_FALSE(same(c.shown()));
        QVariantMap values = key;
        values.insert("v", c.value);
        ASSERT_TRUE(p.writeElsewhere({{c.sql, values}}));
        p.messages.shown.clear();
        c.type();
        settle();
        ASSERT_TRUE(DataModule1->Inf_peup->isEditing()) << shown(p).toStdString();
        EXPECT_TRUE(same(c.shown())) << "the stored value, without the key: " << c.shown().toStdString();
        EXPECT_TRUE(shown(p).contains("Un autre poste a modifié cette case entre-temps")) << shown(p).toStdString();
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << shown(p).toStdString();
        const QString select = QString(c.sql).startsWith("UPDATE Inf_peup") ? "SELECT MORT FROM Inf_peup WHERE ID_PEUP = :k"
                                                                            : "SELECT MEMO_PEUP FROM Mem_peup WHERE ID_PEUP = :k";
        EXPECT_TRUE(same(p.readElsewhere(select, key))) << "the other workstation's value kept";
    }
}
