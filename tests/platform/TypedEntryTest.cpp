// Values typed into the editors bound to a dataset (boxes and grid cells), with real key events,
// read back from the database on each engine: numbers with a decimal comma, whole dates in either
// form, texts no longer than their column, whole numbers in whole-number columns.
#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <gtest/gtest.h>

#include "EachEngine.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DateBox.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"

namespace {

void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void type(QWidget* w, const QString& text)
{
    for (QChar c : text) key(w, 0, QString(c));
}

// Replaces a box's text as a user does: all selected, the new text typed, Tab.
void retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) key(box, Qt::Key_Delete);
    type(box, text);
    key(box, Qt::Key_Tab);
    emit box->editingFinished();  // offscreen, Tab does not always move the focus out
}

struct World {
    explicit World(const QSqlDatabase& database) : db(database)
    {
        // as the main schema makes it: dates are text on SQLite, the dataset told which they are
        const bool pg = db.driverName() == "QPSQL";
        execSql(db, QStringLiteral("CREATE TABLE Lot (ID_PROP VARCHAR(10) PRIMARY KEY, CODE_POST VARCHAR(7), "
                                   "HAUT_MOY VARCHAR(255), ALTITUDE INTEGER, SUP_T DOUBLE PRECISION, DATE_SIGN %1, COUV VARCHAR(255), "
                                   "NB VARCHAR(3))")
                        .arg(pg ? "DATE" : "TEXT"));
        execSql(db, "INSERT INTO Lot (ID_PROP, CODE_POST, ALTITUDE, SUP_T, DATE_SIGN) "
                    "VALUES ('A', 'G0R 2A4', 300, 10, '2019-09-15')");
        ds = std::make_unique<Dataset>(db, "wwLot");
        ds->setSql("SELECT * FROM Lot");
        ds->setDateFields({"DATE_SIGN"});
    }
    QString stored(const QString& column) const
    {
        const QVariant v = queryValue(db, "SELECT " + column + " FROM Lot WHERE ID_PROP = 'A'");
        if (v.isNull()) return QStringLiteral("null");
        return v.type() == QVariant::Date ? v.toDate().toString("yyyy-MM-dd") : v.toString();
    }
    QSqlDatabase db;
    std::unique_ptr<Dataset> ds;
};

} // namespace

TEST(TypedEntry, BoxesReadTypedNumbersDatesAndTextsAsMeant)
{
    onEachEngine([](const QSqlDatabase& db) {
        World w(db);
        QWidget sheet;
        auto* post = new QLineEdit(&sheet);
        auto* height = new QLineEdit(&sheet);
        auto* altitude = new QLineEdit(&sheet);
        auto* area = new QLineEdit(&sheet);
        auto* signedOn = new DateBox(&sheet);
        FieldLink::bind(post, w.ds.get(), "CODE_POST");
        FieldLink::bind(height, w.ds.get(), "HAUT_MOY");
        FieldLink::bind(altitude, w.ds.get(), "ALTITUDE");
        FieldLink::bind(area, w.ds.get(), "SUP_T");
        FieldLink::bind(signedOn, w.ds.get(), "DATE_SIGN");
        w.ds->open();
        sheet.show();
        Messages::Recorder said;

        struct Case {
            QLineEdit* box;
            QString column, typed, stored;
            bool refused;
            QString said = {};  // the message, when it is not the refusal of what was typed
        } cases[] = {
            {area, "SUP_T", "12,5", "12.5", false},
            {area, "SUP_T", "12.5", "12.5", false},
            {area, "SUP_T", "1 250,5", "1250.5", false},
            {area, "SUP_T", "1,250.5", "1250.5", true},  // refused: the former value stays
            {height, "HAUT_MOY", "4,75", "4,75", false},  // a box of words keeps its text as typed
            // the box holds 7 characters, and says so at the first key beyond them
            {post, "CODE_POST", "G0R 2A4 XYZ 12345", "G0R 2A4", true,
             "Ce champ garde au plus 7 caractères : ce qui est tapé au-delà n'est pas pris."},
            {altitude, "ALTITUDE", "307", "307", false},
            {altitude, "ALTITUDE", "307,8", "307", true},
            {signedOn, "DATE_SIGN", "2026-12-13", "2026-12-13", false},
            {signedOn, "DATE_SIGN", "13/11/2026", "2026-11-13", false},
            {signedOn, "DATE_SIGN", "31/02/2026", "2026-11-13", true},
            {signedOn, "DATE_SIGN", "01/01/0026", "2026-11-13", true},  // never year 26
            {signedOn, "DATE_SIGN", "0026-01-01", "2026-11-13", true},
            {signedOn, "DATE_SIGN", "", "null", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            said.shown.clear();
            retype(c.box, c.typed);
            if (w.ds->isEditing()) w.ds->post();
            EXPECT_EQ(w.stored(c.column), c.stored);
            EXPECT_EQ(said.shown.size(), c.refused ? 1 : 0) << said.shown.join("|").toStdString();
            if (c.refused && !said.shown.isEmpty())
                EXPECT_TRUE(c.said.isEmpty() ? said.shown.first().contains(c.typed) : said.shown.first() == c.said)
                    << said.shown.first().toStdString();
        }
        EXPECT_EQ(signedOn->text(), "");
        retype(signedOn, "13/12/2026");
        EXPECT_EQ(signedOn->text(), "2026-12-13") << "the box shows the date in the one stored form";
    });
}

// A field of figures read by the rule declared for its column, whatever its type (a text column of
// figures, a whole-number column) and whatever editor types into it, box or grid cell: the figure
// is written, with a point in a text column; a negative figure, a fraction in a whole number and a
// percent above 100 are refused when the box is left, naming the caption the user reads, the field
// keeping its value. What the program itself writes (a copy, a computation) is kept as it is.
TEST(TypedEntry, FiguresAreReadByTheRuleOfTheirColumnInBoxesAndCells)
{
    onEachEngine([](const QSqlDatabase& db) {
        World w(db);
        using F = TypedInput::Figure;
        w.ds->setFigureFields({{"HAUT_MOY", F{F::Kind::Number}}, {"ALTITUDE", F{F::Kind::Whole}},
                               {"COUV", F{F::Kind::Percent}}, {"NB", F{F::Kind::Number}}});
        QWidget sheet;
        auto* height = new QLineEdit(&sheet);
        auto* altitude = new QLineEdit(&sheet);
        auto* cover = new QLineEdit(&sheet);
        FieldLink::bind(height, w.ds.get(), "HAUT_MOY")->setCaption([] { return QStringLiteral("Hauteur:"); });
        FieldLink::bind(altitude, w.ds.get(), "ALTITUDE")->setCaption([] { return QStringLiteral("Altitude"); });
        FieldLink::bind(cover, w.ds.get(), "COUV")->setCaption([] { return QStringLiteral("Couverture: %"); });
        w.ds->open();
        sheet.show();
        Messages::Recorder said;
        struct Case {
            QLineEdit* box;
            QString column, typed, stored;
            QString refusal;  // the whole refusal, empty when none
        } cases[] = {
            {height, "HAUT_MOY", "12,5", "12.5", ""},
            {height, "HAUT_MOY", "1 250,5", "1250.5", ""},  // a text column held "1 250,5"
            {height, "HAUT_MOY", "85.555", "85.555", ""},
            {height, "HAUT_MOY", "-3", "85.555", "« Hauteur » : « -3 » est négatif : ce champ n'accepte pas de nombre négatif."},
            {height, "HAUT_MOY", "1,250.5", "85.555", "« Hauteur » : « 1,250.5 » n'est pas un nombre"},
            {height, "HAUT_MOY", "abc7", "85.555", "« Hauteur » : « abc7 » n'est pas un nombre"},
            {height, "HAUT_MOY", "", "null", ""},
            {altitude, "ALTITUDE", "1 500", "1500", ""},
            {altitude, "ALTITUDE", "307,8", "1500", "« Altitude » : « 307,8 » n'est pas un nombre entier"},
            {altitude, "ALTITUDE", "-20", "1500", "« Altitude » : « -20 » est négatif"},
            {cover, "COUV", "85,5", "85.5", ""},
            {cover, "COUV", "1250.5", "85.5", "« Couverture: % » : « 1250.5 » dépasse 100 : un pourcentage va de 0 à 100."},
            {cover, "COUV", "100", "100", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            said.shown.clear();
            retype(c.box, c.typed);
            if (w.ds->isEditing()) w.ds->post();
            EXPECT_EQ(w.stored(c.column), c.stored);
            ASSERT_EQ(said.shown.size(), c.refusal.isEmpty() ? 0 : 1) << said.shown.join("|").toStdString();
            if (!c.refusal.isEmpty()) EXPECT_TRUE(said.shown.first().startsWith(c.refusal)) << said.shown.first().toStdString();
        }

        // Still in the box at the save: the refusal is said and the save waits for a figure.
        ASSERT_TRUE(w.ds->edit());
        QApplication::setActiveWindow(&sheet);
        height->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), height);
        height->selectAll();
        type(height, "-8");
        said.shown.clear();
        EXPECT_FALSE(FieldLink::finishTyping(&sheet));
        EXPECT_EQ(said.shown.size(), 1);
        EXPECT_EQ(w.ds->value("HAUT_MOY"), QVariant());  // what it held before the typing
        retype(height, "8,5");
        EXPECT_TRUE(FieldLink::finishTyping(&sheet));

        // The same rule in a grid cell, the refusal naming the column's title.
        QTableView grid;
        auto* model = new DatasetModel(w.ds.get(), &grid);
        model->setColumns({"COUV", "ALTITUDE"});
        model->setHeaderCaption("COUV", "Couv.");
        model->setHeaderCaption("ALTITUDE", "Altitude");
        model->attachView(&grid);
        said.shown.clear();
        EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("150")));
        EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("-3")));
        EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("12,5")));
        EXPECT_EQ(said.shown, QStringList({"« Couv. » : « 150 » dépasse 100 : un pourcentage va de 0 à 100.",
                                           "« Altitude » : « -3 » est négatif : ce champ n'accepte pas de nombre négatif."}));
        EXPECT_EQ(w.ds->value("COUV").toString(), "12.5");

        // What the program writes is its own: a copied text passes as it is.
        w.ds->field("COUV").setValue(QStringLiteral("150"));
        EXPECT_EQ(w.ds->value("COUV").toString(), "150");
        // A figure no wider than its column, or refused whole rather than cut.
        w.ds->field("NB").setTypedText(QStringLiteral("1,5"));
        EXPECT_EQ(w.ds->value("NB").toString(), "1.5");
        EXPECT_THROW(w.ds->field("NB").setTypedText(QStringLiteral("12,25")), DatasetError);
        w.ds->cancel();
    });
}

TEST(TypedEntry, GridCellsReadTypedValuesThroughTheSameReader)
{
    onEachEngine([](const QSqlDatabase& db) {
        World w(db);
        w.ds->open();
        QTableView grid;
        auto* model = new DatasetModel(w.ds.get(), &grid);
        model->setColumns({"CODE_POST", "HAUT_MOY", "ALTITUDE", "SUP_T", "DATE_SIGN"});
        model->attachView(&grid);
        grid.resize(800, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        Messages::Recorder said;

        struct Case {
            int column;
            QString typed, stored;
            bool refused;
        } cases[] = {
            {3, "12,5", "12.5", false},
            {3, "85.555", "85.555", false},
            {3, "1 250,5", "1250.5", false},
            {1, "0,45", "0,45", false},
            {0, "G0R 2A4 XYZ", "G0R 2A4", false},
            {2, "307,8", "300", true},
            {2, "1500", "1500", false},
            {4, "13/12/2026", "2026-12-13", false},
            {4, "31/02/2026", "2026-12-13", true},
            {4, "demain matin", "2026-12-13", true},
            {4, "01/01/0026", "2026-12-13", true},
            {4, "0026-01-01", "2026-12-13", true},
        };
        const char* columns[] = {"CODE_POST", "HAUT_MOY", "ALTITUDE", "SUP_T", "DATE_SIGN"};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            said.shown.clear();
            grid.setFocus();
            grid.setCurrentIndex(model->index(0, c.column));
            key(&grid, Qt::Key_F2);
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid.findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
            ASSERT_TRUE(editor) << "a line edit opens in the cell";
            editor->selectAll();
            type(editor, c.typed);
            key(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // Return commits the cell through a queued call
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
            if (w.ds->isEditing()) w.ds->post();
            EXPECT_EQ(w.stored(columns[c.column]), c.stored);
            EXPECT_EQ(said.shown.size(), c.refused ? 1 : 0) << said.shown.join("|").toStdString();
        }
    });
}

// A box laid out in a form is named by its row's label when it says what it keeps; a multi-line
// text box hands Tab on to the next box instead of storing a tab character.
TEST(TypedEntry, AFormsBoxIsNamedByItsLabelAndTabLeavesATextBox)
{
    onEachEngine([](const QSqlDatabase& db) {
        World w(db);
        QWidget sheet;
        auto* form = new QFormLayout(&sheet);
        auto* post = new QLineEdit;
        post->setMaxLength(7);
        form->addRow("Code &postal", post);
        auto* remark = new QPlainTextEdit;
        form->addRow("Remarque", remark);
        auto* after = new QLineEdit;
        form->addRow("Suite", after);
        FieldLink::bind(post, w.ds.get(), "CODE_POST");
        FieldLink::bind(remark, w.ds.get(), "COUV");
        w.ds->open();
        sheet.show();
        Messages::Recorder said;

        retype(post, "G0R 2A4 XYZ");
        EXPECT_EQ(said.shown, QStringList{"« Code postal » garde au plus 7 caractères : ce qui est tapé au-delà n'est pas pris."});

        remark->setFocus();
        type(remark, "Sol");
        key(remark, Qt::Key_Tab, "\t");
        type(remark, "humide");
        if (w.ds->isEditing()) w.ds->post();
        EXPECT_FALSE(remark->toPlainText().contains('\t'));
        EXPECT_FALSE(w.stored("COUV").contains('\t')) << w.stored("COUV").toStdString();
    });
}
