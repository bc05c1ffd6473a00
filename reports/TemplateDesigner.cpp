/*
 * Edits a report template in a modal dialog over the KReport designer and its property editor. The
 * constructor keeps the template's report content as read in original_, opens the designer on a
 * copy with grid snapping off, translates the toolbar and item texts to French, and records the
 * designer's first document in opened_. Saving passes original_, opened_ and the current document
 * to TemplateEdits::apply, wraps the result in a kexireport root and writes it through SharedFile
 * against the read stamp. Clicks that change nothing clear the modified flag, and closing a
 * modified template asks whether to save first.
 */
#include "reports/TemplateDesigner.h"

#include <KPropertyEditorView>
#include <KReportDesigner>
#include <KReportDesignerItemBase>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Questions.h"
#include "platform/ScreenFit.h"
#include "reports/PropertyPanelFrench.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateEdits.h"

namespace {

// The designer's own actions that the report library's French catalogue leaves in English (the
// items come from its plug-ins' names).
void frenchActions(const QList<QAction*>& actions)
{
    static const QHash<QString, QString> french = {
        {QStringLiteral("Label"), QStringLiteral("Étiquette")},
        {QStringLiteral("Field"), QStringLiteral("Champ")},
        {QStringLiteral("Text"), QStringLiteral("Texte")},
        {QStringLiteral("Line"), QStringLiteral("Ligne")},
        {QStringLiteral("Image"), QStringLiteral("Image")},
        {QStringLiteral("Check Box"), QStringLiteral("Case à cocher")},
        {QStringLiteral("Checkbox"), QStringLiteral("Case à cocher")},
        {QStringLiteral("Check box"), QStringLiteral("Case à cocher")},
        {QStringLiteral("Check"), QStringLiteral("Case à cocher")},
        {QStringLiteral("Chart"), QStringLiteral("Graphique")},
        {QStringLiteral("Barcode"), QStringLiteral("Code-barres")},
        {QStringLiteral("Web browser"), QStringLiteral("Navigateur web")},
        {QStringLiteral("Web Browser"), QStringLiteral("Navigateur web")},
        {QStringLiteral("Map"), QStringLiteral("Carte")},
        {QStringLiteral("Maps"), QStringLiteral("Carte")},
        {QStringLiteral("Cut"), QStringLiteral("Couper")},
        {QStringLiteral("Copy"), QStringLiteral("Copier")},
        {QStringLiteral("Paste"), QStringLiteral("Coller")},
        {QStringLiteral("Delete"), QStringLiteral("Supprimer")},
        {QStringLiteral("Edit Sections"), QStringLiteral("Éditer les sections")},
        {QStringLiteral("Edit Sections..."), QStringLiteral("Éditer les sections…")},
        {QStringLiteral("Edit Sections…"), QStringLiteral("Éditer les sections…")},
        {QStringLiteral("Raise"), QStringLiteral("Mettre au premier plan")},
        {QStringLiteral("Lower"), QStringLiteral("Mettre à l'arrière-plan")},
        {QStringLiteral("Select Report"), QStringLiteral("Sélectionner le rapport")},
    };
    // Ampersands are stripped before the lookup, so "&Copy" matches "Copy"; unknown texts stay as
    // they are, and a tooltip is replaced only when one was set.
    for (QAction* action : actions) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        const auto it = french.constFind(text);
        if (it == french.cend()) continue;
        action->setText(it.value());
        if (!action->toolTip().isEmpty()) action->setToolTip(it.value());
    }
}

// The text a designer item shows: "<column>: field", the item's kind in English.
struct ItemText : KReportDesignerItemBase {
    // Member pointers formed inside this derived struct reach renderText and setRenderText on any
    // designer item; the struct itself is never created.
    static QString get(const KReportDesignerItemBase* item) { return (item->*(&ItemText::renderText))(); }
    static void set(KReportDesignerItemBase* item, const QString& text) { (item->*(&ItemText::setRenderText))(text); }
};

// Names the kind of every item in French ("NO_PROD : champ"); the items name it again in English
// whenever one of their properties changes.
void frenchItemTexts(KReportDesigner* designer)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("field"), QStringLiteral("champ")},
        {QStringLiteral("text"), QStringLiteral("texte")},
        {QStringLiteral("textarea"), QStringLiteral("texte")},
        {QStringLiteral("check"), QStringLiteral("case à cocher")},
        {QStringLiteral("checkbox"), QStringLiteral("case à cocher")},
        {QStringLiteral("image"), QStringLiteral("image")},
        {QStringLiteral("barcode"), QStringLiteral("code-barres")},
        {QStringLiteral("chart"), QStringLiteral("graphique")},
    };
    const QString separator = QStringLiteral(": ");
    // Every graphics view under the designer and every designer item of its scene are checked.
    for (QGraphicsView* view : designer->findChildren<QGraphicsView*>()) {
        if (!view->scene()) continue;
        for (QGraphicsItem* graphic : view->scene()->items()) {
            auto* item = dynamic_cast<KReportDesignerItemBase*>(graphic);
            if (!item) continue;
            const QString text = ItemText::get(item);
            // The kind is the text after the last ": ": "NO_PROD: field" becomes "NO_PROD :
            // champ"; a second pass finds "champ", which is not in the table, and leaves it.
            const int at = text.lastIndexOf(separator);
            if (at < 0) continue;
            const auto kind = kinds.constFind(text.mid(at + separator.size()));
            if (kind == kinds.cend()) continue;
            ItemText::set(item, text.left(at) + QStringLiteral(" : ") + kind.value());
            // Repaints the item so the new text shows.
            graphic->update();
        }
    }
}

// The template as the designer gets it: without snapping to its grid. Snapping moves every band
// and item to the grid as it is laid out, and a mere click then keeps the moved position.
QDomElement withoutSnapping(const QDomElement& content)
{
    // A deep copy in its own document, so the caller's element keeps its snapping setting.
    QDomDocument copy;
    QDomElement root = copy.importNode(content, true).toElement();
    copy.appendChild(root);
    QDomElement grid = root.firstChildElement(QStringLiteral("report:grid"));
    // A template without a grid element gets a new one; an existing one is moved by the insertion
    // below.
    if (grid.isNull()) grid = copy.createElement(QStringLiteral("report:grid"));
    grid.setAttribute(QStringLiteral("report:grid-snap"), 0);
    // Read before the bands, which are snapped as they are laid out.
    root.insertBefore(grid, root.firstChild());
    return root;
}

} // namespace

TemplateDesigner::TemplateDesigner(const QString& templatePath, const QDomDocument& document,
                                   const SharedFile::Stamp& read, KReportDataSource* fields, QWidget* parent)
    : QDialog(parent), path_(templatePath), read_(read)
{
    setWindowTitle(QStringLiteral("Formulaire %1").arg(templatePath));
    QuietReportEngine quiet;
    // original_ keeps the report content as read, snapping included; save builds on it rather than
    // on the designer's copy.
    original_.appendChild(original_.importNode(ReportRenderer::content(document), true));
    designer_ = new KReportDesigner(this, withoutSnapping(original_.documentElement()));
    if (fields) designer_->setDataSource(fields);
    PropertyPanelFrench::installYesNo();
    properties_ = new KPropertyEditorView(this);
    // The property panel follows the designer's selection and its captions are refitted on each
    // change.
    auto showProperties = [this] {
        properties_->changeSet(designer_->selectedItemPropertySet());
        PropertyPanelFrench::fitCaptions(properties_, 180);
    };
    connect(designer_, &KReportDesigner::propertySetChanged, this, showProperties);

    auto* items = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const QList<QAction*> itemActions = KReportDesigner::itemActions(group);
    items->addActions(itemActions);
    designer_->plugItemActions(itemActions);
    items->addSeparator();
    items->addActions(designer_->designerActions());
    // Item and designer actions are renamed together, over the whole toolbar.
    frenchActions(items->actions());

    auto* split = new QSplitter(this);
    // The page keeps its own size; the window scrolls over it rather than grow past the screen.
    split->addWidget(ScreenFit::scrolled(designer_, split));
    split->addWidget(properties_);
    split->setStretchFactor(0, 4);
    // Wide enough for a property's name and its value side by side.
    properties_->setMinimumWidth(340);
    PropertyPanelFrench::fitCaptions(properties_, 180);
    // The property panel cannot be collapsed away.
    split->setCollapsible(1, false);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
    // Enregistrer saves and keeps the dialog open; only Fermer and closing the window go through
    // reject.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &TemplateDesigner::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(items);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    ScreenFit::resizeWithin(this, QSize(1200, 800));
    frenchItemTexts(designer_);
    // Click releases on every design view reach eventFilter.
    for (QGraphicsView* view : designer_->findChildren<QGraphicsView*>()) view->viewport()->installEventFilter(this);
    connect(designer_, &KReportDesigner::dirty, this,
            [this] { QTimer::singleShot(0, designer_, [d = designer_] { frenchItemTexts(d); }); });
    // Laying the template out marks the designer changed: only the user's changes count.
    designer_->setModified(false);
    // The document the designer built first: the baseline for clicks that change nothing and for
    // save.
    opened_ = designer_->document();
}

bool TemplateDesigner::save()
{
    QuietReportEngine quiet;
    QDomDocument out;
    // The written file is the XML declaration, a kexireport root and the edited report content
    // beneath it.
    out.appendChild(out.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = out.createElement(QStringLiteral("kexireport"));
    out.appendChild(root);
    const QDomElement saved = designer_->document();
    // TemplateEdits::apply takes the content as read, the designer's first document and its
    // current one, and returns the content to write.
    const QDomDocument edited = TemplateEdits::apply(original_.documentElement(), opened_, saved);
    root.appendChild(out.importNode(edited.documentElement(), true));
    QString error;
    // read_ is the stamp SharedFile checks the file on disk against; toByteArray(1) indents by one
    // space.
    switch (SharedFile::save(path_, out.toByteArray(1), &read_, &error)) {
    case SharedFile::Outcome::Saved: break;
    // The designer keeps the edits and stays modified, so closing asks again.
    case SharedFile::Outcome::ChangedElsewhere:
        Messages::show(QStringLiteral("Le formulaire n'a pas été enregistré. %1\nVos modifications restent affichées ; "
                                      "pour partir de la version de l'autre poste, fermez le concepteur sans "
                                      "enregistrer et rouvrez le formulaire.")
                           .arg(error));
        return false;
    case SharedFile::Outcome::Failed:
        Messages::show(QStringLiteral("Le formulaire n'a pas pu être enregistré. %1").arg(error));
        return false;
    }
    // The baselines move to what was written, so the next save builds on it and the designer
    // counts as unchanged.
    original_ = edited;
    opened_ = saved;
    designer_->setModified(false);
    return true;
}

bool TemplateDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // A click selects: the designer counts it as a change once the item has its position again
    // through the screen's pixels, although nothing moved.
    if (event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, [this] {
            if (designer_->isModified() && !TemplateEdits::changed(opened_, designer_->document()))
                designer_->setModified(false);
        });
    return QDialog::eventFilter(watched, event);
}

void TemplateDesigner::reject()
{
    // Unchanged templates close at once.
    if (designer_->isModified()) {
        switch (Questions::ask(Questions::Id::SaveTemplate)) {
        case Messages::Answer::Yes:
            // A failed save keeps the dialog open with the edits.
            if (!save()) return;
            break;
        case Messages::Answer::No: break;
        // Any other answer, such as cancel, keeps the dialog open.
        default: return;
        }
    }
    QDialog::reject();
}
