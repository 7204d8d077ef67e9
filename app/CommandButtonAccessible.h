#pragma once

#include <QAccessibleWidget>

class QToolButton;

namespace torvane {

class CommandGate;

// What a screen reader sees of a toolbar button of the main window: a push button named by its
// command, whose one action, Press, is offered only while the window takes commands. While a
// command runs the button lists no action, so that a request to press it is refused and its caller
// told so, rather than run inside the running command.
class CommandButtonAccessible final : public QAccessibleWidget
{
public:
    CommandButtonAccessible(QToolButton* button, const CommandGate& gate);

    // Makes Qt create this object for the main window's toolbar buttons.
    static void install();

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QToolButton* button() const;

    const CommandGate& gate_;
};

} // namespace torvane
