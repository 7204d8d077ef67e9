// The toolbar images and the application icon as the program finds them: compiled into the
// window library, of the sizes the toolbar and the platforms ask for, with transparency; and
// the Windows icon file holding the same pictures.

#include "tests/support/CiRun.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

namespace {

const char* const kToolbarImages[] = {"new",   "open",   "save", "copy",
                                      "paste", "number", "help", "close"};
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

} // namespace

class ResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void imageLoadsWithTransparency_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        for (const char* name : kToolbarImages) {
            const QString base = QStringLiteral(":/icons/%1").arg(QLatin1String(name));
            QTest::addRow("%s", name) << base + ".png" << 16;
            QTest::addRow("%s@2x", name) << base + "@2x.png" << 32;
        }
        for (const int size : kIconSizes)
            QTest::addRow("torvane-%d", size)
                << QStringLiteral(":/icons/torvane-%1.png").arg(size) << size;
    }

    // A missing or wrongly named file, or resources of the static library that never got
    // registered, leave a toolbar button blank; an image saved without alpha shows a box.
    void imageLoadsWithTransparency()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path + " does not load"));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY2(image.hasAlphaChannel(), qPrintable(path + " has no alpha channel"));
        int transparent = 0, opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                transparent += alpha == 0;
                opaque += alpha == 255;
            }
        QVERIFY2(transparent > 0, qPrintable(path + " has no transparent pixel"));
        QVERIFY2(opaque > size * size / 4, qPrintable(path + " is mostly see-through"));
    }

    // Each picture is its own: two toolbar buttons showing the same image would be a mix-up.
    void toolbarImagesDiffer()
    {
        for (const char* suffix : {"", "@2x"}) {
            QList<QImage> seen;
            for (const char* name : kToolbarImages) {
                const QImage image(QStringLiteral(":/icons/%1%2.png")
                                       .arg(QLatin1String(name), QLatin1String(suffix)));
                for (const QImage& other : seen)
                    QVERIFY2(image != other,
                             qPrintable(QStringLiteral("%1%2 repeats another image")
                                            .arg(QLatin1String(name), QLatin1String(suffix))));
                seen.append(image);
            }
        }
    }

    // Qt picks "<name>@2x.png" by itself for a QIcon made from "<name>.png" on a screen of
    // device pixel ratio 2 (QT_SCALE_FACTOR=2 is set in main below).
    void highDpiVariantIsFound()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        for (const char* name : kToolbarImages) {
            const QIcon icon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), 2.0);
            const QImage expected(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(name)));
            QVERIFY2(pixmap.size() == QSize(32, 32), name);
            // Compared premultiplied: the pixmap went through that form on its way here.
            QVERIFY2(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                         expected.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     name);
        }
    }

    // The icon file written for Windows holds every size, each the same picture as the PNG
    // of that size: a wrong channel order, a flipped row order or a broken mask would show
    // in Explorer and on the taskbar only.
    void windowsIconHoldsEverySize()
    {
        if (!QImageReader::supportedImageFormats().contains("ico")) {
            if (torvane::testing::InCiRun())
                QFAIL("a CI run must have Qt's ico image-format plugin");
            QSKIP("Qt's ico image-format plugin is not installed");
        }
        QImageReader reader(QStringLiteral(TORVANE_ICON_FILE), "ico");
        QCOMPARE(reader.imageCount(), int(std::size(kIconSizes)));
        QList<int> found;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage entry = reader.read();
            QVERIFY2(!entry.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(entry.width(), entry.height());
            const QImage png(QStringLiteral(":/icons/torvane-%1.png").arg(entry.width()));
            QVERIFY2(!png.isNull(), qPrintable(QString::number(entry.width())));
            // Premultiplied, so that the colour of fully transparent pixels does not count.
            QVERIFY2(
                entry.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                    png.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                qPrintable(
                    QStringLiteral("%1 px entry differs from torvane-%1.png").arg(entry.width())));
            found.append(entry.width());
        }
        std::sort(found.begin(), found.end());
        QCOMPARE(found, QList<int>(std::begin(kIconSizes), std::end(kIconSizes)));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ResourcesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Resources_test.moc"
