/*
 * Drives one dataset from a row of tool buttons: prior, next, append, delete after a yes/no
 * question, edit, post and cancel. A click goes through run, which ignores it without an open
 * dataset, shows a DatasetError as a French message and then refreshes the buttons. setDataset
 * replaces the stateChanged connection so the buttons follow the dataset's state, with Post and
 * Cancel enabled only while it edits. The grid helpers turn column widths in characters into
 * pixels and build the table view.
 */
#include "shell/reference/ListNavigator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Messages.h"

ListNavigator::ListNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    struct Item {
        const char* name;
        const char* text;
        const char* tip;
        std::function<void(Dataset&)> action;
    };
    // The object names are the keys button() looks up and the names updateButtons tests to single
    // out Post and Cancel.
    const Item items[] = {
        {"Prior", "◀", "Précédent", [](Dataset& d) { d.prior(); }},
        {"Next", "▶", "Suivant", [](Dataset& d) { d.next(); }},
        {"Insert", "+", "Ajouter une ligne", [](Dataset& d) { d.append(); }},
        {"Delete", "−", "Supprimer la ligne",
         [](Dataset& d) {
             // An empty dataset has no row to delete, so no question is asked.
             if (d.isEmpty()) return;
             if (Messages::ask(QStringLiteral("Supprimer la ligne ?")) == Messages::Answer::Yes) d.deleteRecord();
         }},
        {"Edit", "✎", "Modifier la ligne", [](Dataset& d) { d.edit(); }},
        {"Post", "✔", "Enregistrer la ligne", [](Dataset& d) { d.post(); }},
        {"Cancel", "✖", "Annuler les modifications", [](Dataset& d) { d.cancel(); }},
    };
    for (const Item& item : items) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(item.name));
        b->setText(QString::fromUtf8(item.text));
        b->setToolTip(QString::fromUtf8(item.tip));
        b->setMinimumWidth(28);
        // The action is copied into the lambda because items is a local array that is gone once
        // the constructor returns.
        const auto action = item.action;
        connect(b, &QToolButton::clicked, this, [this, action] { run(action); });
        layout->addWidget(b);
        buttons_ << b;
    }
    layout->addStretch(1);
    // No dataset is set yet, so every button starts disabled.
    updateButtons();
}

QAbstractButton* ListNavigator::button(const QString& objectName) const
{
    for (QAbstractButton* b : buttons_)
        if (b->objectName() == objectName) return b;
    return nullptr;
}

void ListNavigator::setDataset(Dataset* dataset)
{
    // Without this, a previous dataset's state changes would keep refreshing these buttons; on the
    // first call the connection is empty and disconnecting it does nothing.
    disconnect(stateConnection_);
    dataset_ = dataset;
    if (dataset)
        stateConnection_ = connect(dataset, &Dataset::stateChanged, this, [this] { updateButtons(); });
    updateButtons();
}

void ListNavigator::run(const std::function<void(Dataset&)>& action)
{
    // dataset_ is a QPointer, so a destroyed dataset reads as null here.
    if (!dataset_ || !dataset_->active()) return;
    try {
        action(*dataset_);
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("L'opération a échoué.\n%1").arg(e.text));
    }
    updateButtons();
}

void ListNavigator::updateButtons()
{
    const bool open = dataset_ && dataset_->active();
    const bool editing = open && dataset_->isEditing();
    for (QAbstractButton* b : buttons_) {
        const QString n = b->objectName();
        b->setEnabled(open && ((n == QLatin1String("Post") || n == QLatin1String("Cancel")) ? editing : true));
    }
}

namespace ReferenceGrid {

void setColumns(QTableView* view, DatasetModel* model, const QVector<ChoiceLists::GridColumn>& columns)
{
    QStringList fields;
    for (const auto& c : columns) fields << c.field;
    model->setColumns(fields);
    for (const auto& c : columns) model->setHeaderCaption(c.field, c.title);
    // A column is as wide as its characters and never narrower than its title.
    const QFontMetrics metrics = view->fontMetrics();
    // With a width of 10, an average character of 7 px and a 50 px title, max(77, 50) + 14 gives
    // 91 px.
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, qMax((columns[i].width + 1) * metrics.averageCharWidth(),
                                     metrics.horizontalAdvance(columns[i].title)) + 14);
}

QTableView* create(QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setVisible(false);
    view->setAlternatingRowColors(true);
    return view;
}

} // namespace ReferenceGrid
