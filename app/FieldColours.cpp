#include "app/FieldColours.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace torvane {
namespace {

const QColor kWindowText(0, 0, 0);
const QColor kPlaceholderText(0, 0, 0, 128);

} // namespace

void SetFieldTextColours(QWidget* field)
{
    // The desktop's text colour was chosen for the desktop's own background: a dark palette's
    // light text would not read on the field's.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, kWindowText);
    palette.setColor(QPalette::PlaceholderText, kPlaceholderText);
    field->setPalette(palette);
}

} // namespace torvane
