#pragma once

#include "core/IniFile.h"
#include "core/Numbering.h"
#include "core/TextCodec.h"

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QMimeData;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QToolBar;

namespace torvane {

class RadioGroup;
class TForm2;

// The main window: the editor, the toolbar, the hidden shortcut menu, the option boxes and the
// status line, and every command on the text.
class TForm1 : public QWidget
{
public:
    // settingsFileName: the settings file's full name; the program passes the one beside the
    // executable, tests a file in a temporary folder. Runs FormCreate.
    explicit TForm1(const QString& settingsFileName, QWidget* parent = nullptr);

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
    QPlainTextEdit* REdit = nullptr;
    QFileDialog* OD = nullptr;
    QFileDialog* SD = nullptr;
    RadioGroup* RGr_Empty = nullptr;
    QGroupBox* GBox_Simv = nullptr;
    QLabel* Lab_Befor = nullptr;
    QLabel* Lab_After = nullptr;
    QLineEdit* Edit_Befor = nullptr;
    QLineEdit* Edit_After = nullptr;
    RadioGroup* RGr_Align = nullptr;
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

    void FormCreate();
    // Writes the settings; throws UserError when the settings file refuses a write.
    void FormClose();
    void TBut_NewClick();
    void TBut_OpenClick();
    void TBut_SaveClick();
    void TBut_CopyClick();
    void TBut_PasteClick();
    void TBut_NumClick();
    void TBut_HelpClick();
    void TBut_CloseClick();
    void REditChange();
    // True when the key was a clipboard key the handler dealt with.
    bool REditKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The settings file, read by FormCreate and written by FormClose.
    std::unique_ptr<IniFile> SettingsFile;

    // The help window the Help command shows, not owned; without one the command does nothing.
    void setHelpWindow(TForm2* helpWindow) { helpWindow_ = helpWindow; }

    // The encoding the editor's text is saved in: that of the file it came from, UTF-8 for text
    // that did not come from a file.
    TextEncoding textEncoding() const { return textEncoding_; }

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
    void showLineCount();
    void nameControlsForScreenReaders();
    // Reads fileName into the editor as the open command does once its dialog has confirmed it.
    void openFile(const QString& fileName);
    // Numbers the editor's lines in place of its text; the text stays as it was when the
    // numbered text cannot be held.
    NumberingResult numberEditorText(const NumberingOptions& options);
    // True when event is a drag or drop of files or links, which the window answers itself.
    bool handleFileDrag(QEvent* event);

    TForm2* helpWindow_ = nullptr;
    TextEncoding textEncoding_ = TextEncoding::Utf8;
    bool positionKept_ = false; // the stored position was applied; the first showing keeps it
    bool firstShowDone_ = false;
    QString openFileName_;
    QString openFilter_;
    QString saveFileName_;
    QString saveFilter_;
};

} // namespace torvane
