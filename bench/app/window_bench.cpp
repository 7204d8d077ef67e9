// Times the main window's commands on large texts against torvane-number numbering the same file
// in the same run, and measures the keys typed at the end of the text and the memory the commands
// hold above the idle window.
//
//   build/bin/window_bench [--length BYTES]... [lines...]
//       (default: 1000000 lines, each of 10 and of 50 bytes, line break included; the progress
//       window of F9 and F6 shows only where they take long, from about 6000000 lines of 10)
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when unset); under Xvfb with
// QT_QPA_PLATFORM=xcb it measures the real window, painting included. Each case runs in a child
// process of its own, so that a peak is that run's alone. The targets each figure is read against
// are printed beside it.

#include "app/EditorView.h"
#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/Unit1.h"
#include "bench/support/WindowBench.h"
#include "core/os/Memory.h"
#include "tests/support/ProcessMemory.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <Scintilla.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace torvane;
using torvane::testing::ProcessStatusMiB;

namespace {

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

double Seconds(QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Lets the window paint what a command left, as it would before the user sees the result.
void Settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// Starts the peak resident size afresh, so that the next peak is the next command's.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// torvane-number numbering input into output with the window's defaults, in seconds.
double CommandLineSeconds(const QString& input, const QString& output)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QStringLiteral(TORVANE_NUMBER), {input, QStringLiteral("--output"), output});
    child.waitForFinished(-1);
    return Seconds(timer);
}

// Types one character with the caret at the end of the text and lets the window paint what the
// key changed; the time from the key's press to the painted window.
// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double KeyAtTheEnd(TForm1& form)
{
    PaintCounter counter(form.REdit->viewport());
    form.REdit->send(SCI_DOCUMENTEND);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(form.REdit, &press);
    QApplication::sendEvent(form.REdit, &release);
    // The paint the key asked for (what the control marked as changed), as the event loop would
    // make it next.
    Settle();
    const double seconds = Seconds(timer);
    if (counter.paints == 0) {
        std::fprintf(stderr, "error: a key at the end was not painted\n");
        std::exit(1);
    }
    return seconds;
}

// The time from a command's key to its progress window: the first showing of a progress dialog
// after restart(), in seconds; negative while none has shown.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    void restart()
    {
        shownAt = -1;
        timer_.start();
    }
    double shownAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (shownAt < 0 && event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched))
            shownAt = Seconds(timer_);
        return false;
    }

private:
    QElapsedTimer timer_;
};

// The key-to-progress-window figure of a command that took seconds, beside its target.
std::string ProgressFigure(const ProgressWatch& watch, double seconds)
{
    char line[160];
    if (watch.shownAt < 0)
        std::snprintf(line, sizeof line, "no progress window (the command took %.3f s)", seconds);
    else
        std::snprintf(line, sizeof line, "progress window %.3f s after the key (target <= 0.5 s)",
                      watch.shownAt);
    return line;
}

// 100 keys at the end right after a load: their median, and the worst of the first 20.
bench::KeyFigures KeysAfterLoad(TForm1& form)
{
    return bench::KeysAfterLoad([&form] { return KeyAtTheEnd(form); },
                                [&form] { form.REdit->editor().undo(); });
}

int RunCommands(long lines, int length)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.txt"));
    const QString output = dir.filePath(QStringLiteral("output.txt"));
    const QString numberedByCli = dir.filePath(QStringLiteral("numbered.txt"));
    qint64 textBytes = 0;
    {
        const std::string text = bench::MakeText(lines, length);
        textBytes = static_cast<qint64>(text.size());
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), textBytes) != textBytes)
            return 1;
    }
    // The generated text is let go before anything is measured.
    ReturnFreeMemory();
    const double textMiB = static_cast<double>(textBytes) / 1048576.0;
    // The same run's yardstick, warmed once so that both read the file from the page cache.
    CommandLineSeconds(input, numberedByCli);
    const double cli = CommandLineSeconds(input, numberedByCli);
    const double numberedMiB = static_cast<double>(QFileInfo(numberedByCli).size()) / 1048576.0;

    TForm1 form(dir.filePath(QStringLiteral("Torvane.ini")));
    form.show();
    QString answer;
    SetFileDialogRunner([&answer](QFileDialog& dialog) {
        dialog.selectFile(answer);
        return true;
    });
    SetErrorReporter([](const QString&, const QString& message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    });

    // What the process holds before any text: the libraries, fonts and the idle window.
    Settle();
    ReturnFreeMemory();
    const double idleMiB = ProcessStatusMiB("VmRSS:");

    ProgressWatch watch;
    QElapsedTimer timer;
    answer = input;
    ResetPeak();
    timer.start();
    watch.restart();
    form.Commands().TBut_OpenClick();
    Settle();
    const double open = Seconds(timer);
    const std::string openProgress = ProgressFigure(watch, open);
    const double openPeakMiB = ProcessStatusMiB("VmHWM:") - idleMiB;
    const bench::KeyFigures openKeys = KeysAfterLoad(form);
    const QString status = form.Lab_Count->text();

    ReturnFreeMemory();
    ResetPeak();
    timer.start();
    watch.restart();
    form.Commands().TBut_NumClick();
    Settle();
    const double number = Seconds(timer);
    const std::string numberProgress = ProgressFigure(watch, number);
    const double numberPeakMiB = ProcessStatusMiB("VmHWM:") - idleMiB;
    const bench::KeyFigures numberKeys = KeysAfterLoad(form);

    answer = output;
    timer.start();
    form.Commands().TBut_SaveClick();
    Settle();
    const double save = Seconds(timer);
    const bool same = [&] {
        QFile a(output);
        QFile b(numberedByCli);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
               a.readAll() == b.readAll();
    }();

    // F6 with the numbered text on the clipboard, held by this process (the offscreen platform's
    // clipboard, or the X selection this program owns).
    {
        QFile numbered(numberedByCli);
        if (!numbered.open(QIODevice::ReadOnly))
            return 1;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(numbered.readAll()));
    }
    ReturnFreeMemory();
    timer.start();
    watch.restart();
    form.Commands().TBut_PasteClick();
    Settle();
    const double paste = Seconds(timer);
    const std::string pasteProgress = ProgressFigure(watch, paste);
    QGuiApplication::clipboard()->clear();

    std::printf(
        "%8ld lines of %2d bytes, %5.1f MiB (%s); torvane-number %.3f s\n"
        "    open  %6.3f s = %5.1fx torvane-number (target <= 2x); %s\n"
        "    F9    %6.3f s = %5.1fx torvane-number (target <= 5x); %s\n"
        "    save  %6.3f s; saved file %s torvane-number's\n"
        "    F6 of the numbered text %.3f s; %s\n"
        "    key at the end after open: median %.3f ms (target < 1), worst of first 20 %.3f ms "
        "(target < 10)\n"
        "    key at the end after F9:   median %.3f ms (target < 1), worst of first 20 %.3f ms "
        "(target < 10)\n"
        "    memory above the idle window (%.1f MiB): open %.1f MiB = %.2fx the text "
        "(target <= 1.5x); F9 %.1f MiB = %.2fx the numbered text (target <= 3x)\n"
        "    status after open: %s\n",
        lines, length, textMiB, qPrintable(QGuiApplication::platformName()), cli, open, open / cli,
        openProgress.c_str(), number, number / cli, numberProgress.c_str(), save,
        same ? "equals" : "DIFFERS FROM", paste, pasteProgress.c_str(), openKeys.median * 1e3,
        openKeys.worstOfFirst * 1e3, numberKeys.median * 1e3, numberKeys.worstOfFirst * 1e3,
        idleMiB, openPeakMiB, openPeakMiB / textMiB, numberPeakMiB, numberPeakMiB / numberedMiB,
        qPrintable(status));
    return same ? 0 : 1;
}

// Runs this program again with args and gives back what it printed; the child's own lines
// pass through when forward is set.
QByteArray RunChild(const char* self, const QStringList& args, bool forward, int& result)
{
    QProcess child;
    child.setProcessChannelMode(forward ? QProcess::ForwardedChannels
                                        : QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), args);
    child.waitForFinished(-1);
    result |= child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    return child.readAllStandardOutput();
}

} // namespace

int main(int argc, char* argv[])
{
    // Memory as the program has it.
    os::UseLargePagesForBigBlocks(argv);
    os::MapBigBlocksApart();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        QApplication application(argc, argv);
        return RunCommands(std::stol(argv[2]), std::stoi(argv[3]));
    }
    QStringList sizes;
    QStringList lengths;
    for (int i = 1; i < argc; ++i) {
        const bool length = std::strcmp(argv[i], "--length") == 0 && i + 1 < argc;
        const char* figure = length ? argv[++i] : argv[i];
        if (QByteArray(figure).toLong() <= 0) {
            std::fprintf(stderr, "usage: window_bench [--length BYTES]... [lines...]\n");
            return 2;
        }
        (length ? lengths : sizes) << QString::fromLocal8Bit(figure);
    }
    if (sizes.isEmpty())
        sizes << QStringLiteral("1000000");
    if (lengths.isEmpty())
        lengths << QStringLiteral("10") << QStringLiteral("50");
    std::printf("Window commands on %s: open, keys at the end, F9, save\n",
                qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    int result = 0;
    for (const QString& size : sizes) {
        for (const QString& length : lengths)
            RunChild(argv[0], {QStringLiteral("--one"), size, length}, true, result);
    }
    return result;
}
