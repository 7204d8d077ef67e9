#include "app/CommandButtonAccessible.h"

#include "app/Unit1.h"
#include "window/CommandGate.h"

#include <QAccessible>
#include <QToolBar>
#include <QToolButton>

namespace torvane {
namespace {

QAccessibleInterface* CreateCommandButtonAccessible(const QString&, QObject* object)
{
    auto* button = qobject_cast<QToolButton*>(object);
    if (!button || !qobject_cast<QToolBar*>(button->parentWidget()))
        return nullptr;
    auto* window = dynamic_cast<TForm1*>(button->window());
    if (!window)
        return nullptr;
    return new CommandButtonAccessible(button, window->Commands().gate());
}

} // namespace

CommandButtonAccessible::CommandButtonAccessible(QToolButton* button, const CommandGate& gate)
    : QAccessibleWidget(button, QAccessible::PushButton), gate_(gate)
{}

void CommandButtonAccessible::install()
{
    QAccessible::installFactory(CreateCommandButtonAccessible);
}

QToolButton* CommandButtonAccessible::button() const
{
    return static_cast<QToolButton*>(widget());
}

QStringList CommandButtonAccessible::actionNames() const
{
    if (!gate_.open() || !button()->isEnabled())
        return {};
    return {pressAction()};
}

void CommandButtonAccessible::doAction(const QString& actionName)
{
    // Pressed as a click of the mouse would press it: the command runs from the window's loop once
    // the caller has its answer, not inside the call.
    if (actionName == pressAction() && gate_.open() && button()->isEnabled())
        button()->animateClick();
}

QStringList CommandButtonAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace torvane
