/*
 * Turns a table of Control rows into widgets on a sheet. build walks the rows in order and asks
 * create for each widget under its already-built parent. It places the widget at its geometry, and
 * create binds editors to their dataset field through FieldLink. Each widget is registered by name
 * in Built. After the loop, build chains focus order per parent by tab index and names the bound
 * editors after their captions. Faults in the table throw std::logic_error through fault.
 * buildSheet sets the small font and the catalogue lookup before building, and showBuiltChildren
 * shows children added to a sheet that is already visible.
 */
#include "sheets/SheetBuilder.h"

#include "shell/DatasetCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <stdexcept>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DateBox.h"
#include "platform/FieldLink.h"
#include "sheets/EditorCaptions.h"
#include "sheets/DbGrid.h"
#include "sheets/SheetControls.h"
#include "sheets/SheetWidgets.h"

namespace SheetBuilder {

namespace {

// [[noreturn]] lets create end in fault without a return value; the message carries the row's name
// so the faulty row can be found in the table.
[[noreturn]] void fault(const Control& c, const char* what)
{
    throw std::logic_error(QStringLiteral("Feuille : contrôle %1 : %2").arg(c.name, QLatin1String(what)).toStdString());
}

// An empty source means the default dataset; a named source needs byName. A missing callback, a
// null answer or a null default all throw, so a binding never receives a null dataset.
Dataset* sourceOf(const Control& c, const Sources& sources)
{
    Dataset* ds = c.source.isEmpty() ? sources.defaultDataset : (sources.byName ? sources.byName(c.source) : nullptr);
    if (!ds) fault(c, "source de données inconnue");
    return ds;
}

QWidget* create(const Control& c, QWidget* parent, const Sources& sources)
{
    switch (c.kind) {
    case Kind::Label: {
        auto* label = new QLabel(c.text, parent);
        // A caption given the height of two lines takes both rather than being cut.
        label->setWordWrap(c.geometry.height() >= 2 * 13);
        return label;
    }
    // Group boxes and panels are opaque: one shown over other controls (the prism calculation
    // boxes) hides them rather than letting them show through.
    case Kind::GroupBox: {
        auto* box = new QGroupBox(c.text, parent);
        box->setAutoFillBackground(true);
        return box;
    }
    case Kind::Panel: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        return frame;
    }
    case Kind::Tabs: return new QTabWidget(parent);
    // The page is created without a parent and handed to addTab, which places it in the tab
    // widget; its geometry is left to the tab widget (build skips setGeometry for pages).
    case Kind::Page: {
        auto* tabs = qobject_cast<QTabWidget*>(parent);
        if (!tabs) fault(c, "une page doit être dans des onglets");
        auto* page = new QWidget;
        tabs->addTab(page, c.text);
        return page;
    }
    case Kind::Edit: {
        auto* edit = new QLineEdit(parent);
        if (!c.text.isEmpty()) FieldLink::bind(edit, sourceOf(c, sources), c.text);
        return edit;
    }
    case Kind::ComboBox: {
        auto* combo = new DbPickList(parent);
        if (!c.text.isEmpty()) FieldLink::bind(combo, sourceOf(c, sources), c.text);
        return combo;
    }
    case Kind::LookupCombo: {
        auto* combo = new DbLookupCombo(parent);
        if (!c.text.isEmpty()) FieldLink::bind(combo, sourceOf(c, sources), c.text);
        return combo;
    }
    // The choice list is looked up under the name wwList_choix_dict, and the dictionary is the
    // field name in text; without byName the box gets nullptr and loads no choices.
    case Kind::DictCombo: {
        auto* combo = new DbDictionaryCombo(parent);
        if (!c.text.isEmpty()) FieldLink::bind(combo, sourceOf(c, sources), c.text);
        combo->setDictionary(sources.byName ? sources.byName(QStringLiteral("wwList_choix_dict")) : nullptr, c.text);
        return combo;
    }
    case Kind::DateEdit: {
        auto* date = new DateBox(parent);
        if (!c.text.isEmpty()) FieldLink::bind(date, sourceOf(c, sources), c.text);
        return date;
    }
    // Check boxes and radio groups use text as their caption, so their bound field comes from
    // c.field instead.
    case Kind::CheckBox: {
        auto* box = new QCheckBox(c.text, parent);
        if (!c.field.isEmpty()) FieldLink::bind(box, sourceOf(c, sources), c.field);
        return box;
    }
    case Kind::RadioGroup: {
        auto* group = new DbRadioGroup(parent);
        group->setTitle(c.text);
        if (!c.field.isEmpty()) FieldLink::bind(group, sourceOf(c, sources), c.field);
        return group;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        if (!c.text.isEmpty()) FieldLink::bind(memo, sourceOf(c, sources), c.text);
        return memo;
    }
    case Kind::Grid: {
        auto* grid = new DbGrid(parent);
        // The model is parented to the grid, so it is deleted with the grid.
        auto* model = new DatasetModel(sourceOf(c, sources), grid);
        model->attachView(grid);
        grid->verticalHeader()->setDefaultSectionSize(20);
        return grid;
    }
    case Kind::Navigator: {
        auto* nav = new DbNavigator(parent);
        nav->setDataset(sourceOf(c, sources));
        return nav;
    }
    case Kind::Button: {
        auto* button = new QToolButton(parent);
        button->setText(c.text);
        return button;
    }
    }
    // Reached only for a Kind value outside the listed cases, since every case returns or throws.
    fault(c, "genre inconnu");
}

} // namespace

Built build(QWidget* sheet, const QVector<Control>& controls, const Sources& sources)
{
    Built built;
    // Focus order: each parent's editors by tab index.
    QMap<QWidget*, QMap<int, QWidget*>> tabOrder;
    // Rows are handled in table order: built.widget finds only widgets already added, so a parent
    // must come before its children.
    for (const Control& c : controls) {
        QWidget* parent = sheet;
        if (!c.parent.isEmpty()) {
            parent = built.widget(c.parent);
            if (!parent) fault(c, "parent inconnu (il doit précéder ses contrôles)");
        }
        QWidget* w = create(c, parent, sources);
        w->setObjectName(c.name);
        // Pages keep the place their tab widget gives them.
        if (c.kind != Kind::Page) w->setGeometry(c.geometry);
        if (c.tab >= 0) {
            SheetControls::setTabIndex(w, c.tab);
            // QMap keeps each parent's editors sorted by tab index; a repeated index replaces the
            // earlier widget in the chain.
            tabOrder[parent].insert(c.tab, w);
        }
        built.add(w);
    }
    // Each consecutive pair gets setTabOrder, so indexes 0, 2 and 5 under one group give 0→2→5;
    // the chains of different parents are not linked to each other.
    for (const auto& order : tabOrder) {
        QWidget* previous = nullptr;
        for (QWidget* w : order) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // A refusal of what is typed names the caption beside the box, not its column.
    EditorCaptions::nameBoundEditors(sheet);
    return built;
}

Built buildSheet(QWidget* sheet, const QVector<Control>& controls, DatasetCatalogue* dm, Dataset* main)
{
    // The font is set on the sheet before build, so every child created inherits the 8-point size
    // that the pixel positions assume.
    QFont small = sheet->font();
    small.setPointSize(8);
    sheet->setFont(small);
    // main is the default dataset, and each named source is resolved through the catalogue.
    return build(sheet, controls, {main, [dm](const QString& n) { return dm->dataset(n); }});
}

void showBuiltChildren(QWidget* sheet)
{
    // A hidden sheet needs nothing here: Qt shows its children when the sheet itself appears.
    if (!sheet->isVisible()) return;
    // Only direct children are visited; WA_WState_ExplicitShowHide marks a child whose visibility
    // was set explicitly, and that child is left as it is.
    for (QWidget* child : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
}

} // namespace SheetBuilder
