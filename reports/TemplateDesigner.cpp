#include "reports/TemplateDesigner.h"

#include <KPropertyEditorView>
#include <KReportDesigner>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QHash>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Messages.h"
#include "platform/ScreenFit.h"
#include "reports/ReportRenderer.h"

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
    for (QAction* action : actions) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        const auto it = french.constFind(text);
        if (it == french.cend()) continue;
        action->setText(it.value());
        if (!action->toolTip().isEmpty()) action->setToolTip(it.value());
    }
}

} // namespace

TemplateDesigner::TemplateDesigner(const QString& templatePath, const QDomDocument& document,
                                   KReportDataSource* fields, QWidget* parent)
    : QDialog(parent), path_(templatePath)
{
    setWindowTitle(QStringLiteral("Formulaire %1").arg(templatePath));
    QuietReportEngine quiet;
    designer_ = new KReportDesigner(this, ReportRenderer::content(document));
    if (fields) designer_->setDataSource(fields);
    properties_ = new KPropertyEditorView(this);
    auto showProperties = [this] { properties_->changeSet(designer_->selectedItemPropertySet()); };
    connect(designer_, &KReportDesigner::propertySetChanged, this, showProperties);

    auto* items = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const QList<QAction*> itemActions = KReportDesigner::itemActions(group);
    items->addActions(itemActions);
    designer_->plugItemActions(itemActions);
    items->addSeparator();
    items->addActions(designer_->designerActions());
    frenchActions(items->actions());

    auto* split = new QSplitter(this);
    // The page keeps its own size; the window scrolls over it rather than grow past the screen.
    split->addWidget(ScreenFit::scrolled(designer_, split));
    split->addWidget(properties_);
    split->setStretchFactor(0, 4);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &TemplateDesigner::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(items);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    ScreenFit::resizeWithin(this, QSize(1200, 800));
    // Laying the template out marks the designer changed: only the user's changes count.
    designer_->setModified(false);
}

bool TemplateDesigner::save()
{
    QuietReportEngine quiet;
    QDomDocument out;
    out.appendChild(out.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = out.createElement(QStringLiteral("kexireport"));
    out.appendChild(root);
    root.appendChild(out.importNode(designer_->document(), true));
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(out.toByteArray(1)) < 0 || !file.commit()) {
        Messages::show(QStringLiteral("Le formulaire %1 n'a pas pu être enregistré.").arg(path_));
        return false;
    }
    designer_->setModified(false);
    return true;
}

void TemplateDesigner::reject()
{
    if (designer_->isModified()) {
        switch (Messages::ask(QStringLiteral("Enregistrer les modifications du formulaire ?"), true)) {
        case Messages::Answer::Yes:
            if (!save()) return;
            break;
        case Messages::Answer::No: break;
        default: return;
        }
    }
    QDialog::reject();
}
