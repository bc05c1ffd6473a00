// The stand-number assignment dialog of the plan integration.
#include <QTableWidget>
#include <gtest/gtest.h>

#include "map/TImportPlanGestSelPeup.h"
#include "platform/Messages.h"

TEST(TImportPlanGestSelPeup, ConfirmChecksTheKizeoNumbers)
{
    struct Case {
        QStringList kizeo;
        const char* message; // empty: the dialog closes with OK
    } cases[] = {
        {{"1", "2", "2"}, "Il y a des doublons. Impossible de continuer"},
        {{"1", "3", "2"}, ""},
        {{"01", "2"}, "Il manque des no. de polygones. Impossible de continuer"},
        {{"1", "", "3"}, "Il manque des no. de polygones. Impossible de continuer"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        Messages::Recorder recorder;
        TImportPlanGestSelPeup dialog;
        dialog.InitFormulaire(c.kizeo);
        // The dialog is shown first so that isVisible tells whether the confirmation closed it.
        dialog.show();
        dialog.SpeedButton1Click();
        EXPECT_EQ(recorder.shown.join('|'), QString::fromUtf8(c.message)) << c.kizeo.join(',').toStdString();
        // A refusal leaves the result at 0 and the dialog open; *c.message is false only for an
        // empty message.
        EXPECT_EQ(dialog.result(), *c.message ? 0 : int(QDialog::Accepted)) << c.kizeo.join(',').toStdString();
        EXPECT_EQ(dialog.isVisible(), bool(*c.message));
    }
}

TEST(TImportPlanGestSelPeup, ListOfPairsAfterEditing)
{
    TImportPlanGestSelPeup dialog;
    // Before any fill, the list is empty.
    EXPECT_EQ(dialog.GetListe(), "");
    dialog.InitFormulaire({"5", "7"});
    EXPECT_EQ(dialog.StringGrid1->horizontalHeaderItem(1)->text(), "Kizeo");
    dialog.StringGrid1->item(0, 1)->setText("1");
    dialog.StringGrid1->item(1, 1)->setText("2");
    // Each row gives its first column, a colon, its second column and a semicolon, including after
    // the last pair.
    EXPECT_EQ(dialog.GetListe(), "5:1;7:2;");
    // A second fill appends below the rows already there.
    dialog.InitFormulaire({"9"});
    // A new row's second column starts as a copy of its first, so "9" yields "9:9;".
    EXPECT_EQ(dialog.GetListe(), "5:1;7:2;9:9;");
    EXPECT_EQ(dialog.windowTitle(), "Attribution des peuplements");
}
