#include "app/QtServices.h"

#include "app/QtText.h"
#include "window/Worker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <limits>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace torvane {
namespace {

// Puts replacement in the place of a replaceable service (the system's own when it is empty) and
// returns what was there.
template <typename Function, typename System>
Function Replace(Function& current, Function replacement, System system)
{
    Function previous = std::move(current);
    current = replacement ? std::move(replacement) : Function(system);
    return previous;
}

void ShowErrorBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorReporter& Reporter()
{
    static ErrorReporter reporter = ShowErrorBox;
    return reporter;
}

class ReportingErrorBox final : public ErrorBox
{
public:
    void show(std::string_view caption, std::string_view text) override
    {
        Reporter()(ToQString(caption), ToQString(text));
    }
};

class GuiClipboard final : public Clipboard
{
public:
    std::optional<std::string> text() override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasText())
            return std::nullopt;
        return ToUtf8(data->text());
    }
    void setText(std::string_view text) override
    {
        // setText replaces every format the clipboard held with this one text.
        QGuiApplication::clipboard()->setText(ToQString(text));
    }
};

Clipboard* g_clipboard = nullptr;

// The clipboard the windows hold: the system's, or the one a test put in its place at the time
// of each call.
class CurrentClipboard final : public Clipboard
{
public:
    std::optional<std::string> text() override { return current().text(); }
    void setText(std::string_view text) override { current().setText(text); }

private:
    Clipboard& current()
    {
        static GuiClipboard system;
        return g_clipboard ? *g_clipboard : system;
    }
};

void OpenWithDesktop(const QString& target)
{
#ifdef Q_OS_WIN
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(target.utf16()), nullptr,
                  nullptr, SW_SHOWNORMAL);
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {target});
#endif
}

TargetOpenerFunction& Opener()
{
    static TargetOpenerFunction opener = OpenWithDesktop;
    return opener;
}

class ReplaceableOpener final : public TargetOpener
{
public:
    void open(std::string_view target) override { Opener()(ToQString(target)); }
};

// Hides every pop-up a dialog opened. The name field's completer list is a window of its own
// that outlives the dialog's hiding; left open it would take the next key and click meant for
// the main window.
void CloseDialogPopups(QFileDialog& dialog)
{
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
    }
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!dialog.isAncestorOf(popup))
            break;
        popup->close();
    }
}

bool ExecDialog(QFileDialog& dialog)
{
    // Selecting the offered name once the dialog's own loop has shown it: focus given by the
    // dialog itself would leave the old name unselected, and a typed path would be appended.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QMetaObject::invokeMethod(
            name,
            [name] {
                name->setFocus(Qt::OtherFocusReason);
                name->selectAll();
            },
            Qt::QueuedConnection);
    }
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    CloseDialogPopups(dialog);
    // The keys go back to the window the dialog was opened from, with its caret and focus.
    if (QWidget* owner = dialog.parentWidget())
        owner->window()->activateWindow();
    return confirmed && !dialog.selectedFiles().isEmpty();
}

FileDialogRunner& DialogRunner()
{
    static FileDialogRunner runner = ExecDialog;
    return runner;
}

int g_progressDelay = kProgressDelayMs;

// The progress of one long command. The worker reports through advance(); the window's thread
// shows the reports and takes the user's cancel, and nothing else is shared between the two.
class QtProgress final : public Progress
{
public:
    explicit QtProgress(QString caption) : caption_(std::move(caption)) { clock_.start(); }
    ~QtProgress() override
    {
        // The keys go back to the window the command came from, as after a file dialog: at once
        // for the program's shortcuts, whatever the window system answers later.
        if (dialog_) {
            dialog_.reset();
            if (owner_) {
                owner_->activateWindow();
                QApplication::setActiveWindow(owner_);
            }
        }
    }
    QtProgress(const QtProgress&) = delete;
    QtProgress& operator=(const QtProgress&) = delete;

    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        step_.store(ProgressStep(done, total), std::memory_order_relaxed);
        return !cancelled_.load(std::memory_order_relaxed);
    }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    // Milliseconds until the progress window is due: 0 once it is.
    int untilDue() const
    {
        return static_cast<int>(std::max<qint64>(0, g_progressDelay - clock_.elapsed()));
    }
    void repaint()
    {
        if (dialog_)
            dialog_->repaint();
    }
    bool ownsWidget(const QObject* object) const
    {
        for (; object; object = object->parent()) {
            if (object == dialog_.get())
                return true;
        }
        return false;
    }

    // On the window's thread: shows the progress window once the command has run for the delay,
    // or at once, and moves its bar to the last report.
    void show(bool atOnce = false)
    {
        if (!dialog_) {
            if (!atOnce && clock_.elapsed() < g_progressDelay)
                return;
            owner_ = QApplication::activeWindow();
            dialog_ = std::make_unique<QProgressDialog>(caption_, ToQString(kCancelCaption), 0,
                                                        kProgressSteps, owner_);
            dialog_->setWindowTitle(caption_);
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            // The busy cursor is for the windows that wait; the dialog's button takes clicks.
            dialog_->setCursor(Qt::ArrowCursor);
            QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(),
                             [this] { cancel(); });
            dialog_->show();
            // Sized for its contents once its button exists, so that the button shows whole.
            dialog_->resize(dialog_->sizeHint().expandedTo(dialog_->size()));
        }
        dialog_->setValue(step_.load(std::memory_order_relaxed));
    }

private:
    QString caption_;
    QElapsedTimer clock_;
    std::atomic<int> step_{0};
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<QProgressDialog> dialog_;
    QPointer<QWidget> owner_;
};

// While a long command runs, no input reaches the program but the progress window's: keys,
// clicks, the wheel, drops, shortcuts and closes are dropped, and Esc cancels the command.
class InputBlocker final : public QObject
{
public:
    explicit InputBlocker(QtProgress& progress) : progress_(progress)
    {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                progress_.cancel();
                return true;
            }
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return !progress_.ownsWidget(watched);
        case QEvent::Close:
            if (progress_.ownsWidget(watched))
                return false;
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    QtProgress& progress_;
};

class CursorAndProgressDialog final : public BusyIndicator
{
public:
    void beginBusy() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void endBusy() override { QGuiApplication::restoreOverrideCursor(); }
    std::unique_ptr<Progress> beginProgress(std::string_view caption) override
    {
        return std::make_unique<QtProgress>(ToQString(caption));
    }
    void runAside(Progress& progress, const std::function<void()>& work) override
    {
        auto& shown = static_cast<QtProgress&>(progress);
        const InputBlocker blocker(shown);
        QEventLoop loop;
        QTimer ticks;
        ticks.setInterval(kProgressTickMs);
        QObject::connect(&ticks, &QTimer::timeout, &loop, [&shown] { shown.show(); });
        Worker worker(work, [&loop] {
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        ticks.start();
        // The progress window shows when the delay ends, not at the first tick after it; with no
        // delay left, a command shorter than a tick still shows none.
        if (const int due = shown.untilDue(); due > 0)
            QTimer::singleShot(due, &loop, [&shown] { shown.show(); });
        // Paints the windows and takes Esc and the progress window's clicks until the work ends.
        if (!worker.ended())
            loop.exec(QEventLoop::AllEvents);
        worker.finish();
    }

    void runOnWindowThread(Progress& progress, const std::function<void()>& step) override
    {
        auto& shown = static_cast<QtProgress&>(progress);
        const InputBlocker blocker(shown);
        shown.show(true);
        // Mapped and painted before the step holds the thread; the toolkit may read the
        // clipboard without running its loop, and the dialog then stays as it was painted.
        QCoreApplication::processEvents();
        shown.repaint();
        struct TakeWaitingEvents
        {
            // An Esc pressed while the step held the thread reaches the blocker now.
            ~TakeWaitingEvents() { QCoreApplication::processEvents(); }
        } const takeWaiting;
        step();
    }
};

ScreenRect RectOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class GuiScreens final : public Screens
{
public:
    std::optional<ScreenRect> availableAreaAt(std::int64_t x, std::int64_t y) const override
    {
        constexpr std::int64_t lowest = std::numeric_limits<int>::min();
        constexpr std::int64_t highest = std::numeric_limits<int>::max();
        if (x < lowest || x > highest || y < lowest || y > highest)
            return std::nullopt;
        const QScreen* screen =
            QGuiApplication::screenAt(QPoint(static_cast<int>(x), static_cast<int>(y)));
        if (!screen)
            return std::nullopt;
        return RectOf(screen->availableGeometry());
    }
    ScreenRect primaryAvailableArea() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? RectOf(screen->availableGeometry()) : ScreenRect{};
    }
    ScreenRect desktop() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        const QSize size = screen->virtualSize();
        return {0, 0, size.width(), size.height()};
    }
};

} // namespace

QString ApplicationTitle()
{
    return ToQString(kApplicationTitle);
}

ErrorBox& QtErrorBox()
{
    static ReportingErrorBox box;
    return box;
}

ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    return Replace(Reporter(), std::move(reporter), ShowErrorBox);
}

Clipboard& QtClipboard()
{
    static CurrentClipboard clipboard;
    return clipboard;
}

Clipboard* SetClipboard(Clipboard* clipboard)
{
    Clipboard* previous = g_clipboard;
    g_clipboard = clipboard;
    return previous;
}

TargetOpener& QtOpener()
{
    static ReplaceableOpener opener;
    return opener;
}

TargetOpenerFunction SetTargetOpener(TargetOpenerFunction opener)
{
    return Replace(Opener(), std::move(opener), OpenWithDesktop);
}

bool RunFileDialog(QFileDialog& dialog)
{
    return DialogRunner()(dialog);
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    return Replace(DialogRunner(), std::move(runner), ExecDialog);
}

BusyIndicator& QtBusyIndicator()
{
    static CursorAndProgressDialog indicator;
    return indicator;
}

int SetProgressDelay(int milliseconds)
{
    return std::exchange(g_progressDelay, milliseconds);
}

Screens& QtScreens()
{
    static GuiScreens screens;
    return screens;
}

} // namespace torvane
