/*
 * Replaces the property library's yes/no wording with "Oui"/"Non" by registering a factory whose
 * single delegate serves as editor, painter and display for Bool properties. Also sizes a property
 * tree so that its caption column shows whole.
 */
#include "reports/PropertyPanelFrench.h"

#include <KProperty>
#include <KPropertyWidgetsFactory>
#include <KPropertyWidgetsPluginManager>
#include <KPropertyUtils>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <booledit.h>

namespace {

QString yesNo(const QVariant& value)
{
    // A null value shows as empty text, not as "Non".
    return value.isNull() ? QString() : value.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non");
}

// The check box being changed: the library paints it with the same English words.
class FrenchYesNoEditor : public KPropertyBoolEditor {
public:
    using KPropertyBoolEditor::KPropertyBoolEditor;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Paints the box itself, passing the French word where the base editor would show its own.
        draw(&painter, rect(), value(), yesNo(value()), false);
    }
};

class FrenchYesNo : public KPropertyBoolDelegate {
public:
    QWidget* createEditor(int, QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return new FrenchYesNoEditor(KPropertyUtils::propertyForIndex(index), parent);
    }
    QString valueToString(const QVariant& value, const QLocale&) const override
    {
        return yesNo(value);
    }
    QString propertyValueToString(const KProperty* property, const QLocale& locale) const override
    {
        // Goes through valueToString so the painted cell and the text form use the same wording.
        return valueToString(property->value(), locale);
    }
};

class FrenchYesNoFactory : public KPropertyWidgetsFactory {
public:
    FrenchYesNoFactory()
    {
        auto* yesNo = new FrenchYesNo;
        addEditorInternal(KProperty::Bool, yesNo, true);
        addPainterInternal(KProperty::Bool, yesNo, false);
        addDisplayInternal(KProperty::Bool, yesNo, false);
    }
};

} // namespace

namespace PropertyPanelFrench {

void installYesNo()
{
    // A second call returns at once, so the factory is registered only once per process.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Registered after the library's own factories, it takes their place for yes/no values.
    KPropertyWidgetsPluginManager::self()->registerFactory(new FrenchYesNoFactory);
}

void fitCaptions(QTreeView* panel, int valueWidth)
{
    // Expanding first lets the column measure the captions of nested rows as well.
    panel->expandAll();
    panel->resizeColumnToContents(0);
    const int captions = panel->columnWidth(0);
    // The existing minimum is never reduced: a 150-pixel caption column and a valueWidth of 200
    // ask for at least 350.
    panel->setMinimumWidth(qMax(panel->minimumWidth(), captions + valueWidth));
}

} // namespace PropertyPanelFrench
