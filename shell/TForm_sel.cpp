/*
 * Shows the shapes found by the information tool in a tree, one node per layer, and the attributes
 * of one shape in an editable grid. The main window fills the tree with showFound, the grid with
 * showRows and the shown shape with setShown, and it hears back through featureChosen and
 * saveRequested. layer_ and id_ name the shape shown, and shownValues_ keeps its values as they
 * were shown. isModified compares the grid with shownValues_, and settleTyped asks about unsaved
 * typing before a tree click or a close leaves that shape. TypingDelegate commits each keystroke,
 * so values() already holds text whose editor is still open.
 */
#include "shell/TForm_sel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "platform/Questions.h"

TForm_sel* Form_sel = nullptr;

namespace {
// Only feature children carry these two roles, and TreeView1Click reads a clicked shape's layer
// and identifier from them.
constexpr int LayerRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

// The style's vertical scroll bar width, so the minimum widths below leave room for the bar when
// it appears.
int scrollBarExtent(const QWidget* view) { return view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view); }

// The tree that tells the width its names need, indentation included.
class LayerTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    int namesWidth() const { return sizeHintForColumn(0); }
};
// Each keystroke reaches the grid: what is typed is there for the save and the questions even while
// its cell is still being edited.
class TypingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each user keystroke (textEdited, not programmatic setText) commits the editor's text to the
    // model. const_cast is needed because createEditor is const while commitData is emitted on the
    // delegate.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            auto* self = const_cast<TypingDelegate*>(this);
            connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        }
        return editor;
    }
    // The text just typed is the cell's: the editor is left as it is (its cursor where it was).
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // When the model already holds the editor's own text, as after a keystroke commit, the
        // editor is left alone. Any other value is written in by the default.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->text() == index.data(Qt::EditRole).toString()) return;
        QStyledItemDelegate::setEditorData(editor, index);
    }
};
} // namespace

// Qt::Window makes this a separate top-level window even with a parent, kept above the others.
TForm_sel::TForm_sel(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_sel"));
    setWindowTitle(QStringLiteral("Information sur la selection"));
    auto* layout = new QHBoxLayout(this);
    TreeView1 = new LayerTree(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    layout->addWidget(TreeView1, 1);
    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(0, 2, Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Champ"), QStringLiteral("Valeur")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->setColumnWidth(0, 125);
    StringGrid1->setColumnWidth(1, 125);
    StringGrid1->setItemDelegate(new TypingDelegate(StringGrid1));
    // 250 is the two 125-pixel columns, plus both frames and a scroll bar, so both columns fit
    // without horizontal scrolling.
    StringGrid1->setMinimumWidth(250 + 2 * StringGrid1->frameWidth() + scrollBarExtent(StringGrid1));
    panelLayout->addWidget(StringGrid1);
    Button1 = new QPushButton(QStringLiteral("Sauvegarder les modifications"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    panelLayout->addWidget(Button1);
    layout->addWidget(Panel1, 2);
    // The clicked item is dropped here because TreeView1Click reads currentItem itself.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(Button1, &QPushButton::clicked, this, &TForm_sel::Button1Click);
    resize(406, 547);
}

void TForm_sel::showFound(const QList<QPair<QString, QVector<qint64>>>& found)
{
    TreeView1->clear();
    for (const auto& [layer, ids] : found) {
        // Layer nodes get no roles and no parent, which is how TreeView1Click tells them from
        // shapes.
        auto* node = new QTreeWidgetItem(TreeView1, {layer});
        for (qint64 id : ids) {
            auto* child = new QTreeWidgetItem(node, {QString::number(id)});
            child->setData(0, LayerRole, layer);
            child->setData(0, IdRole, id);
        }
    }
    TreeView1->expandAll();
    // The layer names are read whole ("Parcelles_prescrites.shp"): the window widens for them.
    TreeView1->setMinimumWidth(static_cast<LayerTree*>(TreeView1)->namesWidth() + 2 * TreeView1->frameWidth() + scrollBarExtent(TreeView1));
    // Applies the new minimum width now, so the window widens before it is next shown.
    layout()->activate();
}

void TForm_sel::showRows(const QList<QPair<QString, QString>>& rows, const QStringList& fixed)
{
    // An editor still open would put its text back over the values shown.
    StringGrid1->reset();
    // The baseline for isModified: one text per row, in the same order that values() returns.
    shownValues_.clear();
    for (const auto& row : rows) shownValues_ << row.second;
    StringGrid1->setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        auto* name = new QTableWidgetItem(rows.at(row).first);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(row, 0, name);
        auto* value = new QTableWidgetItem(rows.at(row).second);
        // Field names match case-insensitively. A fixed value is greyed with the window colour and
        // given a tooltip.
        if (fixed.contains(rows.at(row).first, Qt::CaseInsensitive)) {
            value->setFlags(value->flags() & ~Qt::ItemIsEditable);
            value->setBackground(palette().window());
            value->setToolTip(QStringLiteral("Ce champ ne se modifie pas dans cette fenêtre."));
        }
        StringGrid1->setItem(row, 1, value);
    }
}

QStringList TForm_sel::values() const
{
    QStringList texts;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QTableWidgetItem* item = StringGrid1->item(row, 1);
        // A row without an item still gives an empty text, so the list stays aligned with
        // shownValues_.
        texts << (item ? item->text() : QString());
    }
    return texts;
}

void TForm_sel::setValues(const QStringList& texts)
{
    // Stops at the shorter of the rows and the texts. Extra texts are ignored, and rows past the
    // texts keep theirs.
    for (int row = 0; row < StringGrid1->rowCount() && row < texts.size(); ++row)
        if (QTableWidgetItem* item = StringGrid1->item(row, 1)) item->setText(texts.at(row));
}

// With no shape shown (empty layer) nothing counts as modified, so clearShown leaves nothing to
// ask about.
bool TForm_sel::isModified() const { return !layer_.isEmpty() && values() != shownValues_; }

void TForm_sel::clearShown()
{
    setShown(QString(), -1);
    showRows({});
}

bool TForm_sel::settleTyped()
{
    if (!isModified()) return true;
    const Messages::Answer answer =
        Questions::ask(Questions::Id::SaveShapeValues, {QString::number(id_), layer_});
    if (answer == Messages::Answer::Cancel) return false;
    // Oui: the result is the save's, and false when no save callback is set, so the typed values
    // stay.
    if (answer == Messages::Answer::Yes) return saveRequested && saveRequested(layer_, id_, values());
    // Non: the open editor is closed first, or its text would go back over the restored values.
    StringGrid1->reset();
    setValues(shownValues_);
    return true;
}

void TForm_sel::setShown(const QString& layer, qint64 id)
{
    layer_ = layer;
    id_ = id;
}

void TForm_sel::TreeView1Click()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // A layer node, or no current item, does nothing.
    if (!item || !item->parent()) return;
    const QString layer = item->data(0, LayerRole).toString();
    const qint64 id = item->data(0, IdRole).toLongLong();
    const bool same = layer == layer_ && id == id_;
    // The shape shown keeps what is typed for it; another is shown once that is settled.
    if ((same && isModified()) || (!same && !settleTyped())) {
        const QSignalBlocker quiet(TreeView1);
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            if ((*it)->parent() && (*it)->data(0, LayerRole).toString() == layer_ && (*it)->data(0, IdRole).toLongLong() == id_)
                TreeView1->setCurrentItem(*it);
        return;
    }
    // An unmodified click on the shown shape also gets here, and featureChosen asks for it again.
    setShown(layer, id);
    if (featureChosen) featureChosen(layer_, id_);
}

void TForm_sel::Button1Click()
{
    // Without a shape shown or a save callback, the button does nothing. The save's answer is not
    // used here.
    if (layer_.isEmpty() || !saveRequested) return;
    saveRequested(layer_, id_, values());
}

void TForm_sel::closeEvent(QCloseEvent* event)
{
    // Annuler, or a refused save, keeps the window open with its typed values.
    if (settleTyped()) event->accept();
    else event->ignore();
}
