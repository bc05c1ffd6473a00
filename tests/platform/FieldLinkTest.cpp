// Editors bound to dataset fields: what they show as the dataset moves, what the user's changes
// write, and which editors show which field.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/FieldLink.h"

namespace {

void type(QWidget* editor, const QString& text)
{
    for (QChar c : text) {
        // Key code 0 with a text makes the editor insert just that character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
}

void press(QWidget* editor, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(editor, &event);
}

class FieldLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh database with two rows. Row 'A' has every column filled; row 'B'
        // is mostly NULL.
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prop (ID_PROP VARCHAR(10) PRIMARY KEY, LOT VARCHAR(10), MUNICIP VARCHAR(5), "
                    "CERTIFIE VARCHAR(1), ACTIF SMALLINT, DATE_SIGN DATE, SUP_T DOUBLE PRECISION, REMARQUE TEXT)");
        execSql(db, "INSERT INTO Inf_prop VALUES ('A', '12', 'M1', 'O', 1, '2020-05-06', 10, 'première'), "
                    "('B', '13-P', 'M2', 'N', 0, NULL, NULL, NULL)");
        ds = std::make_unique<Dataset>(db, "wwInf_prop");
        ds->setSql("SELECT * FROM Inf_prop ORDER BY ID_PROP");
        // ACTIF is declared boolean, so a checkbox bound to it stores 1 or 0.
        ds->setBooleanFields({"ACTIF"});

        lot = new QLineEdit(&sheet);
        lotCopy = new QLineEdit(&sheet);
        area = new QLineEdit(&sheet);
        municip = new QComboBox(&sheet);
        municip->addItem("Saint-Anselme", "M1");
        municip->addItem("Lévis", "M2");
        certified = new QCheckBox(&sheet);
        active = new QCheckBox(&sheet);
        signedOn = new QDateEdit(&sheet);
        note = new QPlainTextEdit(&sheet);
        FieldLink::bind(lot, ds.get(), "LOT");
        // The same column is bound in lower case; lookups below match field names whatever their
        // case.
        FieldLink::bind(lotCopy, ds.get(), "lot");
        FieldLink::bind(area, ds.get(), "SUP_T");
        FieldLink::bind(municip, ds.get(), "MUNICIP");
        // With these check values, the checkbox writes "O" when checked and "N" when unchecked.
        FieldLink::bind(certified, ds.get(), "CERTIFIE")->setCheckValues("O", "N");
        FieldLink::bind(active, ds.get(), "ACTIF");
        FieldLink::bind(signedOn, ds.get(), "DATE_SIGN");
        FieldLink::bind(note, ds.get(), "REMARQUE");
        // Editors are bound before the dataset opens, so they show row 'A' from the start.
        ds->open();
    }

    QString stored(const QString& column, const QString& id)
    {
        // Reads the committed value straight from the table, past the dataset, so it only sees
        // what post wrote.
        return queryValue(db, "SELECT " + column + " FROM Inf_prop WHERE ID_PROP = :id", {{"id", id}}).toString();
    }

    // What every editor shows, in one line.
    QString shown() const
    {
        // A date equal to the editor's minimum stands for an empty date and shows as "-".
        return QStringList({lot->text(), area->text(), municip->currentText(), certified->isChecked() ? "O" : "N",
                            active->isChecked() ? "1" : "0",
                            signedOn->date() == signedOn->minimumDate() ? "-" : signedOn->date().toString(Qt::ISODate),
                            note->toPlainText()})
            .join('|');
    }

    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> ds;
    // sheet is declared after ds, so sheet and its child editors are destroyed before the dataset
    // they are bound to.
    QWidget sheet;
    QLineEdit *lot, *lotCopy, *area;
    QComboBox* municip;
    QCheckBox *certified, *active;
    QDateEdit* signedOn;
    QPlainTextEdit* note;
};

TEST_F(FieldLinkTest, EditorsFollowTheCurrentRow)
{
    EXPECT_EQ(shown(), "12|10|Saint-Anselme|O|1|2020-05-06|première");
    ds->next();
    // Row 'B''s NULLs show as empty text, an unchecked box and the empty date.
    EXPECT_EQ(shown(), "13-P||Lévis|N|0|-|");
    ds->close();
    // While closed, every editor is blanked; checkboxes fall back to unchecked.
    EXPECT_EQ(shown(), "|||N|0|-|") << "blank while closed";
    ds->open();
    EXPECT_EQ(shown(), "12|10|Saint-Anselme|O|1|2020-05-06|première");
}

TEST_F(FieldLinkTest, UserChangesPutTheDatasetInEditAndWriteTheField)
{
    // The selection is replaced by the typed text, so "12" becomes "14" and not "1214".
    lot->selectAll();
    type(lot, "14");
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    // The field takes each keystroke at once, before any post.
    EXPECT_EQ(ds->field("LOT").asString(), "14");
    EXPECT_EQ(lotCopy->text(), "14") << "another editor of the same field follows";

    // The signal is emitted as a user's choice would be. The item's data "M2" is written, not its
    // label.
    emit municip->activated(1);
    certified->click();
    active->click();
    // Delete empties the date, which posts as NULL.
    press(signedOn, Qt::Key_Delete);
    note->setPlainText("L'Heureux a signé");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("LOT", "A"), "14");
    EXPECT_EQ(stored("MUNICIP", "A"), "M2");
    EXPECT_EQ(stored("CERTIFIE", "A"), "N");
    EXPECT_EQ(stored("ACTIF", "A"), "0");
    EXPECT_TRUE(queryValue(db, "SELECT DATE_SIGN FROM Inf_prop WHERE ID_PROP = 'A'").isNull());
    EXPECT_EQ(stored("REMARQUE", "A"), "L'Heureux a signé");

    // Once posted, a later change starts a new edit by itself.
    signedOn->setDate(QDate(2021, 7, 8));
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("DATE_SIGN", "A"), "2021-07-08");
    lot->selectAll();
    press(lot, Qt::Key_Delete);
    ASSERT_TRUE(ds->post());
    EXPECT_TRUE(queryValue(db, "SELECT LOT FROM Inf_prop WHERE ID_PROP = 'A'").isNull()) << "an emptied editor clears";
}

TEST_F(FieldLinkTest, RefusedEditsAndValuesPutTheEditorBack)
{
    // A beforeEdit that throws refuses the edit. The dataset stays in Browse and the typed "9" is
    // undone, so the editor shows "12" again.
    ds->beforeEdit = [](Dataset&) { throw SilentAbort(); };
    type(lot, "9");
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_EQ(lot->text(), "12");
    ds->beforeEdit = nullptr;

    Messages::Recorder messages;
    area->selectAll();
    // "dix" is not a number. Typing it gives no message yet, and SUP_T is left unchanged.
    type(area, "dix");
    EXPECT_TRUE(messages.shown.isEmpty()) << "said when the user leaves the editor";
    // Leaving the editor reports one message naming the text and puts back the field's value, 10.
    emit area->editingFinished();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("dix"));
    EXPECT_EQ(area->text(), "10");
    EXPECT_DOUBLE_EQ(ds->field("SUP_T").asFloat(), 10);
}

TEST_F(FieldLinkTest, EditorsAreFoundByTheirField)
{
    // boundField gives the name as bound, and "" for a widget with no binding.
    EXPECT_EQ(FieldLink::boundField(lot), "LOT");
    EXPECT_EQ(FieldLink::boundField(&sheet), "");
    // Editors are searched among the sheet's children; here they come back in the order they were
    // created.
    EXPECT_EQ(FieldLink::editorsBoundTo(&sheet, "Lot"), QList<QWidget*>({lot, lotCopy}));
    // Binding again replaces the old binding: lotCopy leaves LOT and now shows MUNICIP's stored
    // code "M1".
    FieldLink::bind(lotCopy, ds.get(), "MUNICIP");
    EXPECT_EQ(FieldLink::editorsBoundTo(&sheet, "LOT"), QList<QWidget*>({lot}));
    EXPECT_EQ(lotCopy->text(), "M1");
    EXPECT_TRUE(FieldLink::editorsBoundTo(&sheet, "ABSENT").isEmpty());
}

} // namespace
