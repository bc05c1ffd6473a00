#pragma once
// Builds a record sheet from a table of its controls, as its layout file describes it: named
// controls at absolute positions inside the sheet, its panels, group boxes and tab pages (no Qt
// layouts inside a group), so that the layout tools can move, hide and re-caption them.
//
// How a sheet uses it:
//
//   static const QVector<SheetBuilder::Control> Controls = {
//       // name        kind                 parent       left top  w    h   text (caption or field) tab
//       {"Panel1",     Kind::Panel,         "",          {0,  0,   640, 60}, ""},
//       {"GroupBox1",  Kind::GroupBox,      "",          {0,  60,  640, 200}, "Identification"},
//       {"L_1",        Kind::Label,         "GroupBox1", {8,  20,  80,  17}, "Nom :"},
//       {"E_1",        Kind::Edit,          "GroupBox1", {96, 18,  200, 21}, "NOM_PROD", 0},
//       {"E_2",        Kind::CheckBox,      "GroupBox1", {8,  44,  120, 17}, "Actif", 1, "ACTIF"},
//       {"E_3",        Kind::ComboBox,      "GroupBox1", {96, 70,  80,  21}, "MUNICIP", 2, "", "wwInf_prop"},
//   };
//   SheetBuilder::Built built = SheetBuilder::build(this, Controls, {DataModule1->wwInf_prod, lookupByName});
//   built.get<QComboBox>("E_3")->addItems(...);        // pick lists, radio items, grid columns
//   Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::ownerOrStand());
//   // when shown:  Form_tools_g::Tools_apply_pattern(this, LayoutFile::ownerSheetFile());
//
// Positions are pixels, as the agencies' layout files hold them: give the sheet a small font
// (8 points) before building, or captions will not fit their places.
// Rows are built in order, so a parent comes before its children ("" is the sheet itself).
// Editors, memos, check boxes and radio groups are bound to their field (when the row names one)
// with FieldLink on the row's source dataset (its name, looked up with Sources::byName) or the default one; a grid
// shows its source through a DatasetModel, a navigator drives it. The tab indexes set the focus
// order among each parent's editors and are written to the layout file (never applied from it).
#include <QHash>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class Dataset;
class DatasetCatalogue;

namespace SheetBuilder {

enum class Kind {
    Label,        // QLabel; text: caption
    GroupBox,     // QGroupBox; text: caption
    Panel,        // QFrame, a container
    Tabs,         // QTabWidget
    Page,         // a page of the parent Tabs; text: the tab's caption
    Edit,         // QLineEdit; text: field
    ComboBox,     // DbPickList (pick list, items added by the sheet); text: field
    LookupCombo,  // DbLookupCombo (the sheet calls setLookup); text: field
    DictCombo,    // DbDictionaryCombo on the field's own dictionary (the sheet may name another); text: field
    DateEdit,     // DateBox (typed or picked, empty allowed); text: field
    CheckBox,     // QCheckBox; text: caption, field: field
    RadioGroup,   // DbRadioGroup (the sheet calls setItems); text: caption, field: field
    Memo,         // QPlainTextEdit; text: field
    Grid,         // DbGrid over a DatasetModel of the source (columns and row entry set by the sheet)
    Navigator,    // DbNavigator on the source
    Button,       // QToolButton; text: caption
};

struct Control {
    QString name;
    Kind kind = Kind::Label;
    QString parent;   // "" for the sheet
    QRect geometry;   // left, top, width, height in the parent
    QString text;     // caption, or the field an editor or memo shows
    int tab = -1;     // editors: tab index
    QString field;    // check boxes and radio groups: their field
    QString source;   // dataset name; "" for the default dataset
};

struct Sources {
    Dataset* defaultDataset = nullptr;
    std::function<Dataset*(const QString& name)> byName;  // may be empty when every row uses the default
};

class Built {
public:
    QWidget* widget(const QString& name) const { return byName_.value(name.toCaseFolded()); }
    template <class T>
    T* get(const QString& name) const { return qobject_cast<T*>(widget(name)); }
    void add(QWidget* w) { byName_.insert(w->objectName().toCaseFolded(), w); }

private:
    QHash<QString, QWidget*> byName_;
};

// Creates the controls on sheet. A row whose parent or source is unknown is a programming fault:
// it throws std::logic_error naming the row.
Built build(QWidget* sheet, const QVector<Control>& controls, const Sources& sources = {});

// A record sheet: the sheets' small font, then build() over the data module's datasets, main being
// the dataset the sheet's editors stand on.
Built buildSheet(QWidget* sheet, const QVector<Control>& controls, DatasetCatalogue* dm, Dataset* main);

// A sheet built while it is being shown: Qt shows a widget's children when the widget is shown,
// not those added afterwards, so they are shown here (a control hidden on purpose stays hidden).
void showBuiltChildren(QWidget* sheet);

} // namespace SheetBuilder
