// The program's main block: the application, its title, the main window and the hidden help
// window, then the event loop until the main window closes.

#include "app/QtServices.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "core/Version.h"
#include "core/os/Memory.h"
#include "window/SettingsLocation.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace torvane;

namespace {

QString FromAscii(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/torvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// How the system asked for the first window to be shown: Windows passes it to a starting
// process; elsewhere there is no such request.
void ShowAsRequested(QWidget& window)
{
#ifdef Q_OS_WIN
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW) {
        switch (startup.wShowWindow) {
        case SW_SHOWMAXIMIZED:
            window.showMaximized();
            return;
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_MINIMIZE:
            window.showMinimized();
            return;
        default:
            break;
        }
    }
#endif
    window.show();
}

} // namespace

int main(int argc, char* argv[])
{
    os::UseLargePagesForBigBlocks(argv);
    os::MapBigBlocksApart();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    // The desktop entry's name: a Wayland compositor ties the window to its launcher by it; under
    // X11 the window's class, "Torvane" from the application's name, matches the entry's
    // StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.torvane.Torvane"));
    QApplication::setApplicationVersion(FromAscii(kVersion));
    QApplication::setWindowIcon(ApplicationIcon());
    // The system's dialogs (open, save, the error box's button) speak the system's language, as
    // far as Qt's own translations are installed; without them they stay English.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // Chosen once: the window reads this file now and writes the same file when it closes.
    const QString settingsFileName =
        QFile::decodeName(QByteArray::fromStdString(SettingsFileForThisRun()));
    TForm1 form1(settingsFileName);
    TForm2 form2;
    form1.setHelpWindow(&form2);

    ShowAsRequested(form1);
    return QApplication::exec();
}
