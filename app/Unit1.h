#pragma once

#include "window/FrontEnd.h"
#include "window/MainCommands.h"

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QToolBar;

namespace torvane {

class QtRadioGroup;
class EditorView;
class TForm2;

// The main window over Qt: the editor, the toolbar, the hidden shortcut menu, the option boxes and
// the status line. What each command does is MainCommands'; the window shows the controls and
// hands its events to the commands.
class TForm1 : public QWidget,
               private OptionControls,
               private StatusLine,
               private FileDialogs,
               private HelpWindowFront
{
public:
    // settingsFileName: the settings file's full name; the program passes the one chosen for
    // this run, tests a file in a temporary folder. Runs FormCreate.
    explicit TForm1(const QString& settingsFileName, QWidget* parent = nullptr);
    ~TForm1() override;

    QToolBar* ToolBar1 = nullptr;
    QAction* TBut_New = nullptr;
    QAction* TBut_Open = nullptr;
    QAction* TBut_Save = nullptr;
    QAction* TBut_Copy = nullptr;
    QAction* TBut_Paste = nullptr;
    QAction* TBut_Num = nullptr;
    QAction* TBut_Help = nullptr;
    QAction* TBut_Close = nullptr;
    QAction* TBut_Sep1 = nullptr;
    QAction* TBut_Sep2 = nullptr;
    QAction* TBut_Sep3 = nullptr;
    QAction* TBut_Sep4 = nullptr;
    QAction* TBut_Sep5 = nullptr;
    QAction* TBut_Sep6 = nullptr;
    QAction* TBut_Sep7 = nullptr;
    EditorView* REdit = nullptr;
    QFileDialog* OD = nullptr;
    QFileDialog* SD = nullptr;
    QtRadioGroup* RGr_Empty = nullptr;
    QGroupBox* GBox_Simv = nullptr;
    QLabel* Lab_Befor = nullptr;
    QLabel* Lab_After = nullptr;
    QLineEdit* Edit_Befor = nullptr;
    QLineEdit* Edit_After = nullptr;
    QtRadioGroup* RGr_Align = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Lab_Count = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N_Menu = nullptr;
    QAction* N_New = nullptr;
    QAction* N_Open = nullptr;
    QAction* N_Save = nullptr;
    QAction* N_Copy = nullptr;
    QAction* N_Paste = nullptr;
    QAction* N_Numb = nullptr;
    QAction* N_Help = nullptr;
    QAction* N_Close = nullptr;

    // The editor's handlers, which its events run: each the command of the same name (see
    // MainCommands); a failure is thrown.
    void REditChange();
    // True when the key was a clipboard key the handler dealt with.
    bool REditKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The help window the Help command shows, not owned; without one the command does nothing.
    void setHelpWindow(TForm2* helpWindow) { helpWindow_ = helpWindow; }

    // The encoding the editor's text is saved in.
    TextEncoding textEncoding() const { return commands_->textEncoding(); }

    // The window's rules, which its controls' events run.
    MainCommands& Commands() { return *commands_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createCommands();
    void placeAnchoredControls();
    void nameControlsForScreenReaders();
    // True when event is a drag or drop of files or links, which the window answers itself.
    bool handleFileDrag(QEvent* event);
    std::optional<ChosenFile> runDialog(QFileDialog& dialog, DialogMemory& memory);

    // OptionControls
    int emptyLineItem() const override;
    void setEmptyLineItem(int index) override;
    int alignmentItem() const override;
    void setAlignmentItem(int index) override;
    std::string prefix() const override;
    void setPrefix(std::string_view text) override;
    std::string suffix() const override;
    void setSuffix(std::string_view text) override;
    // StatusLine
    void setText(std::string_view text) override;
    // FileDialogs
    std::optional<ChosenFile> runOpenDialog(DialogMemory& memory) override;
    std::optional<ChosenFile> runSaveDialog(DialogMemory& memory) override;
    // HelpWindowFront
    void showHelp() override;

    class Frame;
    std::unique_ptr<Frame> frame_;
    std::unique_ptr<MainCommands> commands_;
    TForm2* helpWindow_ = nullptr;
    bool firstShowDone_ = false;
};

} // namespace torvane
