// Characters that Qt's text document keeps for itself (U+2029, U+FDD0, U+FDD1) pass through the
// editor unchanged on every way in and out, and the window counts and numbers such a text exactly
// as torvane-number does.

#include "app/ReservedCharacters.h"
#include "core/TextLines.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/ProcessRunner.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextCursor>
#include <QtEndian>

using namespace torvane;
using namespace torvane::testing;

namespace {

const QString kParagraph = QString(QChar(0x2029));
const QString kLine = QString(QChar(0x2028));
const QString kFrameStart = QString(QChar(0xFDD0));
const QString kFrameEnd = QString(QChar(0xFDD1));
const QString kByteOrderMark = QString(QChar(0xFEFF));
// kEscape and the three kStandIns characters come from the mapping's own table, so these rows
// follow it. kStandIns is read at indexes 0 to 2, so it needs at least three entries.
const QString kEscape = QString(QChar(kStandInEscape));
const QString kStandIn1 = QString(QChar(kStandIns[0].standIn));
const QString kStandIn2 = QString(QChar(kStandIns[1].standIn));
const QString kStandIn3 = QString(QChar(kStandIns[2].standIn));

// The file's bytes for a text whose breaks are already CR LF.
QByteArray Encode(const QString& text, const QString& encoding)
{
    // Only "utf-8" and "utf-8 bom" are named. Any other encoding, such as "utf-16le", is written
    // as UTF-16 little-endian behind FF FE, one code unit at a time through qToLittleEndian.
    if (encoding == QLatin1String("utf-8"))
        return text.toUtf8();
    if (encoding == QLatin1String("utf-8 bom"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// What one torvane-number run gave: its standard output and its trimmed error output, where the
// counts from --stats are read.
struct CliRun
{
    QByteArray output;
    QString stats; // the counts line, as the status line shows it
};

// torvane-number built in this tree, run on a file with the given options.
CliRun RunTorvaneNumber(const QStringList& arguments)
{
    // --stats comes first, then the caller's arguments in order, with the input path last. Callers
    // pass no --output, so the numbered text is read from standard output.
    ProcessRun run({"--stats"});
    for (const QString& argument : arguments)
        run.args.push_back(argument.toStdString());
    const ProcessResult result = RunProcess(TORVANE_NUMBER, run);
    // QVERIFY and QCOMPARE return on failure, which a function returning CliRun cannot do. Inside
    // the lambda they record the failure and leave only the lambda, and the run's output is still
    // returned.
    [&] {
        QVERIFY2(result.failure.empty(), result.failure.c_str());
        QCOMPARE(result.status, 0);
    }();
    return {QByteArray::fromStdString(result.out), QString::fromStdString(result.err).trimmed()};
}

// The line count from torvane-number's counts line.
QString LineCount(const QString& stats)
{
    // Keeps only the "Всего строк: N" head of the counts line, which is what the status is
    // compared to after opening or saving. Example: a counts line starting "Всего строк: 7" gives
    // "Всего строк: 7". Without a match the whole line is returned, so the comparison shows what
    // the tool printed.
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("^Всего строк: (\\d+)")).match(stats);
    return total.hasMatch() ? QStringLiteral("Всего строк: ") + total.captured(1) : stats;
}

QString Visible(const QString& text)
{
    // Names the characters in a failure message that a terminal would not show.
    QString shown;
    for (const QChar c : text) {
        // Control characters and everything from U+2000 up are named, which covers U+2028, U+2029,
        // U+FDD0, U+FDD1, U+FEFF and lone surrogates. Example: U+2029 shows as "<U+2029>" and
        // U+FDD0 as "<U+FDD0>", while Cyrillic passes as is.
        if (c.unicode() < 0x20 || c.unicode() >= 0x2000)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

} // namespace

class ReservedCharactersTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Each test gets its own window from init, destroyed in cleanup; form_ points into it and is
    // cleared with it.
    std::unique_ptr<Program> program_;
    TForm1* form_ = nullptr;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString status() const { return form_->Lab_Count->text(); }

    // The scripted answer lives only until this call ends, so TBut_OpenClick must ask for the file
    // before it returns.
    void open(const QString& fileName)
    {
        DialogScript dialogs;
        dialogs.answers << fileName;
        form_->TBut_OpenClick();
    }
    // Every save goes to the same saved.txt, overwriting the last one, and the bytes are read
    // after TBut_SaveClick returns.
    QByteArray save()
    {
        DialogScript dialogs;
        dialogs.answers << path("saved.txt");
        form_->TBut_SaveClick();
        return ReadFile(path("saved.txt"));
    }
    QString editorText() const { return QString::fromStdString(EditorContent(*form_->REdit)); }

private slots:
    // dir_ and its Torvane.ini outlast each test; only the window is new.
    void init()
    {
        program_ = std::make_unique<Program>(path("Torvane.ini"));
        form_ = program_->form1.get();
        QVERIFY(program_->showAndActivate());
    }
    void cleanup()
    {
        program_.reset();
        form_ = nullptr;
    }

    // Rows cover empty text, text with nothing to map, reserved characters at both ends and
    // doubled, and the mapping's own characters typed by the user. Those appear alone, escaped and
    // beside lone surrogates, and all must survive the round trip.
    void mappingIsOneToOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("nothing to map") << QStringLiteral("plain\ntext\u00A0\u2028\uFEFF");
        QTest::newRow("each reserved character")
            << QStringLiteral("a") + kParagraph + "b" + kFrameStart + "c" + kFrameEnd + "d";
        QTest::newRow("reserved at both ends") << kParagraph + "x\n" + kFrameEnd;
        QTest::newRow("doubled") << kParagraph + kParagraph + kFrameStart + kFrameStart;
        QTest::newRow("stand-ins of the user's own") << kStandIn1 + kStandIn2 + kStandIn3;
        QTest::newRow("escape of the user's own") << kEscape + "a" + kEscape;
        QTest::newRow("escape before a stand-in") << kEscape + kStandIn1 + kEscape + kEscape;
        QTest::newRow("escape before a reserved character") << kEscape + kParagraph;
        QTest::newRow("escape at a line's end") << QStringLiteral("a") + kEscape + "\n" + kStandIn2;
        QTest::newRow("lone surrogates beside them")
            << QString(QChar(0xD800)) + kParagraph + QChar(0xDC00) + kStandIn1;
    }

    void mappingIsOneToOne()
    {
        QFETCH(QString, text);
        // Four checks follow. The held text has none of the reserved characters and exactly as
        // many LF breaks, so U+2029 becomes no break. Mapping back gives the text, and each
        // reserved character is marked once. Example: "each reserved character" has 3 reserved
        // characters, so 3 marks.
        const QString held = ToDocumentText(text);
        for (const StandIn& pair : kStandIns)
            QVERIFY2(!held.contains(QChar(pair.reserved)), qPrintable(Visible(held)));
        QCOMPARE(held.count(QLatin1Char('\n')), text.count(QLatin1Char('\n')));
        QCOMPARE(Visible(FromDocumentText(held)), Visible(text));
        // Each reserved character of the text is marked where the document holds its stand-in.
        qsizetype marked = 0;
        // StandInPositions works on one line, so the held text is split at LF and the marks are
        // summed.
        for (const QString& line : held.split(QLatin1Char('\n')))
            marked += StandInPositions(line).size();
        qsizetype reserved = 0;
        for (const StandIn& pair : kStandIns)
            reserved += text.count(QChar(pair.reserved));
        QCOMPARE(marked, reserved);
    }

    void typedEscapesStayAsShown()
    {
        // Text typed into the editor never went through the mapping: an escape that does not
        // come before a stand-in or an escape is the user's own character.
        const QString typed = kEscape + "a" + kEscape;
        QCOMPARE(Visible(FromDocumentText(typed)), Visible(typed));
    }

    void filesKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("text"); // breaks as the file holds them: CR LF
        QTest::addColumn<QString>("encoding");
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("the reported text")
            << "a" + kParagraph + "b" + crlf + "e" + kFrameStart + "f" + kFrameEnd + "g" + crlf
            << "utf-8";
        QTest::newRow("at the start")
            << kParagraph + "a" + crlf + kFrameStart + "b" + crlf << "utf-8";
        QTest::newRow("at the end, no final break") << "a" + crlf + "b" + kFrameEnd << "utf-8";
        QTest::newRow("at the very end") << "a" + kParagraph << "utf-8";
        QTest::newRow("beside a CR LF")
            << "a" + kParagraph + crlf + kParagraph + "b" + crlf + kFrameEnd + crlf << "utf-8";
        QTest::newRow("doubled") << "a" + kParagraph + kParagraph + "b" + kFrameStart +
                                        kFrameStart + "c" + kFrameEnd + kFrameEnd + crlf
                                 << "utf-8";
        QTest::newRow("alone on their lines, between empty lines")
            << kParagraph + crlf + crlf + kFrameStart + crlf + crlf + kFrameEnd + crlf << "utf-8";
        QTest::newRow("stand-ins already in the text")
            << kStandIn1 + kStandIn2 + kStandIn3 + kEscape + crlf + kEscape + kParagraph + kEscape +
                   kStandIn1 + crlf + "x" + kEscape
            << "utf-8";
        QTest::newRow("line separator")
            << "a" + kLine + "b" + crlf + kLine + crlf + "c" + kLine << "utf-8";
        QTest::newRow("byte-order mark mid-text")
            << "a" + kByteOrderMark + "b" + crlf + kByteOrderMark + crlf << "utf-8";
        QTest::newRow("object replacement and no-break space")
            << "a" + QString(QChar(0xFFFC)) + "b" + QChar(0x00A0) + crlf << "utf-8";
        // Encode adds the file's own byte-order mark, so the text's U+FEFF right behind it must be
        // kept as a character.
        QTest::newRow("byte-order mark behind the file's own")
            << kByteOrderMark + "a" + kParagraph + crlf << "utf-8 bom";
        // The one row in UTF-16, written through Encode's little-endian branch.
        QTest::newRow("utf-16") << "a" + kParagraph + "b" + crlf + kFrameStart + kFrameEnd + crlf
                                << "utf-16le";
    }

    // Open, then save unchanged: the same bytes, and the line count torvane-number gives.
    void filesKeepEveryCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        const QByteArray bytes = Encode(text, encoding);
        WriteFile(path("in.txt"), bytes);
        // The tool runs here only for its counts; its numbered output is not used.
        const CliRun cli =
            RunTorvaneNumber({QStringLiteral("--eol"), QStringLiteral("crlf"), path("in.txt")});

        open(path("in.txt"));
        QCOMPARE(status(), LineCount(cli.stats));
        // The editor's own line count must agree with CountLines over the content it holds.
        QCOMPARE(std::size_t(form_->REdit->lineCount()), CountLines(EditorContent(*form_->REdit)));
        QCOMPARE(save(), bytes);
    }

    void numberingAgreesWithTorvaneNumber_data() { filesKeepEveryCharacter_data(); }

    // Open, F9, save: the bytes and the counts torvane-number gives for the same options.
    void numberingAgreesWithTorvaneNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        WriteFile(path("in.txt"), Encode(text, encoding));
        // --empty skip matches item 1 of RGr_Empty and --before "<" matches the Edit_Befor text,
        // both set below; a change must be made on both sides.
        const CliRun cli = RunTorvaneNumber(
            {QStringLiteral("--empty"), QStringLiteral("skip"), QStringLiteral("--before"),
             QStringLiteral("<"), QStringLiteral("--eol"), QStringLiteral("crlf"), path("in.txt")});

        open(path("in.txt"));
        form_->RGr_Empty->setItemIndex(1);
        form_->Edit_Befor->setText(QStringLiteral("<"));
        form_->TBut_NumClick();
        // Right after numbering, the status shows the tool's whole counts line; after the save it
        // shows only the line count again.
        QCOMPARE(status(), cli.stats);
        QCOMPARE(save(), cli.output);
        QCOMPARE(status(), LineCount(cli.stats));
    }

    void copyingAllGivesTheText_data() { filesKeepEveryCharacter_data(); }

    // Open, F5: the clipboard holds the text itself, with LF breaks.
    void copyingAllGivesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        WriteFile(path("in.txt"), Encode(text, encoding));
        // Run without options, only for its counts.
        const CliRun cli = RunTorvaneNumber({path("in.txt")});
        ClipboardScope scope;

        open(path("in.txt"));
        form_->TBut_CopyClick();
        // The clipboard must hold the original characters, with CR LF turned into LF.
        QCOMPARE(Visible(scope.clipboard.content),
                 Visible(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
        QCOMPARE(status(), LineCount(cli.stats));
    }

    void waysIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("F6") << "F6";
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
        QTest::newRow("the editor's own paste (context menu)") << "paste";
        QTest::newRow("a drop of text") << "drop";
    }

    // Every way the clipboard's text comes into the editor keeps its characters and lines.
    void waysIn()
    {
        QFETCH(QString, way);
        // A kStandIns character between the reserved ones checks that a user's own such character
        // is kept too. The one CR LF makes two lines, hence "Всего строк: 2".
        const QString text = "a" + kParagraph + "b\r\n" + kFrameStart + kStandIn1 + kFrameEnd;
        ClipboardScope scope;
        scope.clipboard.content = text;
        form_->REdit->clear();
        form_->REdit->setFocus();
        if (way == QLatin1String("F6")) {
            form_->TBut_PasteClick();
        } else if (way == QLatin1String("Ctrl+V")) {
            QTest::keyClick(form_->REdit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("Shift+Insert")) {
            QTest::keyClick(form_->REdit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("paste")) {
            // The editor's own paste reads Qt's clipboard rather than scope.clipboard, so the text
            // is put there too.
            QGuiApplication::clipboard()->setText(text);
            form_->REdit->paste();
        } else {
            QMimeData data;
            data.setText(text);
            // The drag is sent to the viewport, which takes drag events for a scroll-area editor;
            // no move event is sent here.
            QWidget* target = form_->REdit->viewport();
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
        QCOMPARE(Visible(editorText()),
                 Visible(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+C") << "Ctrl+C";
        QTest::newRow("Ctrl+Insert") << "Ctrl+Insert";
        QTest::newRow("the editor's own copy (context menu)") << "copy";
        QTest::newRow("the editor's own cut (Ctrl+X, context menu)") << "cut";
    }

    // Every way a selection leaves the editor gives back the characters it came in with.
    void waysOut()
    {
        QFETCH(QString, way);
        const QString text = "x" + kParagraph + "\n" + kFrameStart + kEscape + kFrameEnd +
                             QChar(0x00A0) + kLine + kStandIn3;
        ClipboardScope scope;
        form_->REdit->setPlainText(ToDocumentText(text));
        form_->REdit->setFocus();
        // Everything but the first character is selected.
        QTextCursor cursor = form_->REdit->textCursor();
        // Selecting from position 1 to the end leaves out "x", hence text.mid(1) below.
        cursor.setPosition(1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        form_->REdit->setTextCursor(cursor);
        QString copied;
        // Ctrl+C and Ctrl+Insert go through the window into scope.clipboard. The editor's own copy
        // and cut write Qt's clipboard, which is cleared first so nothing left from before can
        // pass.
        if (way == QLatin1String("Ctrl+C") || way == QLatin1String("Ctrl+Insert")) {
            QTest::keyClick(form_->REdit,
                            way == QLatin1String("Ctrl+C") ? Qt::Key_C : Qt::Key_Insert,
                            Qt::ControlModifier);
            copied = scope.clipboard.content;
        } else {
            QGuiApplication::clipboard()->clear();
            if (way == QLatin1String("copy"))
                form_->REdit->copy();
            else
                form_->REdit->cut();
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            QVERIFY(data);
            // Only text/plain may be offered, with no rich-text form of the selection.
            QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
            copied = data->text();
        }
        QCOMPARE(Visible(copied), Visible(text.mid(1)));
    }

    void standInsAreMarkedOnScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marked");
        QTest::newRow("a paragraph separator") << "ab" + kParagraph + "cd" << true;
        QTest::newRow("a frame marker") << "ab" + kFrameStart << true;
        QTest::newRow("plain text") << QStringLiteral("abcd") << false;
        // A kStandIns character pasted by the user is not one the mapping made, so no mark may
        // appear.
        QTest::newRow("a stand-in of the user's own") << "ab" + kStandIn1 + "cd" << false;
    }

    void standInsAreMarkedOnScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, marked);
        ClipboardScope scope;
        scope.clipboard.content = text;
        form_->TBut_PasteClick();
        // The viewport is grabbed right after the F6 paste and searched pixel by pixel for the
        // mark's frame colour (190, 100, 0), stopping at the first hit.
        const QImage shot = form_->REdit->viewport()->grab().toImage();
        // The mark's frame colour appears nowhere else in the editor.
        bool found = false;
        for (int y = 0; y < shot.height() && !found; ++y) {
            for (int x = 0; x < shot.width() && !found; ++x)
                found = shot.pixelColor(x, y) == QColor(190, 100, 0);
        }
        QCOMPARE(found, marked);
    }
};

QTEST_MAIN(ReservedCharactersTest)
#include "ReservedCharacters_test.moc"
