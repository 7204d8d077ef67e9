#include "app/Unit1.h"

#include "app/Platform.h"
#include "app/ReservedCharacters.h"
#include "app/TextEditor.h"
#include "app/Unit2.h"
#include "core/Numbering.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/UserError.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace torvane {
namespace {

// Stored widths and heights are those of the whole window, frame included, as the window was
// designed: a 4-pixel border on each side and a 19-pixel caption. Qt sizes the client area and
// the window manager adds a frame of its own, so the designed frame is added and taken off here
// at fixed values: what is read is what is written, whatever the window manager draws.
constexpr int kDesignFrameWidth = 8;
constexpr int kDesignFrameHeight = 27;
constexpr int kMinimumWidth = 410;
constexpr int kDesignClientHeight = 329;
// A restored window keeps at least its title bar and the toolbar in view: a stored height too
// small for them would give a window that is never mapped, closable by no key.
constexpr int kMinimumClientHeight = 26;

// The designed places of the controls that move or grow with the window, at the designed client
// size; placeAnchoredControls shifts them by how far the client area differs from it.
constexpr QRect kEditorPlace(8, 26, 386, 200);
constexpr QRect kEmptyLinesPlace(8, 232, 130, 72);
constexpr QRect kCharactersPlace(136, 232, 130, 72);
constexpr QRect kAlignmentPlace(264, 232, 130, 72);
constexpr QRect kStatusPlace(8, 297, 386, 24);

// The option groups' items in their designed order, each with the choice it stands for.
const std::pair<const char*, EmptyLineMode> kEmptyLineItems[] = {
    {"Нумеровать", EmptyLineMode::Number},
    {"Пропускать", EmptyLineMode::Skip},
    {"Удалять", EmptyLineMode::Delete},
};
const std::pair<const char*, NumberAlignment> kAlignmentItems[] = {
    {"По левому краю", NumberAlignment::Left},
    {"По правому краю", NumberAlignment::Right},
};

const QColor kLightGrey(224, 224, 224);

// One line per command: the toolbar button and the hidden menu item are built from it.
struct Command
{
    QAction* TForm1::*button;
    QAction* TForm1::*menuItem;
    const char* image;
    const char* hint;
    const char* caption;
    Qt::Key key;
    void (TForm1::*handler)();
};

const Command kCommands[] = {
    {&TForm1::TBut_New, &TForm1::N_New, "new", "Новый текст  (F4)", "new", Qt::Key_F4,
     &TForm1::TBut_NewClick},
    {&TForm1::TBut_Open, &TForm1::N_Open, "open", "Открыть файл  (F3)", "open", Qt::Key_F3,
     &TForm1::TBut_OpenClick},
    {&TForm1::TBut_Save, &TForm1::N_Save, "save", "Сохранить файл  (F2)", "save", Qt::Key_F2,
     &TForm1::TBut_SaveClick},
    {&TForm1::TBut_Copy, &TForm1::N_Copy, "copy", "Копировать весь текст в буфер  (F5)", "copy",
     Qt::Key_F5, &TForm1::TBut_CopyClick},
    {&TForm1::TBut_Paste, &TForm1::N_Paste, "paste", "Вставить из буфера вместо текста  (F6)",
     "paste", Qt::Key_F6, &TForm1::TBut_PasteClick},
    {&TForm1::TBut_Num, &TForm1::N_Numb, "number", "Нумеровать строки  (F9)", "numb", Qt::Key_F9,
     &TForm1::TBut_NumClick},
    {&TForm1::TBut_Help, &TForm1::N_Help, "help", "Помощь к программе  (F1)", "help", Qt::Key_F1,
     &TForm1::TBut_HelpClick},
    {&TForm1::TBut_Close, &TForm1::N_Close, "close", "Выход из программы  (Alt+F4)", "close",
     Qt::Key_unknown, &TForm1::TBut_CloseClick},
};

QAction* TForm1::*const kSeparators[] = {&TForm1::TBut_Sep1, &TForm1::TBut_Sep2,
                                         &TForm1::TBut_Sep3, &TForm1::TBut_Sep4,
                                         &TForm1::TBut_Sep5, &TForm1::TBut_Sep6,
                                         &TForm1::TBut_Sep7};

QString FileFilter()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)");
#else
    // "*.*" would hide every file without a dot in its name here; all files means "*".
    return QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)");
#endif
}

QIcon CommandIcon(const char* image)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(image)), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(image)), QSize(32, 32));
    return icon;
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// Runs a dialog that starts with the name and filter entry confirmed in it last and remembers
// them when the user confirms again; cancelling changes neither. Returns the chosen name, or an
// empty one when the dialog was cancelled.
QString ChooseFile(QFileDialog& dialog, QString& lastName, QString& lastFilter)
{
    // The dialog object outlives each use: what a cancelled use left in it is put back.
    dialog.selectNameFilter(lastFilter.isEmpty() ? dialog.nameFilters().constFirst() : lastFilter);
    if (!lastName.isEmpty())
        dialog.setDirectory(QFileInfo(lastName).absolutePath());
    dialog.selectFile(lastName);
    if (!RunFileDialog(dialog))
        return QString();
    lastName = dialog.selectedFiles().constFirst();
    lastFilter = dialog.selectedNameFilter();
    return lastName;
}

QString ShownFileName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

template <typename Choice, std::size_t N>
QStringList ItemCaptions(const std::pair<const char*, Choice> (&items)[N])
{
    QStringList captions;
    for (const auto& item : items)
        captions.append(QString::fromUtf8(item.first));
    return captions;
}

// The choice of the group's chosen item, or noItem when none is chosen.
template <typename Choice, std::size_t N>
Choice ChosenItem(const RadioGroup& group, const std::pair<const char*, Choice> (&items)[N],
                  Choice noItem)
{
    const int index = group.itemIndex();
    return index >= 0 && index < static_cast<int>(N) ? items[index].second : noItem;
}

// text: the selection as the user's own text (EditorSelectedText).
void CopyToClipboard(const QString& text)
{
    SystemClipboard().setText(text);
    MakeClipboardPlainText();
}

// Where a window's title bar is taken to be: a little inside the frame's top-left corner. None
// when that point lies beyond the coordinates a screen can have.
std::optional<QPoint> TitleBarPoint(std::int64_t left, std::int64_t top)
{
    const std::int64_t x = left + 60;
    const std::int64_t y = top + 10;
    if (x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max())
        return std::nullopt;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

} // namespace

TForm1::TForm1(const QString& settingsFileName, QWidget* parent) : QWidget(parent)
{
    InstallDesignFonts();
    setWindowTitle(ApplicationTitle());
    setFont(DesignFont("MS Sans Serif", 11));
    setMinimumWidth(kMinimumWidth - kDesignFrameWidth);
    createControls();
    createCommands();
    SettingsFile = std::make_unique<IniFile>(FileSystemName(settingsFileName));
    FormCreate();
}

void TForm1::createControls()
{
    // Created in the designed order, which is also the stacking order: a later control lies over
    // an earlier one where they overlap.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(kStatusPlace);
    Lab_Count = new QLabel(QStringLiteral("Всего строк: 5000, из них пронумеровано: 4500"),
                           GroupBox1);
    Lab_Count->setGeometry(2, 8, 382, 14);
    Lab_Count->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Lab_Count->setToolTip(QStringLiteral("Статистика"));

    RGr_Empty =
        new RadioGroup(QStringLiteral(" Пустые строки "), ItemCaptions(kEmptyLineItems), this);
    RGr_Empty->setGeometry(kEmptyLinesPlace);
    RGr_Empty->setItemIndex(0);

    REdit = new TextEditor(this);
    REdit->setGeometry(kEditorPlace);
    SetBackground(REdit, kLightGrey);
    REdit->setFont(DesignFont("Courier New", 13));
    REdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    REdit->setTabChangesFocus(false);
    REdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    REdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    REdit->installEventFilter(this);
    connect(REdit, &QPlainTextEdit::textChanged, this,
            [this] { RunHandler([this] { REditChange(); }); });

    GBox_Simv = new QGroupBox(QStringLiteral(" Символы "), this);
    GBox_Simv->setGeometry(kCharactersPlace);
    Lab_Befor = new QLabel(QStringLiteral("До номера"), GBox_Simv);
    Lab_Befor->setGeometry(8, 22, 56, 13);
    Lab_After = new QLabel(QStringLiteral("После ном."), GBox_Simv);
    Lab_After->setGeometry(8, 46, 58, 13);
    for (QLineEdit** edit : {&Edit_After, &Edit_Befor}) {
        *edit = new QLineEdit(GBox_Simv);
        (*edit)->setFont(DesignFont("Courier New", 13));
        (*edit)->setMaxLength(std::numeric_limits<int>::max());
        SetBackground(*edit, kLightGrey);
    }
    Edit_After->setGeometry(72, 44, 48, 20);
    Edit_After->setText(QStringLiteral(". "));
    Edit_Befor->setGeometry(72, 20, 48, 20);

    RGr_Align =
        new RadioGroup(QStringLiteral(" Выравнивание чисел "), ItemCaptions(kAlignmentItems), this);
    RGr_Align->setGeometry(kAlignmentPlace);
    RGr_Align->setItemIndex(1);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setGeometry(8, 0, 386, 26);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setCursor(Qt::PointingHandCursor);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { border: 1px solid palette(mid); padding: 1px; spacing: 0px; }"
        "QToolBar::separator { width: 2px; margin: 2px 0px; background: palette(mid); }"));

    OD = new QFileDialog(this, QString(), QString(), FileFilter());
    OD->setAcceptMode(QFileDialog::AcceptOpen);
    OD->setFileMode(QFileDialog::AnyFile);
    OD->setOption(QFileDialog::DontConfirmOverwrite);
    SD = new QFileDialog(this, QString(), QString(), FileFilter());
    SD->setAcceptMode(QFileDialog::AcceptSave);
    SD->setFileMode(QFileDialog::AnyFile);
    SD->setOption(QFileDialog::DontConfirmOverwrite);
    SD->setDefaultSuffix(QStringLiteral("txt"));

    // Tab order: the editor, the prefix and suffix fields, then the two option groups.
    setTabOrder(REdit, Edit_Befor);
    setTabOrder(Edit_Befor, Edit_After);
    setTabOrder(Edit_After, RGr_Align->item(1));
    setTabOrder(RGr_Align->item(1), RGr_Empty->item(0));
}

void TForm1::createCommands()
{
    // The menu bar stays hidden; its items exist to carry the shortcuts. Adding them to the
    // window too keeps their shortcuts live, and the application context offers them from any
    // window of the program while no modal dialog is open.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setNativeMenuBar(false);
    MainMenu1->hide();
    N_Menu = MainMenu1->addMenu(QStringLiteral("menu"));
    N_Menu->menuAction()->setVisible(false);

    std::size_t separator = 0;
    for (const Command& command : kCommands) {
        const auto handler = command.handler;
        const auto run = [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };

        QAction* button = new QAction(CommandIcon(command.image), QString(), this);
        button->setToolTip(QString::fromUtf8(command.hint));
        connect(button, &QAction::triggered, this, run);
        if (separator > 0)
            this->*kSeparators[separator - 1] = ToolBar1->addSeparator();
        ToolBar1->addAction(button);
        ++separator;
        this->*command.button = button;

        QAction* item = N_Menu->addAction(QString::fromLatin1(command.caption));
        if (command.key != Qt::Key_unknown)
            item->setShortcut(QKeySequence(command.key));
        item->setShortcutContext(Qt::ApplicationShortcut);
        connect(item, &QAction::triggered, this, run);
        addAction(item);
        this->*command.menuItem = item;
    }
    for (QAction* action : ToolBar1->actions()) {
        if (QWidget* widget = ToolBar1->widgetForAction(action); widget && !action->isSeparator()) {
            widget->setFocusPolicy(Qt::NoFocus);
            widget->setFixedSize(46, 22);
        }
    }
}

void TForm1::FormCreate()
{
    const Settings settings = LoadSettings(*SettingsFile);
    // The stored position is kept when its title bar lies on a present screen; a first run, or
    // a position left behind by a screen that is gone, is centred at the first showing instead.
    const bool positionStored = !SettingsFile->ReadString(SettingsSection, "Left", "").empty() &&
                                !SettingsFile->ReadString(SettingsSection, "Top", "").empty();
    const std::optional<QPoint> titleBar =
        positionStored ? TitleBarPoint(settings.left, settings.top) : std::nullopt;
    QScreen* const screen = titleBar ? QGuiApplication::screenAt(*titleBar) : nullptr;
    positionKept_ = screen != nullptr;

    // Sizes are held in 64 bits so that no stored value, however far out, overflows. The window
    // fits the available area of its screen, but is never below the minimum width nor so low
    // that the title bar and the toolbar are out of view.
    constexpr std::int64_t lowest = kDesignFrameHeight + kMinimumClientHeight;
    std::int64_t width = std::max<std::int64_t>(settings.width, kMinimumWidth);
    std::int64_t height = std::max<std::int64_t>(settings.height, lowest);
    if (const QScreen* shownOn = screen ? screen : QGuiApplication::primaryScreen()) {
        const QRect area = shownOn->availableGeometry();
        width = std::min<std::int64_t>(width, std::max(area.width(), kMinimumWidth));
        height = std::min<std::int64_t>(height, std::max<std::int64_t>(area.height(), lowest));
    }
    width = std::min<std::int64_t>(width, QWIDGETSIZE_MAX);
    height = std::min<std::int64_t>(height, QWIDGETSIZE_MAX);
    resize(static_cast<int>(width) - kDesignFrameWidth,
           static_cast<int>(height) - kDesignFrameHeight);
    if (positionKept_)
        move(settings.left, settings.top);

    RGr_Empty->setItemIndex(settings.emptyLineItem);
    RGr_Align->setItemIndex(settings.alignmentItem);
    Edit_Befor->setText(ToQString(settings.prefix));
    Edit_After->setText(ToQString(settings.suffix));
    Lab_Count->setText(QString());
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (firstShowDone_ || event->spontaneous())
        return;
    firstShowDone_ = true;
    REdit->setFocus();
    if (!positionKept_)
        CentreOnDesktop(*this, size() + QSize(kDesignFrameWidth, kDesignFrameHeight));
}

void TForm1::FormClose()
{
    Settings settings;
    const QRect client = geometry();
    settings.left = pos().x();
    settings.top = pos().y();
    settings.width = client.width() + kDesignFrameWidth;
    settings.height = client.height() + kDesignFrameHeight;
    settings.emptyLineItem = RGr_Empty->itemIndex();
    settings.alignmentItem = RGr_Align->itemIndex();
    settings.prefix = ToUtf8(Edit_Befor->text());
    settings.suffix = ToUtf8(Edit_After->text());
    SaveSettings(*SettingsFile, settings);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (RunHandler([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAnchoredControls();
}

void TForm1::placeAnchoredControls()
{
    // The option boxes and the status box keep their distance to the bottom edge; the editor
    // keeps its distance to all four edges.
    const QPoint shift(0, height() - kDesignClientHeight);
    RGr_Empty->move(kEmptyLinesPlace.topLeft() + shift);
    GBox_Simv->move(kCharactersPlace.topLeft() + shift);
    RGr_Align->move(kAlignmentPlace.topLeft() + shift);
    GroupBox1->move(kStatusPlace.topLeft() + shift);
    const int designWidth = kMinimumWidth - kDesignFrameWidth;
    REdit->resize(std::max(width() - (designWidth - kEditorPlace.width()), 0),
                  std::max(kEditorPlace.height() + shift.y(), 0));
}

void TForm1::showLineCount()
{
    Lab_Count->setText(ToQString(LineCountText(static_cast<std::uint64_t>(EditorLineCount(*REdit)))));
}

void TForm1::TBut_NumClick()
{
    TextLines WorkLines = EditorLines(*REdit);
    // A group left without a chosen item deletes empty lines and pads the numbers on the right.
    const NumberingOptions options{ToUtf8(Edit_Befor->text()), ToUtf8(Edit_After->text()),
                                   ChosenItem(*RGr_Empty, kEmptyLineItems, EmptyLineMode::Delete),
                                   ChosenItem(*RGr_Align, kAlignmentItems, NumberAlignment::Right)};
    const NumberingResult result = NumberLines(WorkLines, options);
    // Each copy of a large text is let go as soon as the next one is made, so that the editor
    // building its new document meets as little else in memory as possible.
    std::string joined = JoinLines(WorkLines, "\n");
    WorkLines = TextLines();
    QString numbered = ToQString(joined);
    joined = std::string();
    REdit->setPlainText(ToDocumentText(std::move(numbered)));
    numbered = QString();
    Lab_Count->setText(ToQString(NumberingResultText(result)));
}

void TForm1::TBut_NewClick()
{
    REdit->clear();
    textEncoding_ = TextEncoding::Utf8;
    Lab_Count->setText(QString());
}

void TForm1::TBut_OpenClick()
{
    const QString fileName = ChooseFile(*OD, openFileName_, openFilter_);
    if (fileName.isEmpty())
        return;

    LoadedText loaded = LoadTextFile(FileSystemName(fileName));
    if (loaded.status != FileStatus::Ok)
        throw UserError(FileErrorMessage(loaded.status, ToUtf8(ShownFileName(fileName))));
    QString shown = ToQString(loaded.text);
    loaded.text = std::string();
    REdit->setPlainText(ToDocumentText(std::move(shown)));
    textEncoding_ = loaded.encoding;
    showLineCount();
}

void TForm1::TBut_SaveClick()
{
    const QString fileName = ChooseFile(*SD, saveFileName_, saveFilter_);
    if (fileName.isEmpty())
        return;

    const SavedText saved =
        SaveTextFile(FileSystemName(fileName), EditorText(*REdit), textEncoding_);
    if (saved.status != FileStatus::Ok)
        throw UserError(FileErrorMessage(saved.status, ToUtf8(ShownFileName(fileName))));
    textEncoding_ = saved.encoding;
    showLineCount();
}

void TForm1::TBut_CopyClick()
{
    REdit->selectAll();
    CopyToClipboard(EditorSelectedText(*REdit));
    showLineCount();
}

void TForm1::TBut_PasteClick()
{
    REdit->selectAll();
    const QString text = MakeClipboardPlainText();
    // The whole text is replaced: it no longer came from a file.
    textEncoding_ = TextEncoding::Utf8;
    REdit->insertPlainText(ToDocumentText(text));
}

void TForm1::TBut_HelpClick()
{
    if (!helpWindow_)
        return;
    helpWindow_->show();
    // Bringing a minimised window to the front must not restore it.
    if (!helpWindow_->isMinimized()) {
        helpWindow_->raise();
        helpWindow_->activateWindow();
    }
}

void TForm1::TBut_CloseClick()
{
    close();
}

void TForm1::REditChange()
{
    showLineCount();
}

bool TForm1::REditKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if ((key == Qt::Key_C || key == Qt::Key_Insert) && modifiers == Qt::ControlModifier) {
        CopyToClipboard(EditorSelectedText(*REdit));
        return true;
    }
    if ((key == Qt::Key_V && modifiers == Qt::ControlModifier) ||
        (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier)) {
        const QString text = MakeClipboardPlainText();
        REdit->insertPlainText(ToDocumentText(text));
        return true;
    }
    return false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != REdit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    // The handler does the copy or paste itself and the editor does not repeat it: its own copy
    // would put formatted text back on the clipboard. A failed handler swallows the key too.
    if (!RunHandler([&] { handled = REditKeyDown(key->key(), key->modifiers()); }))
        return true;
    return handled;
}

} // namespace torvane
