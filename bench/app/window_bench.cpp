// Times the main window's commands on large texts and measures their memory against two floors:
// the time the editor takes to be given the numbered text alone (setPlainText), and the memory
// the editor's document of the numbered text holds on its own. No command on this editor can go
// below either; what a command holds above them is its own share.
//
//   build/bin/window_bench [--length BYTES]... [lines...]
//       (default: 1000000 lines, each of 10 and of 50 bytes, line break included)
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when unset); under xvfb-run with
// QT_QPA_PLATFORM=xcb it measures the real window, painting included. Each figure comes from a
// child process of its own, so that a peak is that run's alone.

#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/RadioGroup.h"
#include "app/TextEditor.h"
#include "app/Unit1.h"
#include "core/Numbering.h"
#include "tests/support/NumberingModel.h"
#include "tests/support/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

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

// A seeded text of lines of exactly length bytes each, CR LF included: Latin and Cyrillic words,
// filled up with 'x' where the next word does not fit.
std::string MakeText(long lines, int length)
{
    std::mt19937 random(20261212);
    static const char* const kWords[] = {"alpha", "строка", "number", "текст",
                                         "line",  "of",     "the",    "Torvane",
                                         "data",  "пример", "x",      "0123456789"};
    const std::size_t content = static_cast<std::size_t>(std::max(length - 2, 0));
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * static_cast<std::size_t>(length));
    for (long i = 0; i < lines; ++i) {
        std::size_t written = 0;
        for (;;) {
            const char* word = kWords[random() % std::size(kWords)];
            const std::size_t size = std::strlen(word) + 1;
            if (written + size > content)
                break;
            text.append(word).append(" ");
            written += size;
        }
        text.append(content - written, 'x').append("\r\n");
    }
    return text;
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

// The memory the editor's document of the numbered text holds by itself, above the empty window:
// the least of two ways of filling it, setPlainText with the whole text (mode "whole") and
// insertion at the end a megabyte at a time (mode "pieces"), which leaves a smaller document.
int RunFloor(long lines, int length, bool whole)
{
    TForm1 form(QTemporaryDir().filePath(QStringLiteral("Torvane.ini")));
    form.show();
    Settle();
    const double baseMiB = ProcessStatusMiB("VmRSS:");
    {
        TextLines numbered = SplitLines(MakeText(lines, length));
        model::NumberLines(numbered, NumberingOptions{});
        const std::string text = JoinLines(numbered, "\n");
        numbered = TextLines();
        if (whole) {
            form.REdit->setPlainText(ToQString(text));
        } else {
            QTextDocument* document = form.REdit->document();
            document->setUndoRedoEnabled(false);
            QTextCursor end(document);
            end.beginEditBlock();
            for (std::size_t at = 0; at < text.size();) {
                std::size_t next = text.find('\n', std::min(at + (1 << 20), text.size()));
                next = next == std::string::npos ? text.size() : next + 1;
                end.insertText(ToQString(std::string_view(text).substr(at, next - at)));
                at = next;
            }
            end.endEditBlock();
        }
    }
    Settle();
    ReturnFreeMemory();
    std::printf("%.1f\n", ProcessStatusMiB("VmRSS:") - baseMiB);
    return 0;
}

int RunCommands(long lines, int length, double floorMiB)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.txt"));
    const QString output = dir.filePath(QStringLiteral("output.txt"));
    qint64 textBytes = 0;
    {
        const std::string text = MakeText(lines, length);
        textBytes = static_cast<qint64>(text.size());
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), textBytes) != textBytes)
            return 1;
    }
    // The generated text is let go before anything is measured.
    ReturnFreeMemory();
    const double textMiB = static_cast<double>(textBytes) / 1048576.0;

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

    // What the process holds before any text: the libraries, fonts and the empty window.
    Settle();
    const double baseMiB = ProcessStatusMiB("VmRSS:");

    QElapsedTimer timer;
    answer = input;
    timer.start();
    form.TBut_OpenClick();
    Settle();
    const double open = Seconds(timer);

    ReturnFreeMemory();
    const double afterOpenHeldMiB = ProcessStatusMiB("VmRSS:");

    // One keystroke at the start of the first line: the editor's change and the status line.
    QTextCursor cursor = form.REdit->textCursor();
    cursor.setPosition(0);
    form.REdit->setTextCursor(cursor);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    timer.start();
    QApplication::sendEvent(form.REdit, &press);
    QApplication::sendEvent(form.REdit, &release);
    const double keystroke = Seconds(timer);
    const QString status = form.Lab_Count->text();
    const double afterOpenMiB = ProcessStatusMiB("VmHWM:");

    timer.start();
    form.TBut_NumClick();
    Settle();
    const double number = Seconds(timer);
    const double afterNumberMiB = ProcessStatusMiB("VmRSS:");
    const double peakNumberMiB = ProcessStatusMiB("VmHWM:");

    answer = output;
    timer.start();
    form.TBut_SaveClick();
    Settle();
    const double save = Seconds(timer);
    const double peakMiB = ProcessStatusMiB("VmHWM:");

    // The time floor: the editor alone taking the numbered text.
    const QString numbered = form.REdit->toPlainText();
    timer.start();
    form.REdit->setPlainText(numbered);
    const double floor = Seconds(timer);

    // The commands' own share: what the process held at its peak above the empty window and the
    // document alone.
    const auto share = [&](double peak) { return peak - baseMiB - floorMiB; };
    std::printf("%8ld lines of %2d bytes, %5.1f MiB (%s): open %6.3f s  number %6.3f s  "
                "save %6.3f s  (setPlainText %6.3f s)  keystroke %6.2f ms\n"
                "    empty window %5.1f MiB; floor (the document alone) %6.1f MiB\n"
                "    peak after open %6.1f MiB: share %6.1f MiB = %4.2fx the text\n"
                "    peak after open + F9 %6.1f MiB = %4.1fx the text: share %6.1f MiB = %4.2fx "
                "the text\n"
                "    peak after open + F9 + save %6.1f MiB: share %6.1f MiB = %4.2fx the text\n"
                "    held above the empty window after open %6.1f MiB, after F9 %6.1f MiB\n"
                "    status after the keystroke: %s\n",
                lines, length, textMiB, qPrintable(QGuiApplication::platformName()), open, number,
                save, floor, keystroke * 1e3, baseMiB, floorMiB, afterOpenMiB, share(afterOpenMiB),
                share(afterOpenMiB) / textMiB, peakNumberMiB, peakNumberMiB / textMiB,
                share(peakNumberMiB), share(peakNumberMiB) / textMiB, peakMiB, share(peakMiB),
                share(peakMiB) / textMiB, afterOpenHeldMiB - baseMiB, afterNumberMiB - baseMiB,
                qPrintable(status));
    return 0;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--floor") == 0) {
        QApplication application(argc, argv);
        return RunFloor(std::stol(argv[2]), std::stoi(argv[3]), std::strcmp(argv[4], "whole") == 0);
    }
    if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
        QApplication application(argc, argv);
        return RunCommands(std::stol(argv[2]), std::stoi(argv[3]), std::stod(argv[4]));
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
    std::printf("Window commands on %s: open, one keystroke, F9, save\n",
                qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    int result = 0;
    for (const QString& size : sizes) {
        for (const QString& length : lengths) {
            double floor = std::numeric_limits<double>::max();
            for (const char* mode : {"whole", "pieces"}) {
                const QByteArray figure =
                    RunChild(argv[0],
                             {QStringLiteral("--floor"), size, length, QLatin1String(mode)}, false,
                             result)
                        .trimmed();
                std::printf("    document alone, filled %-6s: %6.1f MiB\n", mode,
                            figure.toDouble());
                floor = std::min(floor, figure.toDouble());
            }
            std::fflush(stdout);
            RunChild(argv[0], {QStringLiteral("--one"), size, length, QString::number(floor)}, true,
                     result);
        }
    }
    return result;
}
