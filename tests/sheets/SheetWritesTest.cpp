// What a sheet's editors may write, before, during and after its record's edit, and when the
// record is locked: the record's boxes start its edit, its rows wait for the edit, its key and
// the other datasets shown beside are only shown, a locked record is only shown. A field link that
// shows its field again never gives a box back its writing.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "sheets/DbGrid.h"
#include "sheets/DbNavigator.h"
#include "sheets/SheetWrites.h"

namespace {

class SheetWritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_pres (NO_PRESC VARCHAR(13) PRIMARY KEY, NOM_P VARCHAR(20), NO_ENVOI VARCHAR(10))");
        execSql(db, "CREATE TABLE Banque_t (ID INTEGER PRIMARY KEY, NO_PRESC VARCHAR(13), ENV_BUDGET VARCHAR(10))");
        execSql(db, "CREATE TABLE Municipa (CODE_MUNIC VARCHAR(5) PRIMARY KEY, AGENCE VARCHAR(20))");
        execSql(db, "INSERT INTO Inf_pres VALUES ('0403715230002', 'Érablière', NULL)");
        execSql(db, "INSERT INTO Banque_t (NO_PRESC, ENV_BUDGET) VALUES ('0403715230002', 'PAMV-AR')");
        execSql(db, "INSERT INTO Municipa VALUES ('12345', '01 Vallée-Verte')");
        record = open("Inf_pres");
        rows = open("Banque_t");
        other = open("Municipa");

        name = bound(new QLineEdit(&sheet), record.get(), "NOM_P");
        key = bound(new QLineEdit(&sheet), record.get(), "NO_PRESC");
        envelope = bound(new QComboBox(&sheet), rows.get(), "ENV_BUDGET");
        envelope->addItems({"PAMV-AR", "FONDS-REG"});
        text = bound(new QPlainTextEdit(&sheet), rows.get(), "ENV_BUDGET");
        agency = bound(new QLineEdit(&sheet), other.get(), "AGENCE");
        rowsGrid = grid(rows.get());
        recordGrid = grid(record.get());
        navigator = new DbNavigator(&sheet);
        navigator->setDataset(rows.get());
        SheetWrites::guard(&sheet, {{record.get(), {rows.get()}, [this] { return locked; }, {"NO_PRESC"}}});
    }

    std::unique_ptr<Dataset> open(const char* table)
    {
        auto ds = std::make_unique<Dataset>(db, table);
        ds->setSql(QStringLiteral("SELECT * FROM %1").arg(table));
        ds->open();
        return ds;
    }
    template <class T>
    T* bound(T* editor, Dataset* ds, const char* field)
    {
        FieldLink::bind(editor, ds, field);
        return editor;
    }
    DbGrid* grid(Dataset* ds)
    {
        auto* g = new DbGrid(&sheet);
        (new DatasetModel(ds, g))->attachView(g);
        return g;
    }
    static bool gridWritable(DbGrid* g) { return !qobject_cast<DatasetModel*>(g->model())->readOnly(); }

    // Which editors take typing now, named.
    QStringList writable() const
    {
        QStringList found;
        if (!name->isReadOnly()) found << "name";
        if (!key->isReadOnly()) found << "key";
        if (envelope->isEnabled()) found << "envelope";
        if (!text->isReadOnly()) found << "text";
        if (!agency->isReadOnly()) found << "agency";
        if (gridWritable(rowsGrid)) found << "rows grid";
        if (gridWritable(recordGrid)) found << "record grid";
        if (navigator->isEnabled()) found << "rows navigator";
        return found;
    }

    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> record, rows, other;
    QWidget sheet;
    QLineEdit *name, *key, *agency;
    QComboBox* envelope;
    QPlainTextEdit* text;
    DbGrid *rowsGrid, *recordGrid;
    DbNavigator* navigator;
    bool locked = false;
};

TEST_F(SheetWritesTest, EachEditorWritesOnlyWhatItsRecordsStateAllows)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList writable;
    };
    const std::vector<Step> steps = {
        {"shown", [] {}, {"name"}},
        {"edited", [&] { ASSERT_TRUE(record->edit()); },
         {"name", "envelope", "text", "rows grid", "record grid", "rows navigator"}},
        // The field links show their fields again (a value typed): no writing given back.
        {"typed in", [&] { record->field("NOM_P").setValue("Sapinière"); },
         {"name", "envelope", "text", "rows grid", "record grid", "rows navigator"}},
        {"cancelled", [&] { record->cancel(); }, {"name"}},
        {"sent (read again)", [&] {
             locked = true;
             record->close();
             record->open();
         },
         {}},
        {"edited by an administrator", [&] {
             locked = false;
             ASSERT_TRUE(record->edit());
         },
         {"name", "envelope", "text", "rows grid", "record grid", "rows navigator"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(writable(), s.writable);
        EXPECT_TRUE(key->isReadOnly() && agency->isReadOnly()) << "a key or another dataset's field typeable";
    }
}

// Keys typed where nothing is typed now: into the record's rows outside its edit they start the
// edit and go in (its Cancel then leaves the database as it was); into the record's key, another
// dataset's field or a locked record they write nothing; into a sheet without a record they are
// refused aloud, no record begun.
TEST_F(SheetWritesTest, KeysTypedOutsideTheEditStartItOrWriteNothing)
{
    Messages::Recorder messages;
    struct Case {
        const char* name;
        bool lock;
        QWidget* editor;
        bool starts;
        const char* keys = "9";
    };
    const Case cases[] = {
        {"the rows' text", false, text, true},
        {"the rows' text, a space first", false, text, true, " 9"},
        {"the record's grid", false, recordGrid, true},
        {"another dataset's field", false, agency, false},
        {"the record's key", false, key, false},
        {"the rows' text, locked", true, text, false},
        {"the record's name, locked", true, name, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        locked = c.lock;
        record->close();
        record->open();
        const QString before = text->toPlainText();
        QTest::keyClicks(c.editor, c.keys);
        EXPECT_EQ(record->isEditing(), c.starts);
        EXPECT_FALSE(other->isEditing());
        if (c.editor == text && c.starts) {
            EXPECT_TRUE(text->toPlainText().contains(c.keys)) << "the keys went in, the first one too";
            EXPECT_EQ(text->toPlainText().size(), before.size() + int(std::strlen(c.keys)));
        }
        if (!c.starts) EXPECT_FALSE(rows->isEditing());
        rows->cancel();
        record->cancel();
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ").toStdString();
    EXPECT_EQ(queryValue(db, "SELECT NOM_P || ENV_BUDGET || AGENCE FROM Inf_pres, Banque_t, Municipa").toString(),
              "ÉrablièrePAMV-AR01 Vallée-Verte");

    // The record deleted meanwhile, the sheet left without it.
    locked = false;
    execSql(db, "DELETE FROM Inf_pres");
    record->refresh();
    EXPECT_TRUE(name->isReadOnly());
    QTest::keyClicks(name, "9");
    EXPECT_FALSE(record->isEditing()) << "no record begun without \"+\"";
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("« + »")) << messages.shown.first().toStdString();
}

} // namespace
