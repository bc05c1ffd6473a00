// A works line added while another program holds the database file for its write: the line waits
// its turn, and the wait is said in the main window's status bar, whole, on a 1 280-pixel screen;
// meanwhile the window is painted again, and a click on ✘ does nothing. Once the other program's
// write ends the line is kept and the report is still being edited.
#include <QToolButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/WaitNotice.h"
#include "sheets/DbGrid.h"
#include "sheets/DbNavigator.h"
#include "sheets/TInfo_exec.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/WaitShown.h"

using namespace EditScenes;

namespace {

// Counts the paint events of a widget.
class Paints : public QObject {
public:
    int count = 0;
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

void click(QWidget* target)
{
    const QPoint at = target->rect().center();
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

TEST(WaitOnAnotherProgramJourney, TheWaitIsSaidWholeTheWindowPaintedAndClicksRefused)
{
    RunningProgram p(Engine::Sqlite);
    ASSERT_TRUE(p.ready());
    ASSERT_EQ(F_main->width(), 1280);
    WaitShown::install([]() -> QLabel* { return F_main->statusPanel(0); });
    QLabel* panel = F_main->statusPanel(0);
    const QString before = panel->text();
    openReport(p);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    QToolButton* cancel = navigator->button(DbNavigator::Cancel);
    ASSERT_TRUE(cancel);
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_rap->isEditing());

    // The other program: its write under way until the wait is seen through.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(p.db(), "other_program");
    ASSERT_TRUE(other.open());
    {
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(hold.exec("UPDATE agence SET NEXT_PRESC = NEXT_PRESC"));

        Paints paints;
        panel->installEventFilter(&paints);
        QString told, fits;
        int pumped = 0;
        bool released = false;
        const WaitNotice::Sink shown = WaitNotice::install(nullptr);
        WaitNotice::install([&](const QString& text) {
            shown(text);
            if (text.isEmpty()) return;
            told = text;
            // The whole notice within the window's width, on as many lines as it needs.
            const QRect room = panel->contentsRect();
            const QRect needed = panel->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text);
            const int right = panel->mapTo(F_main, QPoint(panel->width(), 0)).x();
            fits = QStringLiteral("%1 px needed of %2 high, right edge at %3").arg(needed.height()).arg(room.height()).arg(right);
            EXPECT_TRUE(panel->isVisible() && needed.height() <= room.height() && right <= F_main->width()) << fits.toStdString();
            paints.count = 0;
            panel->update();
            click(cancel);
        });
        const WaitNotice::Pump pump = WaitNotice::installPump(nullptr);
        WaitNotice::installPump([&] {
            pump();
            // Once the window was painted during the wait, the other program's write ends.
            if (++pumped >= 2 && paints.count > 0 && !released) released = hold.exec("COMMIT");
        });

        RunningProgram::clickCell(works, 0, 0);
        RunningProgram::key(works, Qt::Key_Down);
        RunningProgram::typeInCell(works, 1, 0, "PMEC");
        RunningProgram::typeInCell(works, 1, 3, "2");
        RunningProgram::clickCell(works, 0, 0);  // the line left: it takes its key in the file

        WaitNotice::installPump(pump);
        WaitNotice::install(shown);
        panel->removeEventFilter(&paints);
        EXPECT_TRUE(told.startsWith("Un autre programme enregistre dans la base de données")) << told.toStdString();
        EXPECT_TRUE(released) << "the window was not painted during the wait: " << paints.count << " paints";
        if (!released) hold.exec("ROLLBACK");
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other_program");
    EXPECT_EQ(panel->text(), before) << "the panel shows what it showed once the wait is over";
    EXPECT_FALSE(panel->wordWrap());
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing()) << "the click on ✘ during the wait did nothing";
    EXPECT_EQ(works->model()->rowCount(), 2);
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere("SELECT SUPERFICIE FROM Banque_f WHERE NO_PRESC = :n AND CODE_ACT = 'PMEC'", {{"n", ReportPresc}}),
              "2");
}
