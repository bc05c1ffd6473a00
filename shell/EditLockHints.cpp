#include "shell/EditLockHints.h"

#include <QAction>
#include <QWidget>

namespace EditLockHints {

namespace {

// The hints a command had before its lock.
const char* const ToolTipBefore = "kaldoToolTipBeforeLock";
const char* const StatusTipBefore = "kaldoStatusTipBeforeLock";

// The tool tip set on the command ("" when an action shows its caption as one), and the name it
// is greyed under: an action's tool tip or caption, a widget's tool tip.
QString ownToolTip(const QWidget* widget) { return widget->toolTip(); }
QString ownToolTip(const QAction* action)
{
    const QAction bare(action->text());
    return action->toolTip() == bare.toolTip() ? QString() : action->toolTip();
}
QString nameOf(const QWidget* widget) { return widget->toolTip(); }
QString nameOf(const QAction* action) { return action->toolTip(); }

template <class Command>
void greyed(Command* command)
{
    if (!command->property(ToolTipBefore).isValid()) {
        const QString name = nameOf(command).trimmed();
        command->setProperty(ToolTipBefore, ownToolTip(command));
        command->setProperty(StatusTipBefore, command->statusTip());
        command->setToolTip(name.isEmpty() ? reason() : name + QLatin1Char('\n') + reason());
        command->setStatusTip(reason());
    }
    command->setEnabled(false);
}

template <class Command>
void given(Command* command)
{
    const QVariant toolTip = command->property(ToolTipBefore);
    if (toolTip.isValid()) {
        command->setToolTip(toolTip.toString());
        command->setStatusTip(command->property(StatusTipBefore).toString());
        command->setProperty(ToolTipBefore, QVariant());
        command->setProperty(StatusTipBefore, QVariant());
    }
    command->setEnabled(true);
}

} // namespace

QString reason() { return QStringLiteral("Enregistrez ou annulez la fiche en cours"); }

void lock(QAction* action)
{
    if (action) greyed(action);
}
void unlock(QAction* action)
{
    if (action) given(action);
}
void lock(QWidget* widget)
{
    if (widget) greyed(widget);
}
void unlock(QWidget* widget)
{
    if (widget) given(widget);
}

} // namespace EditLockHints
