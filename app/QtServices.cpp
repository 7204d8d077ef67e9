#include "app/QtServices.h"

#include "app/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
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

class QtErrorBox final : public ErrorBox
{
public:
    void show(std::string_view caption, std::string_view text) override
    {
        Reporter()(ToQString(caption), ToQString(text));
    }
};

class QtClipboard final : public Clipboard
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
        static QtClipboard system;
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

class QtOpener final : public TargetOpener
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

// Shows nothing until the command has run for the delay; then a modal progress dialog, kept
// painted, whose Cancel button (or Esc) stops the command at its next step.
class QtProgress final : public Progress
{
public:
    explicit QtProgress(QString caption) : caption_(std::move(caption)) { clock_.start(); }

    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        if (!dialog_) {
            if (clock_.elapsed() < g_progressDelay)
                return true;
            dialog_ = std::make_unique<QProgressDialog>(caption_, QString(), 0, kSteps,
                                                        QApplication::activeWindow());
            dialog_->setWindowTitle(caption_);
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            // The busy cursor is for the windows that wait; the dialog's button takes clicks.
            dialog_->setCursor(Qt::ArrowCursor);
            dialog_->show();
        }
        dialog_->setValue(static_cast<int>(total == 0 ? 0 : done * kSteps / total));
        // Paints the windows and lets a click on Cancel or the Esc key through; the dialog is
        // modal, so no other command can start meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !dialog_->wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QString caption_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};

class QtBusyIndicator final : public BusyIndicator
{
public:
    void beginBusy() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void endBusy() override { QGuiApplication::restoreOverrideCursor(); }
    std::unique_ptr<Progress> beginProgress(std::string_view caption) override
    {
        return std::make_unique<QtProgress>(ToQString(caption));
    }
};

ScreenRect RectOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class QtScreens final : public Screens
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

ErrorBox& SystemErrorBox()
{
    static QtErrorBox box;
    return box;
}

ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    return Replace(Reporter(), std::move(reporter), ShowErrorBox);
}

Clipboard& SystemClipboard()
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

TargetOpener& SystemOpener()
{
    static QtOpener opener;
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

BusyIndicator& SystemBusyIndicator()
{
    static QtBusyIndicator indicator;
    return indicator;
}

int SetProgressDelay(int milliseconds)
{
    return std::exchange(g_progressDelay, milliseconds);
}

Screens& SystemScreens()
{
    static QtScreens screens;
    return screens;
}

} // namespace torvane
