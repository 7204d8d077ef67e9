// The window's colours under a dark desktop palette: the fields whose light background the
// window fixes keep text that reads on it, and the help window, whose colours are all its own,
// looks the same under any palette. Under a light palette the fields look as they always did.

#include "tests/app/WindowTestSupport.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace torvane;
using namespace torvane::testing;

namespace {

// KDE's Breeze Dark, as a dark desktop hands it to Qt.
QPalette DarkPalette()
{
    // The two-colour constructor derives every role from a button and a window colour; the loop
    // and the Disabled lines below then override the roles the fields and selection draw with.
    QPalette palette(QColor(49, 54, 59), QColor(49, 54, 59));
    // Active and Inactive get identical colours, so the inactive-window test rows read the same
    // values as the active ones.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(49, 54, 59));
        palette.setColor(group, QPalette::WindowText, QColor(252, 252, 252));
        palette.setColor(group, QPalette::Base, QColor(35, 38, 41));
        palette.setColor(group, QPalette::Text, QColor(252, 252, 252));
        palette.setColor(group, QPalette::PlaceholderText, QColor(252, 252, 252, 128));
        palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        palette.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
        palette.setColor(group, QPalette::Button, QColor(49, 54, 59));
        palette.setColor(group, QPalette::ButtonText, QColor(252, 252, 252));
    }
    // Only three Disabled roles are set here; the others keep what the constructor derived, and
    // these are what the disabled rows of fieldTextReads draw with.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(98, 108, 118));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(98, 108, 118));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(49, 54, 59));
    return palette;
}

double Luminance(QColor colour)
{
    // Converts an 8-bit channel to linear light with the sRGB curve, so 255 maps to 1 and 0 to 0.
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Weighted sum of the linear channels: white gives 1, black gives 0.
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// The contrast ratio of two colours, 1 to 21, as the accessibility guidelines count it.
double Contrast(QColor a, QColor b)
{
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // The 0.05 offsets keep the ratio finite for black: white on black is 1.05 / 0.05 = 21, and a
    // colour against itself is 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// The contrast of what is drawn in an image against its background: the most common colour is
// the background, the pixel that stands out most from it is the text.
double InkContrast(const QImage& image, QColor* background = nullptr)
{
    // Counts every distinct pixel value, so the grab must be small enough for a full scan.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // On a tie the winner depends on QHash iteration order, which is unspecified, so callers crop
    // images until one colour clearly dominates.
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    // Starts at 1, the contrast of the background with itself, so an image of one colour returns 1
    // rather than anything lower.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Contrast(QColor(it.key()), QColor(common)));
    if (background)
        *background = QColor(common);
    return best;
}

// The inside of a field, without its frame.
QImage Inside(QWidget* field)
{
    QWidget* area = field;
    // Scroll-area editors draw their text in the viewport, which carries no frame, so it is
    // grabbed whole.
    if (auto* editor = qobject_cast<QAbstractScrollArea*>(field))
        area = editor->viewport();
    // Other fields draw their frame on their own rect, so 3 pixels are shaved off each side to
    // leave only the text area.
    const QRect inner = area == field ? field->rect().adjusted(3, 3, -3, -3) : area->rect();
    return area->grab(inner).toImage();
}

} // namespace

class FieldColoursTest : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file each Program is created with, so the tests never read or write a
    // real one.
    QTemporaryDir dir_;
    // Filled once in initTestCase, before any test changes the application palette.
    QPalette lightPalette_;

    std::unique_ptr<Program> start()
    {
        auto program = std::make_unique<Program>(dir_.filePath(QStringLiteral("Torvane.ini")));
        TForm1& form = *program->form1;
        // Gives every field visible text to measure, including non-Latin glyphs in the multi-line
        // editor.
        form.REdit->setPlainText(QStringLiteral("Строка 1\nline two"));
        form.Edit_Befor->setText(QStringLiteral("No "));
        form.Edit_After->setText(QStringLiteral(". -"));
        return program;
    }

private slots:
    void initTestCase() { lightPalette_ = QApplication::style()->standardPalette(); }
    // Runs after every test function, so a dark palette set by one data row never leaks into the
    // next.
    void cleanup() { QApplication::setPalette(lightPalette_); }

    void fieldTextReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("state");
        // Two palettes times three states make six rows.
        for (const bool dark : {true, false}) {
            for (const char* state : {"active", "inactive", "disabled"}) {
                QTest::addRow("%s palette, %s", dark ? "dark" : "light", state)
                    << dark << QString::fromLatin1(state);
            }
        }
    }

    void fieldTextReads()
    {
        QFETCH(bool, dark);
        QFETCH(QString, state);
        // The desktop's palette is in place before the window is made, as at start-up.
        QApplication::setPalette(dark ? DarkPalette() : lightPalette_);
        const std::unique_ptr<Program> program = start();
        TForm1& form = *program->form1;
        QVERIFY(program->showAndActivate());
        // Activating the help window leaves the main form inactive, so its fields paint with the
        // Inactive colour group.
        if (state == "inactive") {
            program->form2->show();
            QApplication::setActiveWindow(program->form2.get());
            QVERIFY(QTest::qWaitForWindowActive(program->form2.get()));
        }
        const QList<QWidget*> fields{form.REdit, form.Edit_Befor, form.Edit_After};
        for (QWidget* field : fields) {
            // Disabling switches the field to the Disabled group, whose Text colour comes from the
            // palette's Disabled overrides.
            if (state == "disabled")
                field->setEnabled(false);
            QColor background;
            const double contrast = InkContrast(Inside(field), &background);
            // The field background must be the window's fixed grey under both palettes; only then
            // is the text contrast meaningful.
            QCOMPARE(background, QColor(224, 224, 224));
            // 4.5 is the minimum ratio for normal-size text; the failure message names the field,
            // or its class when it has no object name.
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: contrast %2")
                                                     .arg(field->objectName().isEmpty()
                                                              ? field->metaObject()->className()
                                                              : field->objectName())
                                                     .arg(contrast)));
        }
    }

    void placeholderAndSelectionRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark palette") << true;
        QTest::newRow("light palette") << false;
    }

    void placeholderAndSelectionRead()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? DarkPalette() : lightPalette_);
        const std::unique_ptr<Program> program = start();
        TForm1& form = *program->form1;
        QVERIFY(program->showAndActivate());

        // The placeholder is drawn only while the field is empty.
        form.Edit_Befor->clear();
        form.Edit_Befor->setPlaceholderText(QStringLiteral("NNN"));
        const double placeholder = InkContrast(Inside(form.Edit_Befor));
        // Placeholder text is held to the lower bar of 3.
        QVERIFY2(placeholder >= 3, qPrintable(QString::number(placeholder)));

        // Selected text is drawn in the desktop's highlighted text on its highlight.
        form.REdit->setFocus();
        form.REdit->editor().selectAll();
        QColor background;
        // The small top-left crop is mostly selected text, so the highlight is the most common
        // colour rather than the unselected rest of the viewport.
        const double selection = InkContrast(Inside(form.REdit).copy(0, 0, 40, 14), &background);
        QCOMPARE(background, QApplication::palette().color(QPalette::Highlight));
        const double themeContrast =
            Contrast(QApplication::palette().color(QPalette::Highlight),
                     QApplication::palette().color(QPalette::HighlightedText));
        // The 0.9 factor tolerates antialiased glyph edges, which never reach the full palette
        // contrast.
        QVERIFY2(
            selection >= themeContrast * 0.9,
            qPrintable(
                QStringLiteral("%1 against the palette's %2").arg(selection).arg(themeContrast)));
    }

    void lightPaletteLooksAsBefore()
    {
        // Under a light palette the fixed text colours are the palette's own.
        QApplication::setPalette(lightPalette_);
        const std::unique_ptr<Program> program = start();
        TForm1& form = *program->form1;
        QVERIFY(program->showAndActivate());
        for (QWidget* field : QList<QWidget*>{form.REdit, form.Edit_Befor, form.Edit_After}) {
            const QImage fixed = Inside(field);
            // Rewrites only Text, and only in the Active and Inactive groups, to the light
            // palette's own value.
            QPalette palette = field->palette();
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                palette.setColor(group, QPalette::Text, lightPalette_.color(group, QPalette::Text));
            }
            field->setPalette(palette);
            // Identical pixels before and after show that the window's fixed text colour already
            // equals the palette's under a light desktop.
            QCOMPARE(Inside(field), fixed);
        }
    }

    void helpWindowLooksTheSameUnderAnyPalette()
    {
        // Builds a fresh help window under the given palette and grabs both memo viewports and the
        // three labels in a fixed order. It returns those images and the contrast of the first
        // memo.
        const auto shots = [this](const QPalette& palette) {
            QApplication::setPalette(palette);
            TForm2 help;
            help.show();
            QList<QImage> images;
            for (QWidget* part :
                 QList<QWidget*>{help.Memo1->viewport(), help.Memo2->viewport(), help.SText_PName,
                                 help.SText_Site, help.SText_Post})
                images.append(part->grab().toImage());
            // The help text itself reads: yellow on teal, as designed.
            const double contrast = InkContrast(images.constFirst());
            return std::make_pair(images, contrast);
        };
        const auto light = shots(lightPalette_);
        const auto dark = shots(DarkPalette());
        QCOMPARE(dark.first.size(), light.first.size());
        for (qsizetype i = 0; i < light.first.size(); ++i)
            QVERIFY2(dark.first[i] == light.first[i], qPrintable(QString::number(i)));
        // Checked only under the dark palette; the comparison above already makes the light value
        // equal.
        QVERIFY2(dark.second >= 4, qPrintable(QString::number(dark.second)));
    }
};

// Generates main, creating the QApplication the widgets need and running each private slot; the
// .moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(FieldColoursTest)
#include "FieldColours_test.moc"
