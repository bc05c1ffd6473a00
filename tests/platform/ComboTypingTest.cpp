// What is typed in an editable list box stays as typed: Qt's own completion would turn "PAMV"
// into the first item it starts ("PAMV-AI"), which the next Tab then keeps.
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ComboTyping.h"

namespace {

void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// A grid cell's list editor, as the sheets' list columns make it.
class ListCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems({"PAMV-AI", "PAMV-AR", "FONDS-REG"});
        combo->setEditable(true);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

} // namespace

TEST(ComboTyping, APrefixTypedIsNeverCompletedWhateverTheRouteOfTheKeys)
{
    ComboTyping::installTypedTextKept();
    QWidget window;
    const QStringList items = {"", "PAMV-AI", "PAMV-AR", "FONDS-REG"};
    auto* editable = new QComboBox(&window);
    editable->setEditable(true);
    editable->addItems(items);
    auto* madeEditableLater = new QComboBox(&window);
    madeEditableLater->addItems(items);
    auto* withSearch = new QComboBox(&window);  // a search popup set on purpose proposes, never replaces
    withSearch->setEditable(true);
    withSearch->addItems(items);
    auto* search = new QCompleter(withSearch->model(), withSearch);
    search->setCompletionMode(QCompleter::PopupCompletion);
    withSearch->setCompleter(search);
    new QLineEdit(&window);  // where Tab goes
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    madeEditableLater->setEditable(true);

    struct Route {
        const char* name;
        QComboBox* box;
        bool toTheLineEdit;  // keys sent to the box's text, as a test types; else to the box, as the keyboard does
    } routes[] = {
        {"keys to the box", editable, false},
        {"keys to its text", editable, true},
        {"a box made editable once shown", madeEditableLater, false},
        {"a box with a search popup", withSearch, false},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        r.box->setFocus();
        r.box->setCurrentIndex(0);
        QWidget* target = r.toTheLineEdit ? static_cast<QWidget*>(r.box->lineEdit()) : r.box;
        for (QChar c : QStringLiteral("PAMV")) key(target, 0, QString(c));
        EXPECT_EQ(r.box->lineEdit()->text(), "PAMV");
        EXPECT_EQ(r.box->lineEdit()->selectedText(), "");
        key(target, Qt::Key_Tab);
        EXPECT_EQ(r.box->currentText(), "PAMV");
        EXPECT_FALSE(r.box->hasFocus());
    }
    EXPECT_EQ(withSearch->completer(), search);
}

// Keys typed on a grid cell open its list editor and reach it: the cell keeps them as typed.
TEST(ComboTyping, AGridCellsListEditorKeepsWhatIsTyped)
{
    ComboTyping::installTypedTextKept();
    QStandardItemModel model(1, 1);
    QTableView grid;
    grid.setModel(&model);
    grid.setItemDelegateForColumn(0, new ListCell(&grid));
    grid.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    grid.setCurrentIndex(model.index(0, 0));
    QApplication::processEvents();
    for (QChar c : QStringLiteral("PAMV")) key(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, 0, QString(c));
    QComboBox* editor = grid.findChild<QComboBox*>();
    ASSERT_TRUE(editor && editor->lineEdit()) << "the cell's list editor opened";
    EXPECT_EQ(editor->lineEdit()->text(), "PAMV");
    key(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(model.index(0, 0).data().toString(), "PAMV");
}

namespace {

// A box that reads the keys typed on it, as the sheets' lists of a table's rows do.
class KeyReadingBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    QString read;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        read += event->text();
        event->accept();
    }
};

} // namespace

// A list opened by a click holds the keyboard: a code typed then reaches the box as when the list
// is closed, and the list closes; keys that move in the list stay the list's.
TEST(ComboTyping, ACodeTypedIntoAnOpenListReachesItsBox)
{
    ComboTyping::installTypedTextKept();
    QWidget window;
    const QStringList items = {"17015 Lac-des-Érables", "19008 Val-Fleuri", "MELR Mélèzin"};
    auto* editable = new QComboBox(&window);
    editable->setEditable(true);
    editable->addItems(items);
    auto* reading = new KeyReadingBox(&window);
    reading->addItems(items);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();

    struct Case {
        const char* name;
        QComboBox* box;
        QString typed;
        std::function<QString()> received;
    } cases[] = {
        {"an editable box: its text, what it showed replaced", editable, "19008",
         [&] { return editable->lineEdit()->text(); }},
        {"a box that reads the keys", reading, "MELR", [&] { return reading->read; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.box->setFocus();
        c.box->setCurrentIndex(0);
        c.box->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(c.box->view()->isVisible());
        // A key moving in the list leaves it open.
        key(c.box->view(), Qt::Key_Down);
        EXPECT_TRUE(c.box->view()->isVisible());
        // Keys go where the keyboard sends them: to the open list first, then to the box.
        for (QChar ch : c.typed) key(QApplication::focusWidget() ? QApplication::focusWidget() : c.box->view(), 0, QString(ch));
        QApplication::processEvents();
        EXPECT_FALSE(c.box->view()->isVisible());
        EXPECT_EQ(c.received(), c.typed);
    }
}
