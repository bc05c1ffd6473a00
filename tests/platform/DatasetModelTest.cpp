// A grid over a dataset: what its cells show, edits that go through the dataset's events, and the
// current row shared between the view and the dataset.
#include <QTableView>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"

namespace {

// Each test gets a fresh SQLite database from TestSupport::SqliteDb, with three producer rows. A
// dataset is opened on them with ABON_JOURN read as a Boolean and DOUBLE_SUP calculated, and a
// model is built over that dataset.
class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, NOM_PROD VARCHAR(60), "
                    "ABON_JOURN SMALLINT, DATE_NAIS DATE, SUP_T DOUBLE PRECISION)");
        // The three rows cover the cases the cells must show: 0001 has every value; 0002 has a
        // doubled quote in the SQL literal, flag 0 and a null date; 0003 has flag -1 and a null
        // surface.
        execSql(db, "INSERT INTO Inf_prod VALUES ('0001', 'Tremblay', 1, '1950-01-02', 12.5), "
                    "('0002', 'L''Heureux', 0, NULL, 3), ('0003', 'Lavoie', -1, NULL, NULL)");
        ds = std::make_unique<Dataset>(db, "wwInf_prod");
        ds->setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
        ds->setBooleanFields({"ABON_JOURN"});
        ds->addCalculatedField("DOUBLE_SUP", QVariant::Double);
        // The handler runs for each row the dataset computes. For 0001 it gives 12.5 * 2 = 25, the
        // text expected in the DOUBLE_SUP cell.
        ds->onCalcFields = [](Dataset& d) { d.field("DOUBLE_SUP").setValue(d.field("SUP_T").asFloat() * 2); };
        ds->open();
        // The model keeps the raw pointer from ds.get(). Members are destroyed in reverse order of
        // declaration, so model goes before ds, and ds before the connection it reads.
        model = std::make_unique<DatasetModel>(ds.get());
    }

    QString stored(const QString& column, const QString& noAct)
    {
        // The column name is joined into the SQL text and the key is bound as :n. The value comes
        // from the table, not from the dataset's buffer, so it shows only what was written.
        return queryValue(db, "SELECT " + column + " FROM Inf_prod WHERE NO_ACT = :n", {{"n", noAct}}).toString();
    }

    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> ds;
    std::unique_ptr<DatasetModel> model;
};

TEST_F(DatasetModelTest, CellsShowTheProgramsFormatsAndCheckBoxes)
{
    // The caption is set under a lower-case name and still titles NOM_PROD, so header names match
    // without regard to case.
    model->setHeaderCaption("nom_prod", "Nom du producteur");
    EXPECT_EQ(model->rowCount(), 3);
    // The count is six: the five table columns plus the calculated DOUBLE_SUP.
    EXPECT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Nom du producteur");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "NO_ACT");

    const int abon = model->columnOf("ABON_JOURN"), date = model->columnOf("DATE_NAIS"), sup = model->columnOf("SUP_T");
    const int calc = model->columnOf("double_sup");
    EXPECT_EQ(model->data(model->index(0, sup)).toString(), "12.5");
    EXPECT_EQ(model->data(model->index(0, calc)).toString(), "25");
    EXPECT_EQ(model->data(model->index(0, date), Qt::EditRole).toDate(), QDate(1950, 1, 2));
    // A null date shows as empty text.
    EXPECT_EQ(model->data(model->index(1, date)).toString(), "");
    // Rows 0 and 2 hold 1 and -1, and both show as checked. Only the 0 of row 1 is unchecked.
    for (int row : {0, 2}) EXPECT_EQ(model->data(model->index(row, abon), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(1, abon), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The Boolean column gives no display value, so the view draws only the check box.
    EXPECT_FALSE(model->data(model->index(1, abon)).isValid()) << "no text beside the check box";

    EXPECT_TRUE(model->flags(model->index(0, abon)) & Qt::ItemIsUserCheckable);
    // A Boolean cell is toggled through its check box, not through an editor.
    EXPECT_FALSE(model->flags(model->index(0, abon)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, calc)) & Qt::ItemIsEditable) << "calculated";
    model->setReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

    // setColumns picks and orders the visible columns, so model column 0 becomes NOM_PROD.
    // fieldIndexOf maps a model column back to the dataset's own field index.
    model->setColumns({"NOM_PROD", "SUP_T"});
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), "Lavoie");
    EXPECT_EQ(model->fieldIndexOf(1), ds->fieldIndex("SUP_T"));
}

// A grid whose dataset is not open yet (a list waiting for its owner) shows its column titles.
TEST_F(DatasetModelTest, ColumnTitlesShowBeforeTheDatasetOpens)
{
    // Once the dataset is closed the model has no rows, yet the chosen columns and their captions
    // still give header titles. Any section past the last column gives an invalid header.
    ds->close();
    model->setColumns({"NO_ACT", "NOM_PROD"});
    model->setHeaderCaption("NOM_PROD", "Propriétaire");
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "NO_ACT");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Propriétaire");
    EXPECT_FALSE(model->headerData(2, Qt::Horizontal).isValid());
}

TEST_F(DatasetModelTest, EditsGoThroughTheDatasetAndPostWhenTheRowChanges)
{
    QStringList events;
    ds->beforeEdit = [&](Dataset&) { events << "beforeEdit"; };
    ds->beforePost = [&](Dataset& d) { events << "beforePost " + d.field("NO_ACT").asString(); };

    // setData moves the dataset to the row and opens an edit there. The value stays in the buffer
    // and the vertical header marks the row with "*" until something posts it.
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("NOM_PROD")), "D'Amour"));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    EXPECT_EQ(stored("NOM_PROD", "0002"), "L'Heureux") << "not posted while the row is being edited";
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "D'Amour");
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), "*");

    // Changing a check box on row 2 moves the cursor first, and that move posts row 1. This is why
    // the log shows "beforePost 0002" before the second beforeEdit.
    ASSERT_TRUE(model->setData(model->index(2, model->columnOf("ABON_JOURN")), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(stored("NOM_PROD", "0002"), "D'Amour") << "moving to another row posts";
    // Comma-decimal text is accepted and read as 4.5, and the calculated cell follows it at once:
    // 4.5 * 2 = 9.
    ASSERT_TRUE(model->setData(model->index(2, model->columnOf("SUP_T")), "4,5"));
    EXPECT_EQ(model->data(model->index(2, model->columnOf("DOUBLE_SUP"))).toString(), "9");
    ASSERT_TRUE(ds->post());
    EXPECT_EQ(stored("ABON_JOURN", "0003"), "0");
    EXPECT_EQ(stored("SUP_T", "0003"), "4.5");
    // beforeEdit fires once for each row, even though row 2 took two setData calls.
    EXPECT_EQ(events, QStringList({"beforeEdit", "beforePost 0002", "beforeEdit", "beforePost 0003"}));

    // Messages::Recorder captures the messages the code shows. A value that is not a number makes
    // setData return false and shows one message, which names the column by its grid caption.
    Messages::Recorder messages;
    model->setHeaderCaption("SUP_T", "Superficie");
    EXPECT_FALSE(model->setData(model->index(0, model->columnOf("SUP_T")), "douze"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("douze"));
    // Named as the grid titles it.
    EXPECT_TRUE(messages.shown.first().startsWith("« Superficie » : ")) << messages.shown.first().toStdString();
    EXPECT_FALSE(messages.shown.first().contains("SUP_T")) << messages.shown.first().toStdString();
    // Clears any edit the refused value left open, so the check for Browse state after the next
    // case depends only on the silent abort.
    ds->cancel();

    // A SilentAbort from beforeEdit refuses the cell edit: setData returns false, the text stays
    // as it was, and the dataset stays in Browse.
    ds->beforeEdit = [](Dataset&) { throw SilentAbort(); };
    EXPECT_FALSE(model->setData(model->index(0, 1), "Refusé"));
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "Tremblay");
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
}

TEST_F(DatasetModelTest, TheViewAndTheDatasetShareTheCurrentRow)
{
    QTableView view;
    // attachView ties the view's current row to the dataset's record number in both directions. It
    // starts the view on the dataset's current row, 0.
    model->attachView(&view);
    EXPECT_EQ(view.currentIndex().row(), 0);

    ds->setRecNo(2);
    EXPECT_EQ(view.currentIndex().row(), 2);
    view.setCurrentIndex(model->index(1, 1));
    EXPECT_EQ(ds->recNo(), 1);

    // When beforeScroll refuses a move started from the view, the dataset stays on row 1 and the
    // view's current index is put back on it.
    ds->beforeScroll = [](Dataset&) { throw SilentAbort(); };
    view.setCurrentIndex(model->index(0, 1));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(view.currentIndex().row(), 1) << "a refused move puts the view back";
    // The hook is cleared so that the append below is not refused.
    ds->beforeScroll = nullptr;

    // An appended row appears in the model as row 3 and becomes the view's current row. Cancelling
    // it removes that row from the model.
    ASSERT_TRUE(ds->append());
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(view.currentIndex().row(), 3);
    ds->cancel();
    EXPECT_EQ(model->rowCount(), 3);

    // The filter applies to the model's rows. Both 1 and -1 pass "= 1", so the second visible row
    // is 0003.
    ds->setFilter("ABON_JOURN = 1");
    ds->setFiltered(true);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "0003");
    ds->close();
    EXPECT_EQ(model->rowCount(), 0);
}

} // namespace
