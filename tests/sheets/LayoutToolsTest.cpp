// The layout tools on a small sheet of the tests' own: selection with companions, hiding, captions
// and moves in administrator mode, and layout files saved and applied.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LayoutSheet.h"
#include "OtherWorkstation.h"
#include "TestSupport.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/SheetControls.h"
#include "shell/Global_v.h"

namespace {

using namespace Form_tools_g;

// Names of the sheet's controls that carry the selection mark.
QStringList marked(QWidget* sheet)
{
    QStringList names;
    for (QWidget* w : SheetControls::controls(sheet))
        if (SheetControls::isMarked(w)) names << w->objectName();
    return names;
}

// Names of the sheet's controls for which isHidden is true.
QStringList hidden(QWidget* sheet)
{
    QStringList names;
    for (QWidget* w : SheetControls::controls(sheet))
        if (w->isHidden()) names << w->objectName();
    return names;
}

// Answers the input boxes from a queue; records what each offered.
struct Answers {
    QStringList queue;
    QStringList offered;
    Answers()
    {
        // offered records the text the box proposed before any answer; an empty queue answers as a
        // cancel and leaves that text unchanged.
        askText = [this](const QString&, const QString&, QString& text) {
            offered << text;
            if (queue.isEmpty()) return false;
            text = queue.takeFirst();
            return true;
        };
    }
    // Cleared so no later call reaches the lambda of this destroyed object.
    ~Answers() { askText = nullptr; }
};

// Each step selects one control, then checks the global selection name and every marked control: a
// label marks the editors and further label of its group, a check box or radio group only itself.
TEST(LayoutTools, SelectionMarksCompanionsAndRestoresThem)
{
    struct Step {
        const char* control;
        const char* how;  // label, check, radio
        QStringList red;
    };
    const QVector<Step> steps = {
        {"L_3", "label", {"L_3", "e_3", "E_3a", "E_3b", "E_3c", "E_3d", "L_3a"}},
        {"L_4", "label", {"L_4", "E_4"}},
        {"E_5", "check", {"E_5"}},
        {"E_6", "radio", {"E_6"}},
        {"L_7", "label", {"L_7", "E_7"}},
    };
    LayoutSheet s;
    Global_v::Mode_administrateur = true;
    // Taken before any marking, to show editors get their own base colour back once the selection
    // moves on.
    const QPalette before = s.w("e_3")->palette();
    for (const Step& step : steps) {
        QWidget* w = s.w(step.control);
        const QString how = step.how;
        if (how == "label") Tools_select_label(w, s.sheet());
        else if (how == "check") Tools_select_checkbox(w, s.sheet());
        else Tools_select_radiogroup(w, s.sheet());
        EXPECT_EQ(Global_v::Nom_controle, QString(step.control));
        QStringList red = marked(s.sheet());
        red.sort();
        QStringList expected = step.red;
        expected.sort();
        EXPECT_EQ(red, expected) << step.control;
    }
    // After the last step only L_7's group is marked: e_3 is back to its base colour while L_7 is
    // painted red.
    EXPECT_EQ(s.w("e_3")->palette().color(QPalette::Base), before.color(QPalette::Base));
    EXPECT_EQ(s.w("L_7")->palette().color(QPalette::Window), Qt::red);

    // The selection is looked up by name whatever the case.
    Global_v::Nom_controle = "l_7";
    Tools_select_label(s.w("L_4"), s.sheet());
    EXPECT_FALSE(SheetControls::isMarked(s.w("E_7")));
}

// The LayoutSheet constructor reset the globals, so administrator mode is off; every tool below
// must change nothing and open no box.
TEST(LayoutTools, EditingToolsNeedAdministratorMode)
{
    LayoutSheet s;
    Answers answers;
    answers.queue = QStringList{"Autre"};
    Global_v::Nom_controle = "L_3";
    Tools_select_label(s.w("L_4"), s.sheet());
    Tools_select_checkbox(s.w("E_5"), s.sheet());
    Tools_hide_selected(nullptr, s.sheet());
    Tools_edit_text(nullptr, s.sheet());
    Tools_move_parent(s.w("GroupBox2"), s.sheet());
    Tools_show_hidden(s.sheet());
    EXPECT_EQ(Global_v::Nom_controle, "L_3");
    EXPECT_TRUE(marked(s.sheet()).isEmpty());
    EXPECT_TRUE(hidden(s.sheet()).isEmpty());
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot :");
    EXPECT_EQ(s.w("L_3")->parentWidget(), s.w("GroupBox1"));
    EXPECT_TRUE(answers.offered.isEmpty());
}

TEST(LayoutTools, HideCaptionAndMoveFollowCompanions)
{
    struct Case {
        const char* selected;
        QStringList hides;
        QStringList captionsOffered;  // in the order asked
        QVector<std::tuple<const char*, int, int>> afterMove;  // name, left, top in GroupBox2
    };
    // A label's group lands in GroupBox2 with the label at (0, 0) and the rest kept relative: e_3
    // from (80, 20) to (72, 0), L_3a from (8, 44) to (0, 24); a check box alone lands at (5, 5).
    // Captions are offered for the label and its further label in order, or for the check box
    // itself; the first answer becomes the selected control's.
    const QVector<Case> cases = {
        {"L_3",
         {"L_3", "e_3", "E_3a", "E_3b", "E_3c", "E_3d", "L_3a"},
         {"Lot :", "Rang :"},
         {{"L_3", 0, 0}, {"e_3", 72, 0}, {"E_3a", 142, 0}, {"E_3d", 247, 0}, {"L_3a", 0, 24}}},
        {"L_4", {"L_4", "E_4"}, {"Date :"}, {{"L_4", 0, 0}, {"E_4", 72, 0}}},
        {"E_5", {"E_5"}, {"Actif"}, {{"E_5", 5, 5}}},
        {"L_9", {}, {}, {}},  // a name the sheet does not have
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        {
            LayoutSheet s;
            Global_v::Mode_administrateur = true;
            Global_v::Nom_controle = c.selected;
            Tools_hide_selected(nullptr, s.sheet());
            QStringList h = hidden(s.sheet()), expected = c.hides;
            h.sort();
            expected.sort();
            EXPECT_EQ(h, expected);
            Tools_show_hidden(s.sheet());
            EXPECT_TRUE(hidden(s.sheet()).isEmpty());
        }
        {
            LayoutSheet s;
            Answers answers;
            // One answer per offered caption, numbered in offer order.
            for (int i = 0; i < c.captionsOffered.size(); ++i) answers.queue << QString("Texte %1").arg(i);
            Global_v::Mode_administrateur = true;
            Global_v::Nom_controle = c.selected;
            Tools_edit_text(nullptr, s.sheet());
            EXPECT_EQ(answers.offered, c.captionsOffered);
            if (!c.captionsOffered.isEmpty()) EXPECT_EQ(SheetControls::caption(s.w(c.selected)), "Texte 0");
        }
        {
            LayoutSheet s;
            Global_v::Mode_administrateur = true;
            Global_v::Nom_controle = c.selected;
            s.w("E_3d")->hide();  // a hidden companion moves and stays hidden
            Tools_move_parent(s.w("GroupBox2"), s.sheet());
            for (const auto& [name, left, top] : c.afterMove) {
                QWidget* w = s.w(name);
                EXPECT_EQ(w->parentWidget(), s.w("GroupBox2")) << name;
                EXPECT_EQ(w->pos(), QPoint(left, top)) << name;
            }
            EXPECT_EQ(s.w("E_3d")->isHidden(), true);
            EXPECT_FALSE(s.w("e_3")->isHidden());
        }
    }
}

TEST(LayoutTools, CaptionTheFileCannotCarryIsRefused)
{
    LayoutSheet s;
    Messages::Recorder messages;
    Answers answers;
    answers.queue = QStringList{"Lot; rang", "Lot \u4e00", "Lot no"};
    Global_v::Mode_administrateur = true;
    Global_v::Nom_controle = "L_3";
    Tools_edit_text(nullptr, s.sheet());  // L_3 refused, L_3a refused
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot :");
    EXPECT_EQ(SheetControls::caption(s.w("L_3a")), "Rang :");
    // One message per refused caption.
    EXPECT_EQ(messages.shown.size(), 2);
    Tools_edit_text(nullptr, s.sheet());
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot no");
}

TEST(LayoutFiles, SaveMoveHideApplyRoundTrip)
{
    LayoutSheet s;
    Messages::Recorder messages;
    Answers answers;
    s.w("E_7")->hide();  // hidden by the sheet: saved "N"
    // Written as Inf_pres_pos01.txt under the data root, then compared byte for byte with the
    // fixture.
    ASSERT_TRUE(Tools_save_pattern(nullptr, s.sheet(), LayoutFile::prescriptionSheetFile("01")));
    QFile saved(s.dataRoot() + "/Inf_pres_pos01.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QFile fixture(TestSupport::sourceDir() + "/tests/sheets/fixtures/Inf_pres_pos01.txt");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, fixture.readAll());
    // Captions are written one byte per character and lines end in CRLF.
    EXPECT_TRUE(bytes.contains("Cat\xe9gorie;\r\n"));

    // Rearranged, then the file applied: everything but the tab indexes comes back.
    Global_v::Mode_administrateur = true;
    // The layout is then changed every way the file records it, plus a tab index; the final label
    // selection marks L_3's group.
    Global_v::Nom_controle = "L_3";
    Tools_move_parent(s.w("GroupBox2"), s.sheet());
    answers.queue = QStringList{"Numéro :", "Rang no :"};
    Tools_edit_text(nullptr, s.sheet());
    Global_v::Nom_controle = "E_5";
    Tools_hide_selected(nullptr, s.sheet());
    s.w("E_7")->show();
    s.w("GroupBox2")->move(30, 150);
    SheetControls::setTabIndex(s.w("e_3"), 9);
    Tools_select_label(s.w("L_3"), s.sheet());

    // Applying undoes the move, both caption edits, the E_5 hide, the E_7 show and the GroupBox2
    // move.
    Tools_apply_pattern(s.sheet(), LayoutFile::prescriptionSheetFile("01"));
    EXPECT_EQ(s.w("L_3")->parentWidget(), s.w("GroupBox1"));
    EXPECT_EQ(s.w("L_3")->pos(), QPoint(8, 20));
    EXPECT_EQ(s.w("E_3d")->parentWidget(), s.w("GroupBox1"));
    EXPECT_EQ(s.w("E_3d")->pos(), QPoint(255, 20));
    EXPECT_EQ(s.w("GroupBox2")->pos(), QPoint(10, 140));
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot :");
    EXPECT_EQ(SheetControls::caption(s.w("L_3a")), "Rang :");
    EXPECT_FALSE(s.w("E_5")->isHidden());
    EXPECT_TRUE(s.w("E_7")->isHidden());
    EXPECT_EQ(SheetControls::tabIndex(s.w("e_3")), 9);
    EXPECT_FALSE(SheetControls::isMarked(s.w("e_3")));  // editors get their colours back
    EXPECT_FALSE(SheetControls::isMarked(s.w("E_3a")));
    EXPECT_TRUE(SheetControls::isMarked(s.w("L_3")));   // captions keep theirs
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(LayoutFiles, OldProgramFileAppliesWhatItCan)
{
    LayoutSheet s;
    // The first number is the top and the second the left, so "5;6" puts L_3 at (6, 5) and "8;9"
    // puts E_3a at (9, 8); an unknown control name is ignored.
    TestSupport::writeFile(s.dataRoot() + "/Inf_peup_pos.txt",
                           "Ancien_controle;1;1;GroupBox1;O;x;\r\n"
                           "L_3;5;6;Info_test;O;Lot;ou rang;\r\n"   // parent: the sheet itself; caption cut
                           "e_3;x;7;GroupBox2;N;3\r\n"              // bad number: skipped
                           "E_3a;8;9;GroupBox2;O;1\n"               // LF reads the same
                           "E_3b;10;11\r\n"                         // cut short
                           "L_7;12;13;Page1;N;Rem\xe9;\r\n"         // a page is not a parent to take
                           "E_6;40;50;GroupBox1;O;Langue parl\xe9\x65;\r\n"
                           "GroupBox2;3;4;GroupBox1;O;Autre;\r\n");  // group boxes keep their parent
    // standSheetFile names the Inf_peup_pos.txt written above.
    Tools_apply_pattern(s.sheet(), LayoutFile::standSheetFile());
    EXPECT_EQ(s.w("L_3")->parentWidget(), s.w("GroupBox1"));
    EXPECT_EQ(s.w("L_3")->pos(), QPoint(6, 5));
    // Only the piece before the next ';' becomes the caption.
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot");
    EXPECT_EQ(s.w("e_3")->parentWidget(), s.w("GroupBox1"));
    // The skipped line's N is not applied either.
    EXPECT_FALSE(s.w("e_3")->isHidden());
    EXPECT_EQ(s.w("E_3a")->parentWidget(), s.w("GroupBox2"));
    EXPECT_EQ(s.w("E_3a")->pos(), QPoint(9, 8));
    // E_3b's short line leaves its built position.
    EXPECT_EQ(s.w("E_3b")->pos(), QPoint(185, 20));
    EXPECT_EQ(s.w("L_7")->parentWidget(), s.w("Page1"));
    // L_7 stays on Page1 but still takes its line's hide and caption.
    EXPECT_TRUE(s.w("L_7")->isHidden());
    EXPECT_EQ(SheetControls::caption(s.w("L_7")), "Remé");
    EXPECT_EQ(s.w("E_6")->parentWidget(), s.w("GroupBox1"));
    EXPECT_EQ(SheetControls::caption(s.w("E_6")), "Langue parlée");
    // GroupBox2 keeps Panel1 as parent but takes its caption.
    EXPECT_EQ(s.w("GroupBox2")->parentWidget(), s.w("Panel1"));
    EXPECT_EQ(SheetControls::caption(s.w("GroupBox2")), "Autre");

    // A missing file changes nothing.
    LayoutSheet other;
    // No report layout file was written, so nothing changes.
    Tools_apply_pattern(other.sheet(), LayoutFile::reportSheetFile("01"));
    EXPECT_EQ(other.w("L_3")->pos(), QPoint(8, 20));
    EXPECT_EQ(SheetControls::caption(other.w("GroupBox2")), "Catégorie");
}

TEST(LayoutFiles, KeysStayInsideTheDataRoot)
{
    LayoutSheet s;
    Messages::Recorder messages;
    // Files a bad key would reach if it were pasted into the path.
    TestSupport::writeFile(s.dataRoot() + "/Inf_pres_pos../x.txt", "L_3;1;1;GroupBox1;N;Piege;\r\n");
    TestSupport::writeFile(s.dataRoot() + "/Inf_pres_posa/b.txt", "L_3;1;1;GroupBox1;N;Piege;\r\n");
    // For each bad key keyError refuses it, applying reads neither planted file, and saving fails;
    // over both keys two messages are shown in all.
    for (const QString key : {"../x", "a/b"}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(LayoutFile::keyError(key).isEmpty());
        Tools_apply_pattern(s.sheet(), LayoutFile::prescriptionSheetFile(key));
        EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Lot :");
        EXPECT_FALSE(Tools_save_pattern(nullptr, s.sheet(), LayoutFile::prescriptionSheetFile(key)));
    }
    EXPECT_EQ(messages.shown.size(), 2);
    // Nothing was written one level above the data root.
    EXPECT_FALSE(QFile::exists(s.dataRoot() + "/../x.txt"));

    // The typed key: default "01", an empty answer and a path piece refused.
    Answers answers;
    QString key;
    // askPatternKey offers "01" each time; an empty answer shows the message below, "../x" is
    // refused and "AI-01" lands in key.
    answers.queue = QStringList{""};
    EXPECT_FALSE(askPatternKey(&key));
    EXPECT_EQ(messages.shown.last(), "Vous devez inscrire un nom de modele !!!");
    answers.queue = QStringList{"../x"};
    EXPECT_FALSE(askPatternKey(&key));
    answers.queue = QStringList{"AI-01"};
    EXPECT_TRUE(askPatternKey(&key));
    EXPECT_EQ(key, "AI-01");
    EXPECT_EQ(answers.offered, QStringList({"01", "01", "01"}));

    // Found whatever the letter case.
    TestSupport::writeFile(s.dataRoot() + "/INF_PRES_POS01.TXT", "L_3;1;2;GroupBox1;O;Trouv\xe9;\r\n");
    Tools_apply_pattern(s.sheet(), LayoutFile::prescriptionSheetFile("01"));
    EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Trouvé");
    // and replaced under its own name when saved
    ASSERT_TRUE(Tools_save_pattern(nullptr, s.sheet(), LayoutFile::prescriptionSheetFile("01")));
    EXPECT_FALSE(QFile::exists(s.dataRoot() + "/Inf_pres_pos01.txt"));
}

TEST(LayoutFiles, ASavedLayoutKeepsTheReplacedFilesModeElseThePlainOne)
{
    QTemporaryDir root;
    QString error;
    SharedFile::Stamp read;
    {
        // Under umask 022 a new file is 0644.
        const TestSupport::ScopedUmask usual(022);
        ASSERT_TRUE(LayoutFile::write(root.path(), "Inf_peup_pos.txt", "L_3;1;1;GroupBox1;O;Un;\r\n", &read, &error));
    }
    const QString path = root.filePath("Inf_peup_pos.txt");
    EXPECT_EQ(TestSupport::fileMode(path), 0644);
    // A new file under umask 077 would be 0600; the replaced file's 0664 is kept instead.
    ASSERT_TRUE(TestSupport::setFileMode(path, 0664));
    {
        const TestSupport::ScopedUmask privateFiles(077);
        ASSERT_TRUE(LayoutFile::write(root.path(), "Inf_peup_pos.txt", "L_3;1;1;GroupBox1;O;Deux;\r\n", &read, &error));
    }
    EXPECT_EQ(TestSupport::fileMode(path), 0664);
}

TEST(LayoutFiles, FailedSaveKeepsTheOldFile)
{
    LayoutSheet s;
    Messages::Recorder messages;
    const QString path = TestSupport::writeFile(s.dataRoot() + "/Inf_peup_pos.txt", "L_3;1;1;GroupBox1;O;Ancien;\r\n");
    // Owner read and search only, so an ordinary user cannot create files in the folder.
    QFile::setPermissions(s.dataRoot(), QFile::ReadOwner | QFile::ExeOwner);
    bool immutable = false;
    // If the probe can still be created, the permissions were ignored.
    if (QFile probe(s.dataRoot() + "/probe"); probe.open(QIODevice::WriteOnly)) {
        // Permissions do not stop the superuser: make the folder immutable instead.
        probe.remove();
        immutable = QProcess::execute("chattr", {"+i", s.dataRoot()}) == 0;
        if (!immutable) {
            QFile::setPermissions(s.dataRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            GTEST_SKIP() << "no way to make a read-only folder here";
        }
    }
    const bool saved = Tools_save_pattern(nullptr, s.sheet(), LayoutFile::standSheetFile());
    // Restored before the expectations so the temporary folder can be removed even when one fails.
    if (immutable) QProcess::execute("chattr", {"-i", s.dataRoot()});
    QFile::setPermissions(s.dataRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("Inf_peup_pos.txt")) << messages.shown.first();
    // The system's reason is said in French.
    EXPECT_TRUE(messages.shown.first().contains("opération non permise")
                || messages.shown.first().contains("accès refusé")) << messages.shown.first();
    // The old content is intact: the failed save replaced nothing.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("L_3;1;1;GroupBox1;O;Ancien;\r\n"));
}

TEST(LayoutTools, AttachedSheetReactsToClicksAndPopup)
{
    LayoutSheet s;
    // attachSheet adds the three popup entries as the sheet's actions.
    attachSheet(s.sheet(), SheetMenu::prescription());
    QStringList entries;
    for (QAction* a : s.sheet()->actions()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"Non Visible", "Modifier le text ", "Afficher les items non visible"}));

    Global_v::Mode_administrateur = true;
    // A left press on L_4 selects it; a press at (250, 90) inside GroupBox2 moves the selection
    // there.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.w("L_4"), &press);
    EXPECT_EQ(Global_v::Nom_controle, "L_4");
    QMouseEvent onBox(QEvent::MouseButtonPress, QPointF(250, 90), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.w("GroupBox2"), &onBox);
    EXPECT_EQ(s.w("L_4")->parentWidget(), s.w("GroupBox2"));
    // The first entry hides the selection's group, so L_4's editor E_4 goes with it.
    s.sheet()->actions().at(0)->trigger();
    EXPECT_TRUE(s.w("E_4")->isHidden());

    // Entering a check box or one of a radio group's buttons selects it.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(s.w("E_5"), &focus);
    EXPECT_EQ(Global_v::Nom_controle, "E_5");
    // Focus on the radio group's second button selects the group by its own name and moves the
    // mark from E_5 to E_6.
    QCoreApplication::sendEvent(s.w("E_6")->findChildren<QRadioButton*>().at(1), &focus);
    EXPECT_EQ(Global_v::Nom_controle, "E_6");
    EXPECT_TRUE(SheetControls::isMarked(s.w("E_6")));
    EXPECT_FALSE(SheetControls::isMarked(s.w("E_5")));
}

// The popup's entries never do nothing in silence: without the administrator mode, or (for those
// acting on the selection) before a caption of this sheet is chosen, they say what they need and
// change nothing.
TEST(LayoutTools, PopupEntriesSayWhatTheyNeed)
{
    LayoutSheet s;
    attachSheet(s.sheet(), SheetMenu::prescription());
    Messages::Recorder messages;
    Answers answers;
    const QList<QAction*> entries = s.sheet()->actions();
    ASSERT_EQ(entries.size(), 3);
    const QString admin = "« %1 » modifie la disposition de la fiche, en mode administrateur seulement : tapez le mot de "
                          "passe administrateur dans la case « Mot de passe » de la barre d'outils.";
    const QString choose = "Choisissez d'abord un libellé ou une case à cocher de la fiche (un clic dessus le marque en "
                           "rouge), puis « %1 ».";
    // Showing hidden items needs administrator mode only, so with it on just the first two entries
    // speak; the entry text "Modifier le text " loses its trailing space in the message.
    const struct {
        bool administrator;
        const char* selected;  // Global_v::Nom_controle: empty, or a control of another sheet
        QStringList said;      // for the three entries in order
    } cases[] = {
        {false, "L_3", {admin.arg("Non Visible"), admin.arg("Modifier le text"), admin.arg("Afficher les items non visible")}},
        {true, "", {choose.arg("Non Visible"), choose.arg("Modifier le text")}},
        {true, "L_autre_fiche", {choose.arg("Non Visible"), choose.arg("Modifier le text")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Global_v::Mode_administrateur = c.administrator;
        Global_v::Nom_controle = c.selected;
        messages.shown.clear();
        for (QAction* entry : entries) entry->trigger();
        EXPECT_EQ(messages.shown, c.said);
        EXPECT_TRUE(hidden(s.sheet()).isEmpty());
        // No caption box was opened in any case.
        EXPECT_TRUE(answers.offered.isEmpty());
    }
    // Administrator mode is a global, so it is put back off for later tests.
    Global_v::Mode_administrateur = false;
}

} // namespace

// Two administrators arrange the stand sheet of one data root: each applies Inf_peup_pos.txt,
// changes a caption and saves. The second save is refused in French, naming the file and the
// other workstation, and the file keeps the first; a save over one's own save goes through. Both
// orders.
TEST(LayoutFiles, TwoWorkstationsSavingOneLayoutLoseNothingInSilence)
{
    // Each order runs on a fresh sheet and a fresh file.
    for (const bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst ? "the other workstation saves first" : "this one saves first");
        LayoutSheet s;
        Messages::Recorder messages;
        const QString path =
            TestSupport::writeFile(s.dataRoot() + "/Inf_peup_pos.txt", "L_3;8;20;GroupBox1;O;Lot :;\r\n");
        // Applying the seeded file lets this sheet's later save tell whether the file changed
        // since it was read.
        Tools_apply_pattern(s.sheet(), LayoutFile::standSheetFile());
        // A second process reads the same file and holds its own L_3 caption to save on demand;
        // hasRead confirms it read before either side saves.
        OtherWorkstation other({"--disposition", s.dataRoot(), "Inf_peup_pos.txt", "L_3;8;20;GroupBox1;O;Lot no :;"});
        ASSERT_TRUE(other.hasRead());
        // save() replies "fin" when its write goes through.
        if (otherFirst) ASSERT_EQ(other.save(), "fin");

        SheetControls::setCaption(s.w("L_3"), "Numéro du lot :");
        // Refused when the other saved first, since the file changed after this sheet read it.
        const bool saved = Tools_save_pattern(nullptr, s.sheet(), LayoutFile::standSheetFile());
        const auto fileBytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        if (otherFirst) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].startsWith("La disposition de la fiche n'a pas été enregistrée. Le fichier " +
                                                     path + " a été modifié par un autre poste"))
                << messages.shown[0];
            // The file still holds the other workstation's caption.
            EXPECT_EQ(fileBytes(), "L_3;8;20;GroupBox1;O;Lot no :;\r\n");
            EXPECT_EQ(SheetControls::caption(s.w("L_3")), "Numéro du lot :") << "kept on screen";
        } else {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
            // Now the other's save is refused, its reply starting with "refus" and the same French
            // text.
            const QString refused = other.save();
            EXPECT_TRUE(refused.startsWith("refus La disposition de la fiche n'a pas été enregistrée. Le fichier " + path +
                                           " a été modifié par un autre poste"))
                << refused;
            EXPECT_TRUE(fileBytes().contains("L_3;8;20;GroupBox1;O;Num\xe9ro du lot :;\r\n")) << fileBytes().constData();
            SheetControls::setCaption(s.w("L_3"), "Lot :");
            // A further save from this sheet over its own save goes through.
            EXPECT_TRUE(Tools_save_pattern(nullptr, s.sheet(), LayoutFile::standSheetFile()));
        }
    }
}
