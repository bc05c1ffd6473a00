#pragma once
// The boxes and grid cells of a record sheet where the user types, found by walking the sheet's
// widgets in the running program (never a list kept by hand): every enabled line edit bound to a
// field and every editable column of its dataset grids, each with the rule its field reads figures
// by (none for a field of words), what kind of column the engine keeps it in, and where its value
// is read back from the database apart from the program.
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/TypedInput.h"

class Dataset;
class QLineEdit;
class QTableView;
class QWidget;
class RunningProgram;

namespace FigureBoxes {

struct Box {
    QLineEdit* box = nullptr;    // a box, or
    QTableView* grid = nullptr;  // a grid's column, typed into on its first row
    int column = -1;
    Dataset* dataset = nullptr;
    QString field;
    QString caption;  // what the user reads: the box's caption, the column's title
    std::optional<TypedInput::Figure> rule;
    bool numberColumn = false;  // the database keeps the field as a number
    bool keysFiltered = false;  // the box drops the keys no number holds (the report's pages)
    QString table, key;         // where the row is, and its key there
    QVariant keyValue;          // null when the box's dataset has no row to type in
    QString name() const;  // for failures: the box or column and its field
    // Whether the box holds figures: its field has a rule, or its column is a number column.
    bool figures() const { return rule.has_value() || numberColumn; }
};

QVector<Box> under(QWidget* sheet);

// Whether what the user reads beside a box says it holds a figure ("%", "Nb", "Tiges", "Qté",
// "Superficie"…), whatever its field declares.
bool captionSaysFigure(const QString& caption);

// Brings forward the tab pages holding widget, with clicks on their tabs.
void reveal(QWidget* widget);

// Types text into the box or cell as a user does: Tab out of a box; a cell's editor opened by a
// double-click, emptied for an empty text, Enter.
void type(const Box& box, const QString& text);

// The field's value in the database, read on the program's connection apart from its datasets:
// "" for null, numbers in the shortest form, texts as stored.
QString stored(RunningProgram& p, const Box& box);

} // namespace FigureBoxes
