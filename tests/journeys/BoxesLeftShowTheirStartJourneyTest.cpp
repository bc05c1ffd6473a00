// A box whose text is longer than its room shows the start of its text once the clerk has left it
// with Tab ("louise.tremblay@…", not "…@exemple.ca"), whether it was typed or only walked through.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

namespace {

class BoxesLeftShowTheirStartJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

} // namespace

TEST_P(BoxesLeftShowTheirStartJourney, EmailAndNasOfTheOwnerSheet)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* email = RunningProgram::control<QLineEdit>(Info_prod, "E_12");
    auto* nas = RunningProgram::control<QLineEdit>(Info_prod, "E_6");
    ASSERT_TRUE(navigator && email && nas);
    RunningProgram::press(navigator, DbNavigator::Edit);
    struct Case {
        const char* name;
        QLineEdit* box;
        QString typed;  // empty: the box only walked through, its cursor left at the end
    } cases[] = {
        {"e-mail typed", email, "marie-louise.tremblay-gagnon@exemple-forestier.qc.ca"},
        {"e-mail walked through", email, {}},
        {"NAS typed", nas, "123 456 789 000"},
        {"NAS walked through", nas, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.typed.isEmpty()) {
            RunningProgram::retype(c.box, c.typed);
        } else {
            QTest::mouseClick(c.box, Qt::LeftButton);
            QTest::keyClick(c.box, Qt::Key_End);
            QTest::keyClick(c.box, Qt::Key_Tab);
            settle();
        }
        EXPECT_FALSE(c.box->hasFocus());
        ASSERT_GT(c.box->fontMetrics().horizontalAdvance(c.box->text()), c.box->width()) << "a text longer than its box";
        EXPECT_EQ(c.box->cursorPosition(), 0) << c.box->text().toStdString();
    }
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(email->cursorPosition(), 0);
    EXPECT_EQ(nas->cursorPosition(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, BoxesLeftShowTheirStartJourney, testing::Values(Engine::Sqlite), engineName);
