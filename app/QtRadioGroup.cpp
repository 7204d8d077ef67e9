#include "app/QtRadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace torvane {

QtRadioGroup::QtRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(this)
{
    // Items share the space below the caption in rows of equal height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.addButton(button, i);
        layout->addWidget(button);
    }
    connect(&buttons_, &QButtonGroup::idToggled, this, [this] { followChoice(); });
    followChoice();
}

void QtRadioGroup::followChoice()
{
    const int chosen = std::max(itemIndex(), 0);
    for (int i = 0; i < count(); ++i)
        item(i)->setFocusPolicy(i == chosen ? Qt::StrongFocus : Qt::ClickFocus);
}

int QtRadioGroup::itemIndex() const
{
    return buttons_.checkedId();
}

void QtRadioGroup::setItemIndex(int index)
{
    index = std::clamp(index, -1, count() - 1);
    if (index >= 0) {
        buttons_.button(index)->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go; "no item chosen" needs the
    // exclusivity lifted for a moment.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons())
        button->setChecked(false);
    buttons_.setExclusive(true);
    followChoice();
}

QRadioButton* QtRadioGroup::item(int index) const
{
    return static_cast<QRadioButton*>(buttons_.button(index));
}

int QtRadioGroup::count() const
{
    return static_cast<int>(buttons_.buttons().size());
}

} // namespace torvane
