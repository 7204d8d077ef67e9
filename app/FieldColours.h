#pragma once

class QWidget;

namespace torvane {

// Gives a control whose background the window fixes the design's text colours, which read on
// that light background whatever the desktop's palette: the window text, black, in every colour
// group (active, inactive, disabled), and the placeholder in black at half strength. The
// selection keeps the desktop's highlight and highlighted text, which are made to read on each
// other. Under a light palette the control looks as before.
void SetFieldTextColours(QWidget* field);

} // namespace torvane
