#include "reports/PropertyPanelFrench.h"

#include <KProperty>
#include <KPropertyWidgetsFactory>
#include <KPropertyWidgetsPluginManager>
#include <QHeaderView>
#include <QTreeView>
#include <booledit.h>

namespace {

class FrenchYesNo : public KPropertyBoolDelegate {
public:
    QString valueToString(const QVariant& value, const QLocale&) const override
    {
        if (value.isNull()) return QString();
        return value.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non");
    }
    QString propertyValueToString(const KProperty* property, const QLocale& locale) const override
    {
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
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Registered after the library's own factories, it takes their place for yes/no values.
    KPropertyWidgetsPluginManager::self()->registerFactory(new FrenchYesNoFactory);
}

void fitCaptions(QTreeView* panel, int valueWidth)
{
    panel->expandAll();
    panel->resizeColumnToContents(0);
    const int captions = panel->columnWidth(0);
    panel->setMinimumWidth(qMax(panel->minimumWidth(), captions + valueWidth));
}

} // namespace PropertyPanelFrench
