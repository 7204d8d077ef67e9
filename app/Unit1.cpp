#include "app/Unit1.h"

#include "app/Platform.h"
#include "app/ReservedCharacters.h"
#include "app/TextEditor.h"
#include "app/Unit2.h"
#include "core/Numbering.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/TextLines.h"
#include "core/UserError.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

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

QAction* TForm1::*const kSeparators[] = {&TForm1::TBut_Sep1, &TForm1::TBut_Sep2, &TForm1::TBut_Sep3,
                                         &TForm1::TBut_Sep4, &TForm1::TBut_Sep5, &TForm1::TBut_Sep6,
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

// The one local file a drag carries; an empty name for several files or a link elsewhere.
QString DroppedFileName(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

// What the editor's document takes for each line beside its text, measured on Qt 6.4 at about
// 500 bytes (block and fragment records, their maps grown by doubling), with room to spare.
constexpr std::uint64_t kDocumentBytesPerLine = 768;
// Each UTF-16 unit of the text, with room for the buffer's growth while it is filled.
constexpr std::uint64_t kDocumentBytesPerUnit = 4;
// The size of the pieces the numbered text is handed to the editor in, and of those the old text
// is read in.
constexpr qsizetype kPieceUnits = qsizetype(1) << 20;
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > kUnbounded / a ? kUnbounded : a * b;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    return b > kUnbounded - a ? kUnbounded : a + b;
}

// Fails with std::bad_alloc unless bytes of memory can be had now. The editor's document cannot
// survive running out of memory while it is filled (Qt's text classes are built without
// exception handling), so a text it could not take is refused before the editor is touched.
void EnsureMemoryFor(std::uint64_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    void* probe = std::malloc(static_cast<std::size_t>(bytes));
    if (!probe)
        throw std::bad_alloc();
    std::free(probe);
}

// Appends UTF-8 text to a piece of UTF-16 text.
void AppendUtf8(QString& piece, std::string_view utf8)
{
    const qsizetype start = piece.size();
    piece.resize(start + static_cast<qsizetype>(utf8.size()));
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(piece.data() + start));
    piece.resize(start + static_cast<qsizetype>(units));
}

// The numbered text, produced a piece at a time from the pieces of the editor's text: each kept
// line with its head and a line break, as NumberLines would leave it in a list of lines. Each
// piece of the old text is let go once it has been used.
class NumberedPieces
{
public:
    NumberedPieces(std::vector<std::string>& source, LineNumberer& numberer)
        : source_(source), numberer_(numberer)
    {}

    // Appends whole lines to piece until it reaches about kPieceUnits; false once the text is
    // done.
    bool fill(QString& piece)
    {
        while (index_ < source_.size() && piece.size() < kPieceUnits) {
            std::string& text = source_[index_];
            if (position_ >= text.size()) {
                text = std::string();
                ++index_;
                position_ = 0;
                continue;
            }
            const char* begin = text.data() + position_;
            const void* found = std::memchr(begin, '\n', text.size() - position_);
            const std::size_t length =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin)
                      : text.size() - position_;
            const std::string_view line(begin, length);
            position_ += length + 1;
            switch (numberer_.classify(line)) {
            case LineNumberer::Action::Number:
                AppendUtf8(piece, numberer_.head());
                numberer_.advance();
                break;
            case LineNumberer::Action::Keep:
                break;
            case LineNumberer::Action::Remove:
                continue;
            }
            AppendUtf8(piece, line);
            piece += QLatin1Char('\n');
            ++kept_;
        }
        return index_ < source_.size();
    }

    std::uint64_t kept() const { return kept_; }

private:
    std::vector<std::string>& source_;
    LineNumberer& numberer_;
    std::size_t index_ = 0;
    std::size_t position_ = 0;
    std::uint64_t kept_ = 0;
};

// Replaces the editor's whole content with the text fill produces, a piece at a time, so that
// the new text is never held whole beside the document that is built from it. The old document
// is let go with the first piece. Like setPlainText, it leaves no undo step and ends in one
// change event for the rest of the text. Each piece holds whole lines of the user's text and
// goes in as the document can hold it (ToDocumentText).
template <typename Fill> void ReplaceEditorText(QPlainTextEdit& editor, Fill&& fill)
{
    QString piece;
    piece.reserve(kPieceUnits + 1024);
    bool more = fill(piece);
    editor.setPlainText(ToDocumentText(piece));
    if (!more)
        return;
    // Whatever ends the filling, a failure included, the edit block is closed (so the change
    // event comes and the status line follows) and the editor's undo is on again as it was.
    class AppendingToEnd
    {
    public:
        explicit AppendingToEnd(QTextDocument* document)
            : document_(document), undo_(document->isUndoRedoEnabled()), end_(document)
        {
            document_->setUndoRedoEnabled(false);
            end_.movePosition(QTextCursor::End);
            end_.beginEditBlock();
        }
        ~AppendingToEnd()
        {
            end_.endEditBlock();
            document_->setUndoRedoEnabled(undo_);
            document_->setModified(false);
        }
        AppendingToEnd(const AppendingToEnd&) = delete;
        AppendingToEnd& operator=(const AppendingToEnd&) = delete;
        void append(const QString& text) { end_.insertText(text); }

    private:
        QTextDocument* document_;
        bool undo_;
        QTextCursor end_;
    } end(editor.document());
    while (more) {
        piece.clear();
        more = fill(piece);
        end.append(ToDocumentText(piece));
    }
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
    nameControlsForScreenReaders();
    // A file dropped anywhere on the window opens; the controls that take drops of their own
    // (the editor, the two fields) let the window answer drags of files and links first.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
    SettingsFile = std::make_unique<IniFile>(FileSystemName(settingsFileName));
    FormCreate();
}

void TForm1::createControls()
{
    // Created in the designed order, which is also the stacking order: a later control lies over
    // an earlier one where they overlap.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(kStatusPlace);
    Lab_Count =
        new QLabel(QStringLiteral("Всего строк: 5000, из них пронумеровано: 4500"), GroupBox1);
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
    // The bar is a window of its own that is never shown, so that it is no part of the main
    // window's accessibility tree (a screen reader would announce the hidden bar and its items)
    // and the Alt key does not reach for it.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setWindowFlag(Qt::Window);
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

void TForm1::nameControlsForScreenReaders()
{
    // The buttons show pictures only: a screen reader says their hint's words, and the key the
    // hint gives in parentheses becomes the description.
    for (const Command& command : kCommands) {
        QWidget* button = ToolBar1->widgetForAction(this->*command.button);
        const QString hint = QString::fromUtf8(command.hint);
        const qsizetype key = hint.indexOf(QLatin1String("  ("));
        button->setAccessibleName(hint.left(key));
        if (key >= 0)
            button->setAccessibleDescription(hint.mid(key + 3).chopped(1));
    }
    Lab_Befor->setBuddy(Edit_Befor);
    Lab_After->setBuddy(Edit_After);
    REdit->setAccessibleName(QStringLiteral("Текст"));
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
    if (!SaveSettings(*SettingsFile, settings).ok())
        throw UserError(SettingsFile->WriteErrorMessage());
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
    Lab_Count->setText(
        ToQString(LineCountText(static_cast<std::uint64_t>(EditorLineCount(*REdit)))));
}

void TForm1::TBut_NumClick()
{
    const BusyCursor busy;
    // A group left without a chosen item deletes empty lines and pads the numbers on the right.
    const NumberingOptions options{ToUtf8(Edit_Befor->text()), ToUtf8(Edit_After->text()),
                                   ChosenItem(*RGr_Empty, kEmptyLineItems, EmptyLineMode::Delete),
                                   ChosenItem(*RGr_Align, kAlignmentItems, NumberAlignment::Right)};
    const NumberingResult result = numberEditorText(options);
    Lab_Count->setText(ToQString(NumberingResultText(result)));
}

NumberingResult TForm1::numberEditorText(const NumberingOptions& options)
{
    struct GiveBackMemory
    {
        ~GiveBackMemory() { ReturnFreeMemory(); }
    } const giveBack; // runs last, once the copies below are gone, on every path

    // WorkLines, the working copy of the editor's lines, holds their text in UTF-8 pieces of whole
    // lines, numbered a line at a time on its way back into the editor (the rules of NumberLines,
    // through the same numberer): a list of separate strings would cost several times the text on
    // short lines.
    std::vector<std::string> WorkLines = EditorTextPieces(*REdit, kPieceBytes);
    std::uint64_t lineCount = 0;
    std::uint64_t sourceBytes = 0;
    for (const std::string& piece : WorkLines) {
        lineCount += CountLines(piece);
        sourceBytes += piece.size();
    }
    LineNumberer numberer(options, lineCount);

    const std::uint64_t headBytes = options.prefix.size() + options.suffix.size() +
                                    static_cast<std::uint64_t>(NumberWidth(lineCount));
    const std::uint64_t units =
        SaturatingSum(sourceBytes + lineCount, SaturatingProduct(lineCount, headBytes));
    EnsureMemoryFor(SaturatingSum(SaturatingProduct(units, kDocumentBytesPerUnit),
                                  SaturatingProduct(lineCount, kDocumentBytesPerLine)));

    NumberedPieces pieces(WorkLines, numberer);
    ReplaceEditorText(*REdit, [&pieces](QString& piece) { return pieces.fill(piece); });
    return {static_cast<std::int64_t>(pieces.kept()),
            static_cast<std::int64_t>(numberer.numbered())};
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
    openFile(fileName);
}

void TForm1::openFile(const QString& fileName)
{
    const BusyCursor busy;
    LoadedText loaded = LoadTextFile(FileSystemName(fileName));
    if (loaded.status != FileStatus::Ok)
        throw UserError(FileErrorMessage(loaded.status, ToUtf8(ShownFileName(fileName))));
    // Handed over in pieces: the whole text in UTF-16 beside the document would cost twice its
    // size once more.
    const std::string& text = loaded.text;
    std::size_t position = 0;
    ReplaceEditorText(*REdit, [&text, &position](QString& piece) {
        std::size_t end = std::min(position + kPieceBytes, text.size());
        if (const std::size_t lineEnd = text.find('\n', end); end < text.size())
            end = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        AppendUtf8(piece, std::string_view(text).substr(position, end - position));
        position = end;
        return position < text.size();
    });
    loaded.text = std::string();
    textEncoding_ = loaded.encoding;
    showLineCount();
    ReturnFreeMemory();
}

void TForm1::TBut_SaveClick()
{
    const QString fileName = ChooseFile(*SD, saveFileName_, saveFilter_);
    if (fileName.isEmpty())
        return;

    const BusyCursor busy;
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
    const BusyCursor busy;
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
        const BusyCursor busy;
        const QString text = MakeClipboardPlainText();
        REdit->insertPlainText(ToDocumentText(text));
        return true;
    }
    return false;
}

bool TForm1::handleFileDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        // A copy is all the window takes: a move would have the source delete the file.
        if (!DroppedFileName(drag->mimeData()).isEmpty() &&
            (drag->possibleActions() & Qt::CopyAction)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        const QString fileName = DroppedFileName(drop->mimeData());
        if (fileName.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened once the drop has been answered: the program the file came from waits for
        // that answer, and an error box must not keep it waiting. The open dialog then starts
        // at this file, as if it had been chosen there.
        QMetaObject::invokeMethod(
            this,
            [this, fileName] {
                openFileName_ = fileName;
                RunHandler([this, &fileName] { openFile(fileName); });
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!handleFileDrag(event))
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!handleFileDrag(event))
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (!handleFileDrag(event))
        event->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this && handleFileDrag(event))
        return true;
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
