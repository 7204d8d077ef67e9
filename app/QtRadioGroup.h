#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace torvane {

// A group box of radio buttons with an item index: -1 when no item is chosen. Setting an index
// clamps it to -1 ... last item. As in a dialog of the system, only the chosen button (the first
// when none is) is a stop of Tab, which so enters the group at its choice from either side; the
// arrows move within.
class QtRadioGroup : public QGroupBox
{
public:
    QtRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const;

private:
    void followChoice();

    QButtonGroup buttons_;
};

} // namespace torvane
