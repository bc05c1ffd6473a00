/*
 * Drives the program's docked command windows as a user would: main-window actions open them,
 * mouse and key events choose and type, and each step is followed by an event settle. The windows
 * are reached through the globals F_facturation, Trans_fact and DDM_DevisOperation, which are set
 * once their action has opened them. Fatal gtest assertions inside a void helper only leave that
 * helper; helpers that return a value report failures with ADD_FAILURE and return an empty result
 * instead.
 */
#include "CommandWindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "billing/TDDM_DevisOperation.h"
#include "billing/TF_facturation.h"
#include "billing/TTrans_fact.h"
#include "platform/Dataset.h"
#include "shell/TF_main.h"

namespace CommandWindows {

namespace {

void settle()
{
    // Three passes let events that post further events during processing also run before the next
    // step.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void trigger(const char* menuCommand)
{
    // Actions are found by object name among F_main's children, and a missing or disabled action
    // fails the test instead of silently doing nothing.
    auto* action = F_main->findChild<QAction*>(QLatin1String(menuCommand));
    ASSERT_TRUE(action && action->isEnabled()) << menuCommand;
    action->trigger();
    settle();
}

// Key presses carrying each character, accented letters included.
void typeText(QWidget* widget, const QString& text)
{
    // Each character is sent as text with Key_unknown, so characters such as "É" that have no key
    // code still arrive.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QWidget* button)
{
    // A hidden or disabled button fails the test instead of taking a click that does nothing.
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

} // namespace

QString readBack(RunningProgram& p, const Done& done)
{
    // The quotes flag selects the reader of the quote database.
    return done.quotes ? p.readQuotesElsewhere(done.sql, done.values) : p.readElsewhere(done.sql, done.values);
}

void openInvoicing(bool dispatch)
{
    trigger(dispatch ? "Envoideprescription1" : "Nouvellefacture1");
    ASSERT_TRUE(F_facturation && F_facturation->isVisible());
}

void chooseAgency(const QString& code, const QString& programme)
{
    ASSERT_TRUE(F_facturation);
    QTableView* agencies = F_facturation->wwDBGrid2;
    // The first row whose column 0 holds the code and column 3 holds the programme is clicked; if
    // none matches, the test records a failure and goes on.
    for (int row = 0; row < agencies->model()->rowCount(); ++row) {
        const QAbstractItemModel* m = agencies->model();
        if (m->index(row, 0).data().toString() == code && m->index(row, 3).data().toString() == programme) {
            RunningProgram::clickCell(agencies, row, 0);
            return;
        }
    }
    ADD_FAILURE() << "no agency " << code.toStdString() << " " << programme.toStdString();
}

QString commitListed()
{
    if (!F_facturation) {
        ADD_FAILURE() << "no invoicing window";
        return {};
    }
    // The number is read before the click, so the caller gets the number proposed for this commit.
    const QString number = F_facturation->Edit_numero->text();
    click(F_facturation->Button3);
    return number;
}

void openTransfer(const QString& invoice)
{
    trigger("Transfertdefacture1");
    ASSERT_TRUE(Trans_fact && Trans_fact->isVisible());
    // The label check confirms that the chosen invoice was actually loaded, not only selected in
    // the drop-down.
    ASSERT_TRUE(RunningProgram::chooseItem(Trans_fact->wwDBLookupCombo1, invoice));
    ASSERT_EQ(Trans_fact->Label_no_fact->text(), invoice);
}

void changeEnvelope(const QString& envelope)
{
    ASSERT_TRUE(Trans_fact);
    QListWidget* envelopes = Trans_fact->ListBox2;
    const QList<QListWidgetItem*> found = envelopes->findItems(envelope, Qt::MatchExactly);
    // Exactly one match is required so that the click lands on the intended envelope; scrolling
    // first keeps its rectangle inside the viewport.
    ASSERT_EQ(found.size(), 1) << envelope.toStdString();
    envelopes->scrollToItem(found.first());
    QTest::mouseClick(envelopes->viewport(), Qt::LeftButton, Qt::NoModifier, envelopes->visualItemRect(found.first()).center());
    settle();
    click(Trans_fact->SpeedButton19);
}

void openQuotes(const QString& owner)
{
    trigger("Devisdopration2");
    ASSERT_TRUE(DDM_DevisOperation && DDM_DevisOperation->isVisible());
    ASSERT_TRUE(RunningProgram::chooseItem(DDM_DevisOperation->Owner, owner));
    ASSERT_GT(DDM_DevisOperation->Grid->model()->rowCount(), 0);
}

qlonglong saveRemark(const QString& remark)
{
    TDDM_DevisOperation* w = DDM_DevisOperation;
    if (!w) {
        ADD_FAILURE() << "no quote window";
        return 0;
    }
    RunningProgram::clickCell(w->Grid, 0, 0);
    // The key is read after row 0 is clicked, so it is that line's No_Ref_Presc, which callers use
    // to read the remark back.
    const qlonglong line = w->quote()->field(QStringLiteral("No_Ref_Presc")).asInteger();
    QTest::mouseClick(w->Remarques->viewport(), Qt::LeftButton);
    w->Remarques->setFocus();
    // Selecting everything makes the typed remark replace the line's old text.
    w->Remarques->selectAll();
    typeText(w->Remarques, remark);
    settle();
    click(w->Enregistrer);
    return line;
}

void typePassword(const QString& password)
{
    QLineEdit* box = F_main->Edit3;
    ASSERT_TRUE(box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus();
    box->selectAll();
    // Delete clears the selected text before typing, and Return submits the password.
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, password);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
}

void closeDocked()
{
    // Only the windows that exist are closed, in any combination.
    for (QWidget* w : {static_cast<QWidget*>(F_facturation), static_cast<QWidget*>(Trans_fact),
                       static_cast<QWidget*>(DDM_DevisOperation)})
        if (w) w->close();
    settle();
    // Posted deferred deletions are delivered now, so any deleteLater issued while closing takes
    // effect before the next step.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace CommandWindows
