#pragma once
// Data-aware widgets the record sheets share, beside what FieldLink binds directly (QLineEdit,
// QComboBox, QCheckBox, QDateEdit, QPlainTextEdit):
//   DbRadioGroup   a captioned group of radio buttons showing one field: each button stands for
//                  a value; bound with FieldLink like any editor (its value is the user property).
//   DbLookupCombo  a combo box whose choices are the rows of a lookup dataset, shown in several
//                  columns; its text is the key field, so FieldLink binds it to the field holding
//                  the key, and it can be used unbound (currentKey).
//   DbPickList     a pick list (QComboBox) that tells when its list opens and closes, so that a
//                  sheet fills it or narrows its lookup only while it is open.
//   DbLookupDelegate  a grid column edited with a DbLookupCombo: shows the lookup's rows, stores
//                  the key field.
//   PickListDelegate  a grid column edited with a list of fixed items.
//   DbNavigator    (sheets/DbNavigator.h) the record buttons of one dataset.
#include <QComboBox>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/Dataset.h"
#include "sheets/DbNavigator.h"

class DatasetModel;
class QButtonGroup;
class QGroupBox;
class QTableView;
class QToolButton;
class QVBoxLayout;

// A grid column's width from its width in characters, never narrower than its title ("Act.",
// "Tech." show whole): the sheets' grids size their columns with it.
int gridColumnWidth(const QTableView* view, int characters, const QString& title);
// Widens a grid column edited through a list so that its editor, arrow and frame included, shows
// the longest of values whole ("PMEC" read "PM" beside the arrow).
void fitListColumn(QTableView* view, int column, const QStringList& values);
// The same for the values of a field of the rows the list offers.
void fitListColumn(QTableView* view, int column, const Dataset* rows, const QString& field);
// Keeps the grid's column of field as wide as its longest value ("03 RANG SAINT-JEAN"), never
// narrower than it is now, whenever the grid's rows change.
void keepColumnWhole(QTableView* view, const QString& field);

class DbRadioGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit DbRadioGroup(QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // One button per caption; values[i] is what the field holds when button i is chosen
    // (the captions themselves when values is empty).
    void setItems(const QStringList& captions, const QVariantList& values = {});
    QStringList items() const { return captions_; }

    // The chosen button's value; invalid when none is chosen (a value no button stands for).
    QVariant value() const;
    void setValue(const QVariant& value);
    int currentIndex() const;

signals:
    // The user chose a button (not emitted by setValue, as a check box's clicked).
    void valueChanged();
    // The focus entered one of its buttons.
    void entered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* frame_ = nullptr;
    QVBoxLayout* buttonsLayout_ = nullptr;
    QButtonGroup* buttons_ = nullptr;
    QStringList captions_;
    QVariantList values_;
};

class DbPickList : public QComboBox {
    Q_OBJECT
public:
    explicit DbPickList(QWidget* parent = nullptr) : QComboBox(parent) {}
    void showPopup() override;
    void hidePopup() override;

signals:
    // Before the list opens (items added now are shown) and after it closed.
    void droppedDown();
    void closedUp();
};

class DbLookupCombo : public DbPickList {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        int width = 0;  // characters; 0 leaves the view's default
    };
    explicit DbLookupCombo(QWidget* parent = nullptr);

    // The lookup rows and the columns shown when the list is open; keyField is what the combo's
    // text shows and what a bound field receives.
    void setLookup(Dataset* lookup, const QString& keyField, const QVector<Column>& columns);
    Dataset* lookupDataset() const { return lookup_; }
    QString keyField() const { return keyField_; }
    // The column the closed list shows and typing searches, when it is not the key's (a code the
    // user knows standing for an internal key). Call after setLookup.
    void setShownField(const QString& field);
    // The key of the chosen row; empty when none.
    QString currentKey() const;
    // The row holding this key, -1 when none.
    int findKey(const QString& key) const;
    // A value of the chosen lookup row (empty when none).
    QVariant currentValue(const QString& field) const;
    // The lookup dataset's own filter (retired entries left out) applies only while the list is
    // open, so that a stored retired value still shows.
    void setFilterWhileOpen(bool on);
    void showPopup() override;
    void hidePopup() override;

protected:
    // Letters typed find the first row offered whose shown column starts with them (the list's
    // filter applied), as long as they come quickly one after another. Letters that find no row
    // are refused, naming the box, when the box is left: it goes back to the row it showed before.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void lookupChanged();
    void filterRows(bool filtered);

    QPointer<Dataset> lookup_;
    DatasetModel* model_ = nullptr;
    QString keyField_;
    int keyColumn_ = -1;
    bool filterWhileOpen_ = false;
    QString keyBeforeFilter_;
    QVector<int> columnWidths_;  // as set up, before the longest values widen them
    int fullWidth_ = 0;         // the list with every column whole
    int lastColumnWidth_ = 0;
    QString typed_;
    QElapsedTimer typedClock_;
    QString unmatched_;       // letters typed that found no row, refused on leaving
    QString keyBeforeTyping_; // the row shown when they began
    bool keyTakenAtOpening_ = false; // keyBeforeTyping_ read as the list opened, before its rows changed
};

class DbLookupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DbLookupDelegate(Dataset* lookup, const QString& keyField, const QVector<DbLookupCombo::Column>& columns,
                     QObject* parent = nullptr);
    // The key goes to this field of the grid's row instead of the column's own (a column that
    // shows a looked-up code while the row stores the key behind it).
    void setTargetField(const QString& field) { targetField_ = field; }
    // The lookup column the editor shows and typing searches (DbLookupCombo::setShownField).
    void setShownField(const QString& field) { shownField_ = field; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QPointer<Dataset> lookup_;
    QString keyField_;
    QString targetField_;
    QString shownField_;
    QVector<DbLookupCombo::Column> columns_;
};

class DbDictionaryCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DbDictionaryCombo(QWidget* parent = nullptr);
    // list: the shared dictionary dataset (Liste_choix_dict rows); dictionary: the DICTIONNAIRE
    // whose descriptions are offered, usually the bound field's name.
    void setDictionary(Dataset* list, const QString& dictionary);
    QString dictionary() const { return dictionary_; }
    // Reads the dictionary's descriptions into the list (the text shown is kept).
    void loadChoices();

signals:
    void closedUp();

protected:
    void showPopup() override;
    void hidePopup() override;

private:
    QPointer<Dataset> list_;
    QString dictionary_;
};

class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Filters the characters typed into editor (and its inner line edit): a character for which
    // accept is false is dropped; keys that type nothing pass.
    static KeyFilter* install(QWidget* editor, std::function<bool(const QString& key)> accept);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QObject* parent, std::function<bool(const QString&)> accept);
    std::function<bool(const QString&)> accept_;
};

class PickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // A grid column edited with a list of fixed items. Typing replaces the cell's text and
    // completes it to an item. The typed text is kept too, unless onlyItems: then the cell takes
    // an item of the list only (an empty text clears it), and refuses any other text in French.
    PickListDelegate(const QStringList& items, QObject* parent, bool onlyItems = false);
    // A cell taking only the items of a dictionary, storing an item's code (PickLists::code), the
    // form the records and their readers hold.
    static PickListDelegate* codesOf(const QString& dictionary, const QStringList& items, QObject* parent);
    // The item of the list the typed text names (any letter case), or a null string when none.
    // With a dictionary, a typed code names its item too.
    static QString itemOf(const QStringList& items, const QString& typed, const QString& dictionary = {});
    // Refuses a typed text that is no item of the cell's list (a French message naming caption,
    // the box's caption or the column's title, when there is one); false.
    static bool refuseNotInList(const QString& typed, const QString& caption = {});
    // The French message of that refusal.
    static QString notInList(const QString& typed, const QString& caption = {});
    // What a cell taking only its list's items stores for the typed text: the item named, in its
    // own spelling (its code with a dictionary), or an empty text. Nothing, after saying so in
    // French, for a text naming no item. The cell's current value passes as it is, listed or not
    // (an older row's value), as does the item a stored code shows as, and a list not filled in
    // yet refuses nothing. With problem, the refusal is written there instead of said.
    static std::optional<QString> listedValue(const QStringList& items, const QString& typed, const QString& current,
                                              const QString& dictionary = {}, QString* problem = nullptr);
    // A list cell opened: what the user types replaces the text shown.
    static void typingReplaces(QComboBox* combo);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList items_;
    bool onlyItems_ = false;
    QString dictionary_;  // set: the cell stores the items' codes
};
