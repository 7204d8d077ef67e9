#include "app/Unit1.h"

#include "app/CommandButtonAccessible.h"
#include "app/DesignFonts.h"
#include "app/DesignPlace.h"
#include "app/EditorView.h"
#include "app/FieldColours.h"
#include "app/OptionField.h"
#include "app/QtRadioGroup.h"
#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/Unit2.h"
#include "window/Layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <vector>

namespace torvane {
namespace {

const QColor kLightGrey(kFieldBackground.red, kFieldBackground.green, kFieldBackground.blue);

// The designed client width: the window's minimum width less the designed frame.
constexpr int kDesignWidth = kMinimumWidth - kDesignFrameWidth;

// The button and the menu item each command of kCommands is built into, in the same order; both
// run the command's handler.
struct CommandWidgets
{
    QAction* TForm1::*button;
    QAction* TForm1::*menuItem;
};

const CommandWidgets kCommandWidgets[] = {
    {&TForm1::TBut_New, &TForm1::N_New},     {&TForm1::TBut_Open, &TForm1::N_Open},
    {&TForm1::TBut_Save, &TForm1::N_Save},   {&TForm1::TBut_Copy, &TForm1::N_Copy},
    {&TForm1::TBut_Paste, &TForm1::N_Paste}, {&TForm1::TBut_Num, &TForm1::N_Numb},
    {&TForm1::TBut_Help, &TForm1::N_Help},   {&TForm1::TBut_Close, &TForm1::N_Close},
};
static_assert(std::size(kCommandWidgets) == std::size(kCommands));

QAction* TForm1::*const kSeparators[] = {&TForm1::TBut_Sep1, &TForm1::TBut_Sep2, &TForm1::TBut_Sep3,
                                         &TForm1::TBut_Sep4, &TForm1::TBut_Sep5, &TForm1::TBut_Sep6,
                                         &TForm1::TBut_Sep7};

// The main window is a frame to screen readers, as every program's main window is.
QAccessibleInterface* CreateMainWindowAccessible(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<TForm1*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

QString DialogFilters()
{
    QStringList filters;
    for (const torvane::FileFilter& filter : kFileFilters) {
        QString caption = ToQString(filter.caption);
#ifndef Q_OS_WIN
        // "*.*" would hide every file without a dot in its name here; all files means "*".
        if (filter.pattern == "*.*")
            caption.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
#endif
        filters.append(caption);
    }
    return filters.join(QStringLiteral(";;"));
}

QIcon CommandIcon(std::string_view image)
{
    const QString name = ToQString(image);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(name), QSize(kToolImageEdge, kToolImageEdge));
    icon.addFile(QStringLiteral(":/icons/%1@2x.png").arg(name),
                 QSize(2 * kToolImageEdge, 2 * kToolImageEdge));
    return icon;
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

template <std::size_t N> QStringList ItemCaptions(const std::string_view (&items)[N])
{
    QStringList captions;
    for (const std::string_view item : items)
        captions.append(ToQString(item));
    return captions;
}

// The objects a drag carries, as the window's rules tell them apart.
std::vector<DroppedItem> DroppedItems(const QMimeData* data)
{
    std::vector<DroppedItem> items;
    if (!data || !data->hasUrls())
        return items;
    for (const QUrl& url : data->urls()) {
        DroppedItem item;
        item.localFile = url.isLocalFile();
        if (item.localFile) {
            const QString name = url.toLocalFile();
            item.file = {FileSystemName(name), ShownFileName(name)};
        }
        items.push_back(std::move(item));
    }
    return items;
}

int ClampedToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

// The window's bounds in the designed frame's terms. Qt sizes the client area and the window
// manager adds a frame of its own, so the designed frame is added and taken off here at fixed
// values: what is read is what is written, whatever the window manager draws.
class TForm1::Frame final : public WindowFrame
{
public:
    explicit Frame(TForm1& window) : window_(window) {}

    ScreenRect bounds() const override
    {
        const QRect client = window_.geometry();
        return {window_.pos().x(), window_.pos().y(), client.width() + kDesignFrameWidth,
                client.height() + kDesignFrameHeight};
    }
    void resize(std::int64_t width, std::int64_t height) override
    {
        window_.QWidget::resize(static_cast<int>(std::clamp<std::int64_t>(width - kDesignFrameWidth,
                                                                          0, QWIDGETSIZE_MAX)),
                                static_cast<int>(std::clamp<std::int64_t>(
                                    height - kDesignFrameHeight, 0, QWIDGETSIZE_MAX)));
    }
    void moveTo(std::int64_t left, std::int64_t top) override
    {
        window_.move(ClampedToInt(left), ClampedToInt(top));
    }
    void close() override { window_.QWidget::close(); }

private:
    TForm1& window_;
};

TForm1::TForm1(const QString& settingsFileName, QWidget* parent)
    : QWidget(parent), frame_(std::make_unique<Frame>(*this))
{
    InstallDesignFonts();
    setWindowTitle(ApplicationTitle());
    setFont(DesignFont(kWindowFont));
    setMinimumWidth(kDesignWidth);
    createControls();
    commands_ = std::make_unique<MainCommands>(
        FrontEnd{REdit->editor(), *this, *this, *this, QtClipboard(), QtErrorBox(),
                 QtBusyIndicator(), QtScreens(), *frame_, *this},
        FileSystemName(settingsFileName));
    REdit->editor().setGate(&commands_->gate());
    createCommands();
    nameControlsForScreenReaders();
    // A file dropped anywhere on the window opens; the controls that take drops of their own
    // (the editor, the two fields) let the window answer drags of files and links first.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
    commands_->FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    // Created in the designed order, which is also the stacking order: a later control lies over
    // an earlier one where they overlap.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(Place(kStatusPlace));
    Lab_Count = new QLabel(ToQString(kStatusDesignText), GroupBox1);
    Lab_Count->setGeometry(Place(kStatusLabelPlace));
    Lab_Count->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Lab_Count->setToolTip(ToQString(kStatusHint));

    RGr_Empty =
        new QtRadioGroup(ToQString(kEmptyLinesCaption), ItemCaptions(kEmptyLineItems), this);
    RGr_Empty->setGeometry(Place(kEmptyLinesPlace));
    RGr_Empty->setItemIndex(kDesignEmptyLineItem);

    REdit = new EditorView(this);
    REdit->setGeometry(Place(kEditorPlace));
    REdit->installEventFilter(this);
    REdit->onChange = [this] { commands_->run([this] { REditChange(); }); };
    REdit->menuEnabled = [this](EditorMenuCommand command) {
        return commands_->EditorMenuEnabled(command);
    };
    REdit->menuChosen = [this](EditorMenuCommand command) {
        commands_->run([this, command] { commands_->EditorMenuChosen(command); });
    };
    REdit->textDropped = [this](const QString& text) {
        commands_->run([this, &text] { commands_->DropText(ToUtf8(text)); });
    };

    GBox_Simv = new QGroupBox(ToQString(kCharactersCaption), this);
    GBox_Simv->setGeometry(Place(kCharactersPlace));
    Lab_Befor = new QLabel(ToQString(kPrefixLabel), GBox_Simv);
    Lab_Befor->setGeometry(Place(kPrefixLabelPlace));
    Lab_After = new QLabel(ToQString(kSuffixLabel), GBox_Simv);
    Lab_After->setGeometry(Place(kSuffixLabelPlace));
    for (QLineEdit** edit : {&Edit_After, &Edit_Befor}) {
        *edit = new OptionField(GBox_Simv);
        (*edit)->setFont(DesignFont(kEditorFont));
        (*edit)->setMaxLength(std::numeric_limits<int>::max());
        SetBackground(*edit, kLightGrey);
        SetFieldTextColours(*edit);
    }
    Edit_After->setGeometry(Place(kSuffixFieldPlace));
    Edit_After->setText(ToQString(kDesignSuffix));
    Edit_Befor->setText(ToQString(kDesignPrefix));
    Edit_Befor->setGeometry(Place(kPrefixFieldPlace));

    RGr_Align = new QtRadioGroup(ToQString(kAlignmentCaption), ItemCaptions(kAlignmentItems), this);
    RGr_Align->setGeometry(Place(kAlignmentPlace));
    RGr_Align->setItemIndex(kDesignAlignmentItem);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setGeometry(Place(kToolBarPlace));
    ToolBar1->setIconSize(QSize(kToolImageEdge, kToolImageEdge));
    ToolBar1->setCursor(Qt::PointingHandCursor);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setStyleSheet(
        QStringLiteral(
            "QToolBar { border: 1px solid palette(mid); padding: 1px; spacing: 0px; }"
            "QToolBar::separator { width: %1px; margin: 2px 0px; background: palette(mid); }")
            .arg(kToolDividerWidth));

    OD = new QFileDialog(this, QString(), QString(), DialogFilters());
    OD->setAcceptMode(QFileDialog::AcceptOpen);
    OD->setFileMode(QFileDialog::AnyFile);
    OD->setOption(QFileDialog::DontConfirmOverwrite);
    SD = new QFileDialog(this, QString(), QString(), DialogFilters());
    SD->setAcceptMode(QFileDialog::AcceptSave);
    SD->setFileMode(QFileDialog::AnyFile);
    SD->setOption(QFileDialog::DontConfirmOverwrite);
    SD->setDefaultSuffix(ToQString(kDefaultExtension));

    // Tab order: the editor, the prefix and suffix fields, then the two option groups.
    setTabOrder(REdit, Edit_Befor);
    setTabOrder(Edit_Befor, Edit_After);
    setTabOrder(Edit_After, RGr_Align->item(1));
    setTabOrder(RGr_Align->item(1), RGr_Empty->item(0));
}

void TForm1::createCommands()
{
    // A screen reader presses the toolbar's buttons through the window's gate.
    static const bool accessibleInstalled =
        (CommandButtonAccessible::install(),
         QAccessible::installFactory(CreateMainWindowAccessible), true);
    (void)accessibleInstalled;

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

    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        const CommandEntry& command = kCommands[i];
        const CommandWidgets& widgets = kCommandWidgets[i];
        const auto handler = command.handler;
        const auto run = [this, handler] {
            commands_->run([this, handler] { ((*commands_).*handler)(); });
        };

        QAction* button = new QAction(CommandIcon(command.image), QString(), this);
        button->setToolTip(ToQString(command.hint));
        connect(button, &QAction::triggered, this, run);
        if (i > 0)
            this->*kSeparators[i - 1] = ToolBar1->addSeparator();
        ToolBar1->addAction(button);
        this->*widgets.button = button;

        QAction* item = N_Menu->addAction(ToQString(command.caption));
        if (command.functionKey != 0)
            item->setShortcut(QKeySequence(Qt::Key_F1 + command.functionKey - 1));
        item->setShortcutContext(Qt::ApplicationShortcut);
        connect(item, &QAction::triggered, this, run);
        addAction(item);
        this->*widgets.menuItem = item;
    }
    for (QAction* action : ToolBar1->actions()) {
        if (QWidget* widget = ToolBar1->widgetForAction(action); widget && !action->isSeparator()) {
            widget->setFocusPolicy(Qt::NoFocus);
            widget->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        }
    }
}

void TForm1::nameControlsForScreenReaders()
{
    // The buttons show pictures only: a screen reader says their hint's words, and the key the
    // hint gives in parentheses becomes the description.
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        QWidget* button = ToolBar1->widgetForAction(this->*kCommandWidgets[i].button);
        button->setAccessibleName(ToQString(AccessibleName(kCommands[i])));
        button->setAccessibleDescription(ToQString(AccessibleDescription(kCommands[i])));
    }
    Lab_Befor->setBuddy(Edit_Befor);
    Lab_After->setBuddy(Edit_After);
    REdit->setAccessibleName(ToQString(kEditorAccessibleName));
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (firstShowDone_ || event->spontaneous())
        return;
    firstShowDone_ = true;
    REdit->setFocus();
    commands_->FormFirstShow();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (commands_->CloseRequested())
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
    const AnchoredPlaces places = PlaceAnchoredControls(width(), height());
    REdit->setGeometry(Place(places.editor));
    RGr_Empty->setGeometry(Place(places.emptyLines));
    GBox_Simv->setGeometry(Place(places.characters));
    RGr_Align->setGeometry(Place(places.alignment));
    GroupBox1->setGeometry(Place(places.status));
}

void TForm1::REditChange()
{
    commands_->REditChange();
}

bool TForm1::REditKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    EditorKey editorKey = EditorKey::Other;
    if (key == Qt::Key_C)
        editorKey = EditorKey::C;
    else if (key == Qt::Key_V)
        editorKey = EditorKey::V;
    else if (key == Qt::Key_Insert)
        editorKey = EditorKey::Insert;
    return commands_->REditKeyDown(editorKey, {modifiers.testFlag(Qt::ShiftModifier),
                                               modifiers.testFlag(Qt::ControlModifier),
                                               modifiers.testFlag(Qt::AltModifier)});
}

int TForm1::emptyLineItem() const
{
    return RGr_Empty->itemIndex();
}

void TForm1::setEmptyLineItem(int index)
{
    RGr_Empty->setItemIndex(index);
}

int TForm1::alignmentItem() const
{
    return RGr_Align->itemIndex();
}

void TForm1::setAlignmentItem(int index)
{
    RGr_Align->setItemIndex(index);
}

std::string TForm1::prefix() const
{
    return ToUtf8(Edit_Befor->text());
}

void TForm1::setPrefix(std::string_view text)
{
    Edit_Befor->setText(ToQString(text));
}

std::string TForm1::suffix() const
{
    return ToUtf8(Edit_After->text());
}

void TForm1::setSuffix(std::string_view text)
{
    Edit_After->setText(ToQString(text));
}

void TForm1::setText(std::string_view text)
{
    Lab_Count->setText(ToQString(text));
}

std::optional<ChosenFile> TForm1::runDialog(QFileDialog& dialog, DialogMemory& memory)
{
    // The dialog object outlives each use: what a cancelled use left in it is put back.
    const QStringList filters = dialog.nameFilters();
    dialog.selectNameFilter(filters.value(memory.filterIndex, filters.constFirst()));
    const QString lastName = ToQString(memory.shownName);
    if (!lastName.isEmpty())
        dialog.setDirectory(QFileInfo(lastName).absolutePath());
    dialog.selectFile(lastName);
    if (!RunFileDialog(dialog))
        return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    memory.filterIndex =
        std::max<int>(static_cast<int>(filters.indexOf(dialog.selectedNameFilter())), 0);
    return ChosenFile{FileSystemName(name), ShownFileName(name)};
}

std::optional<ChosenFile> TForm1::runOpenDialog(DialogMemory& memory)
{
    return runDialog(*OD, memory);
}

std::optional<ChosenFile> TForm1::runSaveDialog(DialogMemory& memory)
{
    return runDialog(*SD, memory);
}

void TForm1::showHelp()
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

bool TForm1::handleFileDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        // A copy is all the window takes: a move would have the source delete the file.
        if (MainCommands::AcceptsDrop(DroppedItems(drag->mimeData())) &&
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
        std::vector<DroppedItem> items = DroppedItems(drop->mimeData());
        if (!MainCommands::AcceptsDrop(items) || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened once the drop has been answered: the program the file came from waits for
        // that answer, and an error box must not keep it waiting.
        QMetaObject::invokeMethod(
            this, [this, items = std::move(items)] { commands_->DropFiles(items); },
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
    if (!commands_->run([&] { handled = REditKeyDown(key->key(), key->modifiers()); }))
        return true;
    return handled;
}

} // namespace torvane
