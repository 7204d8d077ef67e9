#pragma once

#include <QWidget>

namespace torvane {

// The help window: the help text and the author's links. Closing it only hides it.
class TForm2 : public QWidget
{
public:
    explicit TForm2(QWidget* parent = nullptr);
};

// The help window, created hidden at start-up right after the main window.
extern TForm2* Form2;

} // namespace torvane
