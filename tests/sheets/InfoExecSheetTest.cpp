// The execution-report sheet on a small database: its named controls, the key filter of its
// numeric editors, the details that follow the report, and the commands that wait for their jobs.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/ExecutionReport.h"
#include "sheets/Form_tools_g.h"
#include "sheets/TInfo_exec.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/rules/RecordRules.h"

namespace {

// Prescription number of every seeded row; the sheet opens report 1 as P1 + "-1".
const QString P1 = QStringLiteral("0101A01240001");

// Each test gets a fresh SQLite database in a temporary folder, the global data module and
// catalogue over it, record rules, a message recorder and a built sheet opened on report 1 of P1;
// TearDown undoes these in reverse.
class InfoExecSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Globals are reset first so settings left by another test do not shape this sheet.
        Global_v::reset();
        DataModule1 = new TDataModule1;
        // Opened under the connection name TDataModule1::Kaldo inside dir_, so the file goes with
        // the folder.
        db_ = DbConnection::openSqlite(TDataModule1::Kaldo, dir_.filePath(QStringLiteral("DataKaldo.mdb")), true);
        QString error;
        // Creates the main tables the inserts below need; the error text is streamed if it fails.
        ASSERT_TRUE(MainSchema::ensure(db_, &error)) << error.toStdString();
        const QVariantMap p{{"p", P1}};
        // Report 1 carries a memo, two Banque_f lines and two Demande rows; report 2 has none, so
        // moving to it empties the detail grids.
        for (const char* sql : {
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, EFF_TRAIT, PAIE_DU) VALUES (:p, '1', '80', 'Producteur')",
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '2')",
                 "INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP) VALUES (:p, '1', 'Travaux terminés.')",
                 "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_TRAV, ENV_BUDGET, SUPERFICIE, TEX_TEG, "
                 "ETAT, ID_ARC) VALUES (:p, '1', '1', 'PC', 'PC-01', 'AR', 2.5, 'G', 'PE', 'TRV0000001'), "
                 "(:p, '1', '2', 'EC', 'EC-02', 'AR', 1.2, 'T', 'PE', NULL)",
                 "INSERT INTO Demande (NO_PRESC, NO_RAP, CODE_STOCK, ESSENCE, QUANTITE_E, DENSITE) VALUES "
                 "(:p, '1', '12', 'EPN', 1200, 2000), (:p, '1', '14', 'PIG', 800, 1600)",
             })
            execSql(db_, QString::fromUtf8(sql), p);
        // The catalogue is built after the rows exist and before the rules are attached and the
        // sheet is built.
        DataModule1->createCatalogue(DataModule1, db_);
        RecordRules::attach(*DataModule1, RecordRules::programContext());
        messages_ = std::make_unique<Messages::Recorder>();
        sheet_ = new TInfo_exec;
        sheet_->build();
        // The report dataset is filtered on P1 and opened before InitInfo_exec is given P1 + "-1".
        Dataset* report = DataModule1->Inf_rap;
        report->setParam(QStringLiteral("Pno_presc"), P1);
        report->open();
        sheet_->InitInfo_exec(nullptr, P1 + QStringLiteral("-1"));
    }
    void TearDown() override
    {
        delete sheet_;
        // The static hooks are cleared because tests set them and, being static, they would
        // otherwise reach the next test's sheet.
        TInfo_exec::printJob = nullptr;
        TInfo_exec::fieldFormImport = nullptr;
        messages_.reset();
        // DataModule1 is a global; nulling it keeps later code from reaching the deleted module.
        delete DataModule1;
        DataModule1 = nullptr;
        // Releases this connection handle before the temporary folder is removed.
        db_ = QSqlDatabase();
        Global_v::reset();
    }
    // Looks a control up by object name; qobject_cast gives null for a missing name or another
    // class, which the tests assert against.
    template <class T>
    T* get(const char* name) const { return qobject_cast<T*>(sheet_->control(QLatin1String(name))); }
    // Sends one key press per character carrying only its text (key code 0, no release), so an
    // editor's key filter sees just the character.
    void type(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

    // Declared before db_, so it is destroyed after the connection handle.
    QTemporaryDir dir_;
    QSqlDatabase db_;
    TInfo_exec* sheet_ = nullptr;
    // Created in SetUp before the sheet and reset in TearDown; tests read what the sheet showed
    // through shown.
    std::unique_ptr<Messages::Recorder> messages_;
};

TEST_F(InfoExecSheet, ControlsUnderTheirNamesAndCaptions)
{
    auto* tabs = get<QTabWidget>("TabbedNotebook1");
    ASSERT_TRUE(tabs);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Description", "Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Kyoto"}));
    const std::pair<const char*, const char*> labels[] = {
        {"L_7", "Surface terrière résiduelle résineux"}, {"L_104", "espacement"}, {"L_1", "Total de plants:"},
        {"Label42", "No."}, {"Label6", "% $ FSC"}, {"L_72", "Préparation de terrain de la plantation: Code d'activité :"}};
    for (const auto& l : labels) {
        ASSERT_TRUE(get<QLabel>(l.first)) << l.first;
        EXPECT_EQ(get<QLabel>(l.first)->text(), QString::fromUtf8(l.second));
    }
    // Only presence is checked: each listed number must name an E_ control.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                  28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
                  54, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
                  82, 83, 85, 86, 87, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 107, 108,
                  110, 111, 112, 113, 114, 115, 116, 117, 118, 119})
        EXPECT_TRUE(sheet_->control(QStringLiteral("E_%1").arg(n))) << n;
    EXPECT_EQ(get<QToolButton>("Button1")->text(), QStringLiteral("Automatique"));
    EXPECT_EQ(get<QToolButton>("Button4")->text(), QStringLiteral("Saisie automatique"));
    EXPECT_EQ(sheet_->control("CheckBox1")->toolTip(), QStringLiteral("Remplace l'image si présente"));
    EXPECT_TRUE(sheet_->control("GroupBox6")->isHidden()) << "type-report mode is not offered";
    // The details of the report shown.
    EXPECT_EQ(get<QTableView>("wwDBGrid1")->model()->rowCount(), 2);
    EXPECT_EQ(get<QTableView>("wwDBGrid2")->model()->rowCount(), 2);
    EXPECT_EQ(get<QLineEdit>("DBText2")->text(), QStringLiteral("1"));
    // Report 2 has no detail rows, so wwDBGrid1 following the current report shows none.
    DataModule1->Inf_rap->next();
    EXPECT_EQ(get<QTableView>("wwDBGrid1")->model()->rowCount(), 0);
}

TEST_F(InfoExecSheet, NumericEditorsDropRefusedKeys)
{
    // Editor name, characters typed into the emptied editor, and the text left after its key
    // filter.
    struct Case {
        const char* editor;
        const char* typed;
        const char* shown;
    };
    // Letters are dropped; the decimal marks and the sign reach the number reader (dropped, the
    // spacing's "12.5" became 125 and "3,4" 34).
    const Case cases[] = {{"E_7", "1a2.5", "12.5"}, {"E_104", "1a2.5", "12.5"}, {"E_14", "1a", "1a"},
                          {"E_87a", "3x,4", "3,4"}, {"E_44", "-2", "-2"}};
    for (const Case& c : cases) {
        auto* edit = get<QLineEdit>(c.editor);
        ASSERT_TRUE(edit) << c.editor;
        edit->clear();
        type(edit, QLatin1String(c.typed));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.editor;
    }
}

TEST_F(InfoExecSheet, PrintAndImportWaitForTheirJobs)
{
    // Out of edit mode SpeedButton1 asks for edit mode and SpeedButton3 says it is not available;
    // in edit mode SpeedButton3 asks to save the report first and SpeedButton1, with no import
    // hook set, says it is not available.
    sheet_->SpeedButton1Click();
    sheet_->SpeedButton3Click();
    ASSERT_TRUE(DataModule1->Inf_rap->edit());
    sheet_->SpeedButton3Click();
    sheet_->SpeedButton1Click();
    EXPECT_EQ(messages_->shown, (QStringList{"Vous devez être en édition/insertion.", "Cette fonction n'est pas encore disponible.",
                                             "Vous devez sauvegarder votre rapport d'éxécution !!",
                                             "Cette fonction n'est pas encore disponible."}));
    // With an import hook installed, the same click in edit mode calls it once instead of
    // speaking.
    int imports = 0;
    TInfo_exec::fieldFormImport = [&imports](TInfo_exec&) { ++imports; };
    sheet_->SpeedButton1Click();
    EXPECT_EQ(imports, 1);
}

// The typed scale of the pop-up command: caption "Entrez l'échelle désirée", prompt "Entrer"; a
// whole number prints at that scale, anything else is told and prints nothing, Cancel is silent.
TEST_F(InfoExecSheet, VariableScaleAsksItsCaptionAndPrompt)
{
    // The global input box is replaced to script answers and record what was asked; it is restored
    // before the expectations.
    const auto previous = Form_tools_g::askText;
    QStringList asked;
    QString answer;
    bool accept = true;
    Form_tools_g::askText = [&](const QString& title, const QString& prompt, QString& text) {
        asked << title + "|" + prompt;
        text = answer;
        return accept;
    };
    std::vector<double> printed;
    // Records each printed scale, -1 when the job gets none.
    TInfo_exec::printJob = [&](TInfo_exec&, std::optional<double> scale) { printed.push_back(scale.value_or(-1)); };
    // Only "15000" prints; "abc" and "0" each show a message and print nothing.
    for (const char* typed : {"15000", "abc", "0"}) {
        answer = typed;
        sheet_->ImpressionEchelleVariableClick();
    }
    // Cancel still asks, so four asks in all, with no print and no message.
    accept = false;
    sheet_->ImpressionEchelleVariableClick();
    Form_tools_g::askText = previous;
    EXPECT_EQ(asked, QStringList(QVector<QString>(4, "Entrez l'échelle désirée|Entrer").toList()));
    EXPECT_EQ(printed, std::vector<double>{15000});
    EXPECT_EQ(messages_->shown.size(), 2); // "abc" and "0"
}

TEST_F(InfoExecSheet, Picture)
{
    // KALDO_SHOT=<file.png> keeps a picture of the sheet for a look.
    const QString shot = qEnvironmentVariable("KALDO_SHOT");
    // Skipped unless KALDO_SHOT names an output file.
    if (shot.isEmpty()) GTEST_SKIP() << "no picture asked";
    // KALDO_SHOT_TAB picks the tab; unset, qEnvironmentVariableIntValue gives 0, the first.
    if (auto* tabs = get<QTabWidget>("TabbedNotebook1")) tabs->setCurrentIndex(qEnvironmentVariableIntValue("KALDO_SHOT_TAB"));
    // Without KALDO_SHOT_DOCKED the sheet is shown and grabbed on its own.
    if (qEnvironmentVariableIsEmpty("KALDO_SHOT_DOCKED")) {
        sheet_->show();
        QApplication::processEvents();
        EXPECT_TRUE(sheet_->grab().save(shot));
        return;
    }
    // Docked in the main window's left panel, under the search window, as the search tree shows it.
    F_main = new TF_main;
    F_recherche = new TF_recherche;
    Info_exec = sheet_;
    F_main->resize(1280, 800);
    F_main->show();
    F_main->ShowFormSelect(QStringLiteral("Info_exec"));
    // Several event passes let the docking's show and layout events run before the grab.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(F_main->grab().save(shot));
    // Detached before the main window is deleted, since Qt deletes a window's children and
    // TearDown deletes the sheet itself.
    sheet_->setParent(nullptr);
    // Globals nulled so TearDown and later tests see no deleted windows.
    Info_exec = nullptr;
    delete F_recherche;
    F_recherche = nullptr;
    delete F_main;
    F_main = nullptr;
}

} // namespace
