#include "Unit2.h"

namespace torvane {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Помощь"));
    // Closing the help window must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace torvane
