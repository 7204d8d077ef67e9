// Another X client that saves a rectangle of the screen, as the display shows it to any program,
// to a PPM file, for end-to-end tests that look at the window's colours.
// Usage: torvane_screen_grab X Y WIDTH HEIGHT FILE.ppm

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: torvane_screen_grab X Y WIDTH HEIGHT FILE.ppm\n");
        return 2;
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
    return !shot.isNull() && shot.save(arguments[5], "PPM") ? 0 : 1;
}
