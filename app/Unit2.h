#pragma once

#include "window/HelpContent.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace torvane {

// The help window: the help text, the program's name and two links to its author. It is made
// hidden, shown by the main window's Help command without becoming modal, and closing it (Escape,
// its close box, Alt+F4) only hides it: it never ends the program.
class TForm2 : public QWidget
{
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLabel* SText_PName = nullptr;
    QLabel* SText_Post = nullptr;
    QLabel* SText_Site = nullptr;

    // Puts the web address into the web link's caption and the addresses into both links' hints.
    void FormCreate();
    // Sees every key before the window's controls do: Escape, whatever modifiers are held,
    // closes (hides) the window. The key is passed on to the control all the same.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The header panel never keeps the focus: it hands it on to the help text.
    void Memo2Enter();
    // Hand "mailto:" + e-mail + "?subject=" + the application title, and "http://" + the web
    // address, to the desktop's opener; the addresses are lower-cased (A to Z only).
    void SText_PostClick();
    void SText_SiteClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    HelpCommands commands_;
};

} // namespace torvane
