#pragma once
// Binds an editor (QLineEdit, QComboBox, QCheckBox, QDateEdit, QPlainTextEdit, or any widget whose
// user property has a notify signal, such as the sheets' radio group) to a field of a
// dataset: the editor shows the current row's value as the dataset scrolls, opens, closes or changes
// state, and what the user types goes into the field, the dataset going into edit mode first as a
// data-aware control does. The link belongs to its editor; FieldLink::boundField answers which field
// an editor shows (the main window's field search paints them).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;

#include "platform/Dataset.h"

class FieldLink : public QObject {
    Q_OBJECT
public:
    // Binds (or rebinds) editor to fieldName of dataset and shows the current value. A QDateEdit is
    // given an empty state: its minimum date, shown blank, stands for no date (Delete clears it). A
    // multi-line text box hands Tab on to the next box.
    static FieldLink* bind(QWidget* editor, Dataset* dataset, const QString& fieldName);
    static FieldLink* linkOf(const QWidget* editor);
    // Said when the key that began an edit met a value another workstation stored meanwhile: the
    // box shows the stored value and the key is not taken.
    static QString changedMeanwhile();
    static QString boundField(const QWidget* editor);  // empty when the editor is not bound
    // The bound editors under root (root included) that show fieldName, compared without case.
    static QList<QWidget*> editorsBoundTo(QWidget* root, const QString& fieldName);

    Dataset* dataset() const { return dataset_; }
    QString fieldName() const { return field_; }
    QWidget* editor() const { return editor_; }

    // The values a check box writes when the column is text ("O"/"N", "X"/"N"); by default a ticked
    // box writes 1 and an unticked one 0.
    void setCheckValues(const QVariant& checked, const QVariant& unchecked);
    // What the user types in a line edit or an editable list is read by reader, given the typed
    // text and the field's value: the value the field receives, or nothing and the French reason,
    // said when the user leaves the editor (the field then keeps the value it had before the typing).
    // An item chosen in the list is written as it stands.
    using Reader = std::function<std::optional<QVariant>(const QString& typed, const QVariant& current, QString* problem)>;
    void setReader(Reader reader);
    // The caption the user reads for the editor, which a refusal of what is typed names in place of
    // the column ("« Superficie » : « -3 » est négatif…"); asked at each refusal, so that a caption
    // the layout tools changed is the one named. Unset: the text of the label the editor is the
    // buddy of (a form's row label), without its accelerator.
    void setCaption(std::function<QString()> caption) { caption_ = std::move(caption); }
    QString caption() const;
    // The box under root that holds the keyboard (a line edit, or the line edit of a list) is left as
    // a click elsewhere leaves it: what is typed in it is read and a refusal said. False when its
    // text was refused (the field then holds what it held before the typing).
    static bool finishTyping(QWidget* root);
    // How the edit of dataset begins when the user changes one of its fields outside it (a record:
    // as its ▲ begins it, with the same preparations); true once it is being edited. Unset: the
    // dataset's own edit().
    static void setEditStarter(Dataset* dataset, std::function<bool()> start);
    // Shows the field's current value (blank when the dataset is closed or empty).
    void refresh();
    // Puts back the value the field had when the editor took the focus, when the user has typed
    // in it since (Escape in the editor does it). False when there was nothing to undo.
    bool undoTyping();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void userPropertyChanged();

private:
    FieldLink(QWidget* editor, Dataset* dataset, const QString& fieldName);
    void connectEditor();
    // typed: text the user typed, read by the field's rule (Field::setTypedText).
    void userChanged(const QVariant& value, bool typed = false);
    void editingFinished();
    QVariant comboValue(int index) const;
    // The typed text through the reader; a refusal waits for the user to leave the editor.
    void readTyped(const QString& text);
    void startTyping();
    // The line edit holds at most the column's width.
    void holdWidth(QLineEdit* line, const QString& shown) const;

    QPointer<Dataset> dataset_;
    QString field_;
    QWidget* editor_;
    QVariant checked_ = 1, unchecked_ = 0;
    bool customCheckValues_ = false;
    Reader reader_;
    std::function<QString()> caption_;
    // The refusal with the editor's caption in place of the column's name, or before a reader's
    // reason ("« Statut » : « ZZ » n'est pas une valeur de la liste…").
    QString named(const QString& refusal) const;
    // Said once while the editor has the focus: key would take the line edit past its width.
    bool fullAt(const QKeyEvent* key);
    bool widthSaid_ = false;
    bool updating_ = false;    // the link itself is changing the editor
    bool writing_ = false;     // the link is writing into the field
    QString pendingError_;     // text the field refused, reported when the user leaves the editor
    // What the editor took the focus on, for Escape.
    QVariant entryValue_;
    int entryRow_ = -1;
    bool editingOnEntry_ = false;
    bool typed_ = false;       // the user has written into the field since
    bool typing_ = false;      // keys typed in the line edit since it was last left
    QVariant beforeTyping_;    // the field's value before them
};
