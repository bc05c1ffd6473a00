/*
 * Tests the reading of the page-captions file and the plan print window TPrint_rap_tech.
 * CaptionsFile gives readCaptions a missing file, a short Windows-1252 file and a UTF-8 file, and
 * checks which captions result. The window tests seed the captions and checks files under a
 * temporary data root, build the window from settings(), and drive it through its widgets, reject,
 * close and SpeedButton1Click, while Messages::Recorder collects each message shown. The print
 * test puts a RecordingReportCaller in place, so the report calls and the rows present during each
 * call can be inspected.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <gtest/gtest.h>

#include "PlanFixture.h"
#include "RecordingReportCaller.h"
#include "documents/PlanPageForms.h"
#include "documents/TPrint_rap_tech.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT in a void helper returns only from the helper, so the calling test goes on
    // and fails later.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file reads as an empty array, so the comparison that follows fails instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList checkedItems(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << QString::number(i);
    return out;
}

TEST(PlanPageForms, CaptionsFile)
{
    QTemporaryDir root;
    const QString file = PlanPageForms::captionsFile(root.path());
    struct Case {
        const char* name;
        QByteArray bytes;
        QString tab1, page0, tab2, model2page0, model2page1;
    } cases[] = {
        {"missing file keeps the captions", {}, "Modèle 1", "Page couverture", "Modèle 2", "Page couverture",
         "Description de la propriété"},
        // Thirteen lines: the rest of the captions are empty.
        {"short file, Windows western text",
         QTextCodec::codecForName("Windows-1252")
             ->fromUnicode("Plan standard\r\nCouverture\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n"
                           "Plan érablière\r\n"),
         "Plan standard", "Couverture", "Plan érablière", "", ""},
        {"UTF-8 accepted", QString("Propriété\nCouverture\n").toUtf8(), "Propriété", "Couverture", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file; a null byte array leaves it absent.
        QFile::remove(file);
        if (!c.bytes.isNull()) writeBytes(file, c.bytes);
        // Fresh defaults for each case, since readCaptions fills the captions in place; it must
        // also return true when the file is missing.
        auto captions = PlanPageForms::defaults();
        QString error;
        ASSERT_TRUE(PlanPageForms::readCaptions(file, &captions, &error)) << error;
        EXPECT_EQ(captions.tabs[0], c.tab1);
        EXPECT_EQ(captions.pages[0][0], c.page0);
        EXPECT_EQ(captions.tabs[1], c.tab2);
        EXPECT_EQ(captions.pages[1][0], c.model2page0);
        EXPECT_EQ(captions.pages[1][1], c.model2page1);
    }
}

class PlanWindowTest : public PlanFixture {
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        ASSERT_TRUE(root.isValid());
    }
    // Aggregate order is database, session, data root; the close test replaces dataRoot.
    TPrint_rap_tech::Settings settings() { return {db(), QString::fromLatin1(Session), root.path()}; }
    QTemporaryDir root;
};

TEST_P(PlanWindowTest, LayoutCaptionsAndRememberedChecks)
{
    writeBytes(PlanPageForms::captionsFile(root.path()), "Plan standard\r\nCouverture\r\n");
    // Eleven lines with O on the first and third, so items 0 and 2 start checked; the list's
    // twelfth item has no line.
    writeBytes(PlanPageForms::checksFile(root.path()), "O\r\nN\r\nO\r\nN\r\nN\r\nN\r\nN\r\nN\r\nN\r\nN\r\nN\r\n");
    Messages::Recorder messages;
    TPrint_rap_tech window(settings());
    EXPECT_EQ(window.windowTitle(), "Impression de plan de gestion");
    EXPECT_EQ(window.size(), QSize(679, 249));
    EXPECT_EQ(window.Type_rapport->geometry(), QRect(8, 62, 473, 161));
    EXPECT_EQ(window.Liste_groupe->geometry(), QRect(487, 62, 185, 160));
    EXPECT_TRUE(window.Button1->isHidden());
    EXPECT_EQ(window.Type_rapport->tabText(0), "Plan standard");
    EXPECT_EQ(window.Type_rapport->tabText(1), ""); // the file's missing lines are empty captions
    EXPECT_EQ(window.Choix_items[0]->button(0)->text(), "Couverture");
    EXPECT_EQ(window.Choix_items[0]->button(11)->text(), "Toutes les pages");
    ASSERT_EQ(window.Liste_groupe->count(), 12);
    EXPECT_EQ(checkedItems(window.Liste_groupe), (QStringList{"0", "2"}));

    // A change of model clears every check, also after coming back.
    window.Type_rapport->setCurrentIndex(1);
    // Going to the second model and back to the first leaves no check, not even the remembered
    // ones.
    window.Type_rapport->setCurrentIndex(0);
    EXPECT_TRUE(checkedItems(window.Liste_groupe).isEmpty());
    // The twelfth item can be checked but is not saved.
    window.Liste_groupe->item(11)->setCheckState(Qt::Checked);
    window.Liste_groupe->item(4)->setCheckState(Qt::Checked);
    // reject() saves the checks: item 4 becomes the only O on line five, item 11 is dropped, and
    // the file keeps eleven CRLF lines.
    window.reject();
    EXPECT_EQ(readBytes(PlanPageForms::checksFile(root.path())),
              "N\r\nN\r\nN\r\nN\r\nO\r\nN\r\nN\r\nN\r\nN\r\nN\r\nN\r\n");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n");
}

TEST_P(PlanWindowTest, ClosesEvenWhenTheChecksCannotBeSaved)
{
    Messages::Recorder messages;
    // A data root that does not exist (any more): nothing can be written there.
    auto s = settings();
    // A directory that is never created under the temporary root.
    s.dataRoot = root.filePath("gone");
    TPrint_rap_tech window(s);
    window.show();
    // close() must hide the window even though saving the checks fails, and it shows exactly one
    // message.
    window.close();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Les pages cochées n'ont pas été retenues.")) << messages.shown[0];
}

TEST_P(PlanWindowTest, PrintHandsTheChoicesToTheRun)
{
    Messages::Recorder messages;
    RecordingReportCaller caller(db(), {"Paf_prod"});
    TPrint_rap_tech window(settings());
    window.reportCaller = &caller;

    // PDF asked, then cancelled: nothing at all.
    window.CheckBox2->setChecked(true);
    // An empty path from the PDF prompt counts as a cancel: one message, no report called, and
    // g_toPDF left false.
    window.askPdfTarget = [] { return QString(); };
    window.SpeedButton1Click();
    EXPECT_EQ(messages.shown, QStringList{"Opération annulée."});
    EXPECT_TRUE(caller.calls.isEmpty());
    EXPECT_FALSE(window.g_toPDF);

    window.CheckBox2->setChecked(false);
    window.Type_rapport->setCurrentIndex(2);
    // The third model and its twelfth button, which prints the pages ticked in the list.
    window.Choix_items[2]->button(11)->setChecked(true);
    // "Toutes les pages" with no page ticked: said, nothing printed.
    for (int i = 0; i < window.Liste_groupe->count(); ++i) window.Liste_groupe->item(i)->setCheckState(Qt::Unchecked);
    messages.shown.clear();
    window.SpeedButton1Click();
    EXPECT_EQ(messages.shown, QStringList{"« Toutes les pages » imprime les pages cochées dans la liste : cochez-en au "
                                          "moins une. Rien n'a été imprimé."});
    EXPECT_TRUE(caller.calls.isEmpty());
    // Three ticked items give three report calls; on this model item 0 gives page 1201 and item 4
    // page 1205, and the first call is recorded with two Paf_prod rows.
    for (int i : {0, 3, 4}) window.Liste_groupe->item(i)->setCheckState(Qt::Checked);
    window.SpeedButton1Click();
    ASSERT_EQ(caller.calls.size(), 3);
    EXPECT_EQ(caller.calls[0].call.page, 1201);
    EXPECT_EQ(caller.calls[2].call.page, 1205);
    EXPECT_EQ(caller.rowsOf(0, "Paf_prod").size(), 2);
    // The print button is enabled again once the run ends.
    EXPECT_TRUE(window.SpeedButton1->isEnabled());

    // The same three pages with no printer installed: said once, no page called, no row left.
    caller.calls.clear();
    caller.printer = false;
    messages.shown.clear();
    window.SpeedButton1Click();
    EXPECT_EQ(messages.shown,
              QStringList{"Aucune imprimante par défaut n'est installée : le plan de gestion n'a pas été imprimé."});
    EXPECT_TRUE(caller.calls.isEmpty());
    // This counts every row in Paf_prod, not only this key's, so the aborted run must leave the
    // table empty.
    EXPECT_EQ(queryValue(db(), "SELECT COUNT(*) FROM Paf_prod").toInt(), 0);
}

// Unlike the suites instantiated with ON_BOTH_ENGINES, this one runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Engines, PlanWindowTest, testing::Values(Engine::Sqlite), engineName);

} // namespace
