// The editor's drawing of long lines: the window shows a long line exactly as the editor's own
// drawing would, and a repaint of the caret's row (its blink) draws only the part in view.

#include "app/ReservedCharacters.h"
#include "app/TextEditor.h"
#include "tests/app/WindowTestSupport.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <limits>

using namespace torvane;
using namespace torvane::testing;

namespace {

const QString kParagraph = QString(QChar(0x2029));
const QString kEscape = QString(QChar(kStandInEscape));

// length characters of Latin and Cyrillic words, so that the line is drawn in more than one font.
QString Words(int length)
{
    static const QString pattern = QStringLiteral("alpha строка 0123456789 data текст line ");
    QString text;
    text.reserve(length + pattern.size());
    while (text.size() < length)
        text += pattern;
    text.truncate(length);
    return text;
}

// Where the first two images differ, for the failure message; empty when they are the same.
QString FirstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(actual.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
        }
    }
    return QString();
}

// A paint device that draws nothing and measures how far what it is handed reaches, before any
// clipping: text reaches it as the outlines of its glyphs.
class ExtentDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    QRectF extent() const { return engine_.extent; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return 1000;
        case PdmHeight:
        case PdmHeightMM:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath& path) override
        {
            extent |= painter()->transform().mapRect(path.boundingRect());
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
        {
            extent |= painter()->transform().mapRect(
                QPolygonF(QList(points, points + count)).boundingRect());
        }
        Type type() const override { return QPaintEngine::User; }
        QRectF extent;
    };
    mutable Engine engine_;
};

} // namespace

class TextEditorTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
    TextEditor* editor_ = nullptr;

    // The text as the editor holds it, the caret at position and the selection from anchor.
    void show(const QString& text, int anchor, int position)
    {
        editor_->setPlainText(ToDocumentText(text));
        QTextCursor cursor(editor_->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor_->setTextCursor(cursor);
        editor_->ensureCursorVisible();
        QCoreApplication::processEvents();
    }

    // The rows the caret's blink repaints: the caret's line, a pixel more above and below.
    QRect caretRow() const
    {
        const QRect caret = editor_->cursorRect();
        return QRect(0, caret.top() - 1, editor_->viewport()->width(), caret.height() + 2);
    }

    QImage drawn(const QRect& area) const { return editor_->viewport()->grab(area).toImage(); }

private slots:
    void init()
    {
        program_ = std::make_unique<Program>(dir_.filePath(QStringLiteral("Torvane.ini")));
        editor_ = static_cast<TextEditor*>(program_->form1->REdit);
        QVERIFY(program_->showAndActivate());
        editor_->setFocus();
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        editor_ = nullptr;
        program_.reset();
    }

    void longLineLooksAsTheEditorDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("dark");

        const QString above = QStringLiteral("a short line above\n");
        const QString line = Words(20000);
        const QString text = above + line + QStringLiteral("\nand a short line below");
        const int start = static_cast<int>(above.size());
        const int end = start + static_cast<int>(line.size());
        QTest::newRow("caret at the line's start") << text << start << start << false;
        QTest::newRow("caret in the middle") << text << start + 9000 << start + 9000 << false;
        QTest::newRow("caret at the line's end") << text << end << end << false;
        QTest::newRow("a selection in view") << text << start + 8990 << start + 9005 << false;
        QTest::newRow("a selection from far left") << text << start + 100 << start + 9000 << false;
        QTest::newRow("a selection from far right, caret on its left")
            << text << end - 100 << start + 9000 << false;
        QTest::newRow("a selection over the line's end into the next")
            << text << end - 5 << end + 4 << false;
        QTest::newRow("a selection from the line above") << text << 3 << start + 40 << false;
        const QString last = above + line;
        QTest::newRow("everything selected, the long line last")
            << last << 0 << static_cast<int>(last.size()) << false;
        QTest::newRow("a dark palette, a selection")
            << text << start + 8990 << start + 9005 << true;

        // Reserved characters, shown as stand-ins with a mark, and escapes before stand-ins of
        // the user's own, near the caret and at the edges of the part in view.
        QString marked = line;
        for (int at = 8000; at < 10000; at += 37)
            marked[at] = kParagraph[0];
        for (int at = 8011; at < 10000; at += 53)
            marked.replace(at, 3, kEscape + kEscape + QChar(kStandIns[1].standIn));
        const QString markedText = above + marked + QStringLiteral("\nbelow");
        QTest::newRow("stand-ins in view") << markedText << start + 9000 << start + 9000 << false;
        QTest::newRow("stand-ins in view, selected")
            << markedText << start + 8950 << start + 9050 << false;
    }

    void longLineLooksAsTheEditorDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(bool, dark);
        if (dark) {
            QPalette palette = editor_->palette();
            palette.setColor(QPalette::Base, QColor(35, 38, 41));
            palette.setColor(QPalette::Text, QColor(252, 252, 252));
            palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
            palette.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
            editor_->setPalette(palette);
        }
        show(text, anchor, position);
        // Stand-ins are compared as stand-ins: the document holds each reserved character as one.
        const QRect whole = editor_->viewport()->rect();
        const QRect row = caretRow();
        const QImage wholeInPart = drawn(whole);
        const QImage rowInPart = drawn(row);

        editor_->setLongLineLength(std::numeric_limits<int>::max());
        const QImage wholeByEditor = drawn(whole);
        const QImage rowByEditor = drawn(row);

        QVERIFY2(FirstDifference(wholeInPart, wholeByEditor).isEmpty(),
                 qPrintable("the whole editor: " + FirstDifference(wholeInPart, wholeByEditor)));
        QVERIFY2(FirstDifference(rowInPart, rowByEditor).isEmpty(),
                 qPrintable("the caret's row: " + FirstDifference(rowInPart, rowByEditor)));
    }

    void editsAroundTheHeldLine()
    {
        // The caret's long line keeps its layout; each edit that splits, joins, removes or
        // replaces it must leave the editor drawing as before.
        const QString line = Words(10000);
        show(QStringLiteral("above\n") + line + QStringLiteral("\nbelow"), 6 + 5000, 6 + 5000);
        const auto check = [this](const char* step) {
            QCoreApplication::processEvents();
            const QImage inPart = drawn(editor_->viewport()->rect());
            editor_->setLongLineLength(std::numeric_limits<int>::max());
            const QImage byEditor = drawn(editor_->viewport()->rect());
            editor_->setLongLineLength(4096);
            const QString difference = FirstDifference(inPart, byEditor);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QString::fromLatin1(step) + ": " + difference));
        };
        QTest::keyClick(editor_, Qt::Key_Return);
        check("the line split");
        QTest::keyClick(editor_, Qt::Key_Backspace);
        check("the line joined again");
        QTest::keyClick(editor_, Qt::Key_Home);
        QTest::keyClick(editor_, Qt::Key_Backspace);
        check("the line joined to the one above");
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        check("the join undone");
        editor_->selectAll();
        QTest::keyClick(editor_, Qt::Key_Delete);
        check("everything removed");
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        check("the removal undone");
        editor_->setPlainText(Words(9000));
        editor_->moveCursor(QTextCursor::End);
        check("a new text");
    }

    void blinkDrawsOnlyThePartInView()
    {
        // One line of 200000 characters, the caret in its middle: what the caret's blink
        // repaints reaches no further than the part in view.
        const QString line = Words(200000);
        show(line, 100000, 100000);
        const QRegion row(caretRow());
        const int viewWidth = editor_->viewport()->width();
        ExtentDevice inPart;
        editor_->viewport()->render(&inPart, QPoint(), row);
        QVERIFY2(inPart.extent().width() <= 3 * viewWidth,
                 qPrintable(QStringLiteral("drawn over %1 pixels in a view %2 wide")
                                .arg(inPart.extent().width())
                                .arg(viewWidth)));

        // The measure sees the whole line when the editor's own drawing draws it.
        editor_->setLongLineLength(std::numeric_limits<int>::max());
        ExtentDevice whole;
        editor_->viewport()->render(&whole, QPoint(), row);
        QVERIFY2(whole.extent().width() > 1000 * viewWidth,
                 qPrintable(QString::number(whole.extent().width())));
    }
};

QTEST_MAIN(TextEditorTest)
#include "TextEditor_test.moc"
