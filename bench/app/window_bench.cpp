// Times the main window's commands on large texts and sets each against the floor: the editor
// taking the numbered text alone (setPlainText), below which no command on this editor can go.
//
//   build/bin/window_bench [lines...]      (default: 100000 1000000)
//
// Each size runs in a child process of its own, so that peak memory is that size's alone.

#include "app/Platform.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace torvane;

namespace {

// A figure of /proc/self/status in KiB: "VmHWM:" the peak resident size, "VmRSS:" the current.
long StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A seeded text of about 60 bytes a line, a fifth of the lines empty, CR LF breaks.
QByteArray MakeText(long lines)
{
    std::mt19937 random(20261212);
    static const char* const words[] = {"alpha", "строка", "number", "текст", "line", "of",
                                        "the", "Torvane", "data", "пример", "x", "0123456789"};
    QByteArray text;
    text.reserve(lines * 64);
    for (long i = 0; i < lines; ++i) {
        if (random() % 5 != 0) {
            const int length = 30 + static_cast<int>(random() % 60);
            int written = 0;
            while (written < length) {
                const char* word = words[random() % std::size(words)];
                text.append(word).append(' ');
                written += static_cast<int>(std::strlen(word)) + 1;
            }
        }
        text.append("\r\n");
    }
    return text;
}

double Seconds(QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

int RunOne(long lines)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.txt"));
    const QString output = dir.filePath(QStringLiteral("output.txt"));
    qint64 textBytes = 0;
    {
        // The generated text is let go before anything is measured.
        const QByteArray text = MakeText(lines);
        textBytes = text.size();
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    const double megabytes = static_cast<double>(textBytes) / 1e6;

    SetApplicationTitle(QStringLiteral("Torvane  ver 1.0"));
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
    QApplication::processEvents();
    const double baseMiB = static_cast<double>(StatusKiB("VmRSS:")) / 1024.0;

    QElapsedTimer timer;
    answer = input;
    timer.start();
    form.TBut_OpenClick();
    const double open = Seconds(timer);

    // One keystroke at the end of the first line: the editor's change and the status line.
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

    timer.start();
    form.TBut_NumClick();
    const double number = Seconds(timer);

    answer = output;
    timer.start();
    form.TBut_SaveClick();
    const double save = Seconds(timer);
    const double peakMiB = static_cast<double>(StatusKiB("VmHWM:")) / 1024.0;

    // The floor: the editor alone taking the numbered text (after the peak was read: holding a
    // copy of the text for it costs memory the commands do not use).
    const QString numbered = form.REdit->toPlainText();
    timer.start();
    form.REdit->setPlainText(numbered);
    const double floor = Seconds(timer);

    std::printf("%9ld lines, %6.1f MB: open %6.3f s (%.2fx)  number %6.3f s (%.2fx)  "
                "save %6.3f s (%.2fx)  keystroke %7.2f ms  floor %6.3f s\n"
                "%9s peak %.1f MiB = %.1fx the text; above the %.1f MiB the empty window holds: "
                "%.1f MiB = %.1fx the text\n",
                lines, megabytes, open, open / floor, number, number / floor, save, save / floor,
                keystroke * 1e3, floor, "", peakMiB, peakMiB * 1.048576 / megabytes, baseMiB,
                peakMiB - baseMiB, (peakMiB - baseMiB) * 1.048576 / megabytes);
    std::printf("%9s status after the keystroke: %s\n", "", qPrintable(status));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--one") {
        QApplication application(argc, argv);
        return RunOne(std::stol(argv[2]));
    }
    QStringList sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]);
    if (sizes.isEmpty())
        sizes << QStringLiteral("100000") << QStringLiteral("1000000");
    std::printf("Window commands against the floor (the editor's setPlainText of the numbered "
                "text); ratios in parentheses\n");
    std::fflush(stdout);
    int result = 0;
    for (const QString& size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--one"), size});
        child.waitForFinished(-1);
        result |= child.exitCode();
    }
    return result;
}
