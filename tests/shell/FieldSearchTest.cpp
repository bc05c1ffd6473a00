// The field search paints yellow the editors of a sheet bound to the field the user names.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_pres.h"
#include "shell/FieldSearch.h"
#include "shell/TF_main.h"

namespace {

// A sheet with editors of every kind, named or not, bound to NO_PRESC or ESS1.
class BoundSheet : public ::testing::Test {
protected:
    // The table's two columns are the field names the editors bind to. The dataset is opened here,
    // before fill binds any editor to it.
    void SetUp() override
    {
        execSql(sqlite.db(), "CREATE TABLE t (NO_PRESC TEXT, ESS1 TEXT)");
        data = new Dataset(sqlite.db(), "t");
        data->setSql("SELECT * FROM t");
        data->open();
    }
    // Every sheet built in a test is destroyed before this runs, so no editor is still bound to
    // the dataset deleted here.
    void TearDown() override { delete data; }

    // Creates the editor as a child of sheet, so the sheet destroys it. An empty field leaves the
    // editor unbound.
    template <typename Editor>
    Editor* editor(QWidget* sheet, const QString& name, const QString& field)
    {
        auto* w = new Editor(sheet);
        w->setObjectName(name);
        if (!field.isEmpty()) FieldLink::bind(w, data, field);
        return w;
    }
    // Gives each answer one or two matching editors next to near misses. The three commented
    // editors each lack one condition: a name, a binding, or an edit or combo box kind.
    void fill(QWidget* sheet)
    {
        editor<QLineEdit>(sheet, "DBEdit1", "NO_PRESC");
        editor<QComboBox>(sheet, "DBLookupCombo1", "NO_PRESC");
        editor<QLineEdit>(sheet, "DBEdit2", "ESS1");
        editor<QLineEdit>(sheet, "", "NO_PRESC");          // unnamed: left alone
        editor<QLineEdit>(sheet, "Edit9", "");             // not bound
        editor<QCheckBox>(sheet, "DBCheckBox1", "NO_PRESC"); // not an edit or combo box
    }
    // Gathers every descendant whose Base colour is yellow and sorts the names, so the result does
    // not depend on creation order. The expected lists are written already sorted.
    static QStringList yellow(QWidget* sheet)
    {
        QStringList names;
        for (QWidget* w : sheet->findChildren<QWidget*>())
            if (w->palette().color(QPalette::Base) == QColor(Qt::yellow)) names << w->objectName();
        names.sort();
        return names;
    }

    TestSupport::SqliteDb sqlite;
    Dataset* data = nullptr;
};

} // namespace

// "  NO_PRESC " still paints the NO_PRESC editors, so blanks around the answer are ignored while
// case is not. The returned count must equal the number of editors painted.
TEST_F(BoundSheet, PaintsTheNamedEditorsOfTheExactField)
{
    struct Case { const char* answer; QStringList painted; };
    const Case cases[] = {
        {"  NO_PRESC ", {"DBEdit1", "DBLookupCombo1"}},
        {"ESS1", {"DBEdit2"}},
        {"no_presc", {}}, // the name compares exactly
        {"", {}},
        {"AUCUN", {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh sheet, so paint left by an earlier case cannot show up in this
        // one.
        QWidget sheet;
        fill(&sheet);
        EXPECT_EQ(FieldSearch::paintBoundEditors(&sheet, c.answer), c.painted.size()) << c.answer;
        EXPECT_EQ(yellow(&sheet), c.painted) << c.answer;
    }
}

TEST_F(BoundSheet, MenuCommandsAskTheFieldAndPaintTheirSheet)
{
    TF_main window;
    Info_pres = new TInfo_pres;
    Info_exec = new TInfo_exec;
    fill(Info_pres);
    fill(Info_exec);
    QStringList asked;
    QString answer = "ESS1";
    bool confirm = true;
    // Each call records "caption/prompt", hands back the current answer through text, and returns
    // confirm as the dialog's acceptance.
    window.askText = [&](const QString& caption, const QString& prompt, QString& text) {
        asked << caption + '/' + prompt;
        text = answer;
        return confirm;
    };

    Messages::Recorder messages;
    // The prescription command works only on Info_pres: Info_exec, filled the same way, must stay
    // unpainted.
    window.Rechercherunchampdelaprescription1Click();
    EXPECT_EQ(yellow(Info_pres), QStringList{"DBEdit2"});
    EXPECT_TRUE(yellow(Info_exec).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    // A name no box has: said, nothing painted.
    for (const char* none : {"ESS9", "ess1"}) {
        // "ess1" fails like "ESS9" because case counts. takeFirst empties the recorder, so each
        // pass expects exactly one message of its own.
        answer = none;
        window.Rechercherunchampdelaprescription1Click();
        ASSERT_EQ(messages.shown.size(), 1) << none;
        EXPECT_EQ(messages.shown.takeFirst(),
                  QString("Aucune case de la fiche ne porte le nom de champ « %1 » (les majuscules comptent).").arg(none));
    }
    EXPECT_EQ(yellow(Info_pres), QStringList{"DBEdit2"});

    // With the question cancelled, the answer NO_PRESC must paint nothing.
    confirm = false; // cancelled: nothing painted
    answer = "NO_PRESC";
    window.Rechercherunchampdurapportdexcution1Click();
    EXPECT_TRUE(yellow(Info_exec).isEmpty());
    confirm = true;
    window.Rechercherunchampdurapportdexcution1Click();
    EXPECT_EQ(yellow(Info_exec), (QStringList{"DBEdit1", "DBLookupCombo1"}));
    EXPECT_EQ(yellow(Info_pres), QStringList{"DBEdit2"}); // earlier paint stays
    const QString question = "Entrez le nom du champ/Entrer";
    // Five questions, one for each command call above, including the cancelled one.
    EXPECT_EQ(asked, (QStringList{question, question, question, question, question}));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    // The sheets are globals, so they are deleted and reset here and no later test sees them.
    delete Info_pres;
    delete Info_exec;
    Info_pres = nullptr;
    Info_exec = nullptr;
}
