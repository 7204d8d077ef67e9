// The window's editor: every byte of a text comes back exactly from each way in and out (a file
// opened, numbered and saved, as torvane-number writes it; a paste and a copy of the whole text),
// and the editing keys, the undo history, the context menu and drops behave as in a plain edit
// control.

#include "core/TextLines.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/ProcessRunner.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

using namespace torvane;
using namespace torvane::testing;

namespace {

// The file's bytes for a text whose breaks are already those the file holds.
QByteArray Encode(const QString& text, const QString& encoding)
{
    if (encoding == QLatin1String("utf-8"))
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// The text as the editor takes it: each CR LF and each lone CR becomes LF.
QString WithLfBreaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

struct CliRun
{
    QByteArray output;
    QString stats; // the counts line, as the status line shows it
};

// torvane-number built in this tree, run on a file with the given options.
CliRun RunTorvaneNumber(const QStringList& arguments)
{
    ProcessRun run({"--stats"});
    for (const QString& argument : arguments)
        run.args.push_back(argument.toStdString());
    const ProcessResult result = RunProcess(TORVANE_NUMBER, run);
    [&] {
        QVERIFY2(result.failure.empty(), result.failure.c_str());
        QCOMPARE(result.status, 0);
    }();
    return {QByteArray::fromStdString(result.out), QString::fromStdString(result.err).trimmed()};
}

// The line count from torvane-number's counts line.
QString LineCount(const QString& stats)
{
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("^Всего строк: (\\d+)")).match(stats);
    return total.hasMatch() ? QStringLiteral("Всего строк: ") + total.captured(1) : stats;
}

// Names the characters in a failure message that a terminal would not show; a long text is cut.
QString Visible(const QString& text)
{
    QString shown;
    for (const QChar c : text.left(200)) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x2000)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return text.size() > 200 ? shown + QStringLiteral("... (%1)").arg(text.size()) : shown;
}

// The editor's menu item of a caption, from the menu that is open.
QAction* OpenMenuItem(const QString& caption)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

QString MenuCaption(EditorMenuCommand command)
{
    for (const EditorMenuEntry& entry : kEditorMenu) {
        if (entry.command == command)
            return ToQString(entry.caption);
    }
    return QString();
}

} // namespace

class EditorViewTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
    TForm1* form_ = nullptr;
    EditorView* editor_ = nullptr;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString status() const { return form_->Lab_Count->text(); }
    QString text() const { return ToQString(EditorContent(*editor_)); }

    void open(const QString& fileName)
    {
        DialogScript dialogs;
        dialogs.answers << fileName;
        form_->Commands().TBut_OpenClick();
    }
    QByteArray save()
    {
        DialogScript dialogs;
        dialogs.answers << path("saved.txt");
        form_->Commands().TBut_SaveClick();
        return ReadFile(path("saved.txt"));
    }

    // Opens the editor's context menu as a right click at its top-left corner would, and
    // chooses the item of command once the menu shows; returns whether the item could be chosen.
    bool chooseFromMenu(EditorMenuCommand command)
    {
        bool enabled = false;
        bool found = false;
        // A timer of this call's own: it never fires once the call has returned.
        QTimer chooser;
        chooser.setSingleShot(true);
        connect(&chooser, &QTimer::timeout, editor_, [&] {
            QAction* item = OpenMenuItem(MenuCaption(command));
            found = item != nullptr;
            enabled = found && item->isEnabled();
            if (enabled)
                item->trigger();
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        });
        chooser.start(0);
        QWidget* area = editor_->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &event);
        [&] { QVERIFY2(found, qPrintable(MenuCaption(command))); }();
        // The offscreen platform leaves no window active once a pop-up has closed, and the
        // function keys are the active window's.
        form_->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(form_)); }();
        return enabled;
    }

private slots:
    void init()
    {
        program_ = std::make_unique<Program>(path("Torvane.ini"));
        form_ = program_->form1.get();
        editor_ = form_->REdit;
        QVERIFY(program_->showAndActivate());
    }
    void cleanup()
    {
        program_.reset();
        form_ = nullptr;
        editor_ = nullptr;
    }

    void byteExactTexts_data()
    {
        QTest::addColumn<QString>("text"); // breaks as the file holds them
        QTest::addColumn<QString>("encoding");
        const QString crlf = QStringLiteral("\r\n");
        const auto c = [](char16_t unit) { return QString(QChar(unit)); };
        QTest::newRow("NUL inside") << "a" + c(0) + "b" + crlf + c(0) + crlf << "utf-8";
        QTest::newRow("paragraph separator")
            << "a" + c(0x2029) + "b" + crlf + c(0x2029) + crlf << "utf-8";
        QTest::newRow("line separator")
            << "a" + c(0x2028) + "b" + crlf + "c" + c(0x2028) << "utf-8";
        QTest::newRow("non-characters FDD0 and FDD1")
            << c(0xFDD0) + "a" + crlf + "b" + c(0xFDD1) + crlf + c(0xFDD0) + c(0xFDD1) + crlf
            << "utf-8";
        QTest::newRow("byte-order mark inside")
            << "a" + c(0xFEFF) + "b" + crlf + c(0xFEFF) + crlf << "utf-8";
        QTest::newRow("lone surrogates")
            << "a" + c(0xD800) + "b" + crlf + c(0xDC00) + crlf << "utf-16le";
        QTest::newRow("CR LF breaks") << QStringLiteral("one\r\ntwo\r\n\r\nthree\r\n") << "utf-8";
        QTest::newRow("CR breaks") << QStringLiteral("one\rtwo\r\rthree\r") << "utf-8";
        QTest::newRow("LF breaks") << QStringLiteral("one\ntwo\n\nthree\n") << "utf-8";
        QTest::newRow("mixed breaks") << QStringLiteral("a\r\nb\rc\nd\n\re") << "utf-8";
        QTest::newRow("a line of a megabyte")
            << "short" + crlf + QString(1 << 20, QLatin1Char('w')) + crlf + "short"
            << "utf-8";
        QTest::newRow("empty") << QString() << "utf-8";
        QTest::newRow("no final break") << QStringLiteral("a\r\nlast") << "utf-8";
    }

    // Open, then save unchanged: the same bytes, once the breaks are CR LF; the line count
    // torvane-number gives.
    void openAndSaveKeepEveryByte_data() { byteExactTexts_data(); }
    void openAndSaveKeepEveryByte()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        WriteFile(path("in.txt"), Encode(text, encoding));
        const CliRun cli =
            RunTorvaneNumber({QStringLiteral("--eol"), QStringLiteral("crlf"), path("in.txt")});

        open(path("in.txt"));
        QCOMPARE(Visible(ToQString(EditorContent(*editor_))), Visible(WithLfBreaks(text)));
        QCOMPARE(status(), LineCount(cli.stats));
        QCOMPARE(editor_->editor().lineCount(), std::uint64_t(CountLines(EditorContent(*editor_))));
        QVERIFY(save() ==
                Encode(WithLfBreaks(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
                       encoding));
    }

    // Open, F9, F2: the bytes and the counts torvane-number gives for the same file and options.
    void numberingAgreesWithTorvaneNumber_data() { byteExactTexts_data(); }
    void numberingAgreesWithTorvaneNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        WriteFile(path("in.txt"), Encode(text, encoding));
        const CliRun cli = RunTorvaneNumber(
            {QStringLiteral("--empty"), QStringLiteral("skip"), QStringLiteral("--before"),
             QStringLiteral("<"), QStringLiteral("--eol"), QStringLiteral("crlf"), path("in.txt")});

        open(path("in.txt"));
        form_->RGr_Empty->setItemIndex(1);
        form_->Edit_Befor->setText(QStringLiteral("<"));
        QTest::keyClick(editor_, Qt::Key_F9);
        QCOMPARE(status(), cli.stats);
        QVERIFY(save() == cli.output);
        QCOMPARE(status(), LineCount(cli.stats));
    }

    // F6, then F5, through the clipboard: the text comes back with LF breaks, every other
    // character as it was; Ctrl+A, Ctrl+C copies the same.
    void pasteAndCopyKeepEveryCharacter_data() { byteExactTexts_data(); }
    void pasteAndCopyKeepEveryCharacter()
    {
        QFETCH(QString, text);
        ClipboardScope scope;
        scope.clipboard.content = text;
        editor_->setPlainText(QStringLiteral("old text"));
        QTest::keyClick(editor_, Qt::Key_F6);
        QCOMPARE(Visible(this->text()), Visible(WithLfBreaks(text)));
        scope.clipboard.content.clear();
        QTest::keyClick(editor_, Qt::Key_F5);
        const QString copied = scope.clipboard.content;
        QCOMPARE(Visible(copied), Visible(WithLfBreaks(text)));
        QVERIFY(copied == WithLfBreaks(text));

        scope.clipboard.content = QStringLiteral("unchanged");
        Select(*editor_, 0, 0);
        QTest::keyClick(editor_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor_, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(scope.clipboard.content == copied);
    }

    void everyWayInAndOutKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        for (const char* in : {"F6", "Ctrl+V", "Shift+Insert", "menu Paste", "drop"}) {
            for (const char* out :
                 {"F5", "Ctrl+C", "Ctrl+Insert", "menu Copy", "menu Cut", "Ctrl+X", "Shift+Delete"})
                QTest::addRow("%s, %s", in, out)
                    << QString::fromLatin1(in) << QString::fromLatin1(out);
        }
    }

    // A text of the characters a text control might keep for itself goes into the empty editor
    // and comes out of it whole, whichever way it takes.
    void everyWayInAndOutKeepsEveryCharacter()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        const QString text = QStringLiteral("a\u2029b\r\n") + QChar(0) + QChar(0xFDD0) +
                             QChar(0xD800) + QStringLiteral("\uFDD1\u2028\uFEFF\rz");
        ClipboardScope scope;
        scope.clipboard.content = text;
        editor_->editor().clear();
        editor_->setFocus();
        if (in == QLatin1String("F6")) {
            QTest::keyClick(editor_, Qt::Key_F6);
        } else if (in == QLatin1String("Ctrl+V")) {
            QTest::keyClick(editor_, Qt::Key_V, Qt::ControlModifier);
        } else if (in == QLatin1String("Shift+Insert")) {
            QTest::keyClick(editor_, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (in == QLatin1String("menu Paste")) {
            QVERIFY(chooseFromMenu(EditorMenuCommand::Paste));
        } else {
            QMimeData data;
            data.setText(text);
            QWidget* target = editor_->viewport();
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
        QCOMPARE(Visible(this->text()), Visible(WithLfBreaks(text)));
        QCOMPARE(status(), QStringLiteral("Всего строк: 3"));

        scope.clipboard.content.clear();
        editor_->editor().selectAll();
        if (out == QLatin1String("F5"))
            QTest::keyClick(editor_, Qt::Key_F5);
        else if (out == QLatin1String("Ctrl+C"))
            QTest::keyClick(editor_, Qt::Key_C, Qt::ControlModifier);
        else if (out == QLatin1String("Ctrl+Insert"))
            QTest::keyClick(editor_, Qt::Key_Insert, Qt::ControlModifier);
        else if (out == QLatin1String("menu Copy"))
            QVERIFY(chooseFromMenu(EditorMenuCommand::Copy));
        else if (out == QLatin1String("menu Cut"))
            QVERIFY(chooseFromMenu(EditorMenuCommand::Cut));
        else if (out == QLatin1String("Ctrl+X"))
            QTest::keyClick(editor_, Qt::Key_X, Qt::ControlModifier);
        else
            QTest::keyClick(editor_, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(Visible(scope.clipboard.content), Visible(WithLfBreaks(text)));
        const bool cut = out.contains(QLatin1String("Cut")) || out.contains(QLatin1Char('X')) ||
                         out.contains(QLatin1String("Delete"));
        QCOMPARE(Visible(this->text()), cut ? QString() : Visible(WithLfBreaks(text)));
    }

    void tabReplacesASelectionOfSeveralLines()
    {
        editor_->setPlainText(QStringLiteral("one\ntwo\nthree"));
        editor_->setFocus();
        Select(*editor_, 2, 9); // "e\ntwo\nt"
        QTest::keyClick(editor_, Qt::Key_Tab);
        QCOMPARE(text(), QStringLiteral("on\three"));
        QCOMPARE(QApplication::focusWidget(), editor_);
    }

    void tabIntoTheEditorKeepsCaretAndSelection_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab from the control before") << false;
        QTest::newRow("Shift+Tab from the prefix field") << true;
    }

    void tabIntoTheEditorKeepsCaretAndSelection()
    {
        QFETCH(bool, backwards);
        editor_->setPlainText(QStringLiteral("first line\nsecond line"));
        Select(*editor_, 14, 3);
        // The control before the editor in the tab order, or the prefix field after it.
        QWidget* from = form_->Edit_Befor;
        if (!backwards) {
            from = editor_->previousInFocusChain();
            while (from != editor_ && !(from->isVisible() && from->isEnabled() &&
                                        (from->focusPolicy() & Qt::TabFocus)))
                from = from->previousInFocusChain();
            QVERIFY(from != editor_);
        }
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        if (backwards)
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(from, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor_));
        QCOMPARE(editor_->send(SCI_GETANCHOR), 14);
        QCOMPARE(editor_->send(SCI_GETCURRENTPOS), 3);
        QCOMPARE(text(), QStringLiteral("first line\nsecond line"));
    }

    void enterInsertsLf()
    {
        editor_->setPlainText(QStringLiteral("ab"));
        editor_->setFocus();
        Select(*editor_, 1, 1);
        QTest::keyClick(editor_, Qt::Key_Return);
        QTest::keyClick(editor_, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(text(), QStringLiteral("a\n\nb"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 3"));
    }

    // What an input method asks around the caret is the caret's line, never the text before or
    // after it: in a text of many lines without an empty one, at its end, between two lines and
    // with a selection reaching back over a break. Offsets are UTF-16 units of the line.
    void inputMethodQueriesAnswerFromTheCaretsLine_data()
    {
        QTest::addColumn<int>("anchorBack"); // bytes from the caret back to the anchor
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("anchor");
        QTest::newRow("at the end") << 0 << QStringLiteral("ж last") << QString() << 6;
        QTest::newRow("selection over a break") << 12 << QStringLiteral("ж last") << QString() << 0;
    }
    void inputMethodQueriesAnswerFromTheCaretsLine()
    {
        QFETCH(int, anchorBack);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, anchor);
        QString body;
        for (int line = 0; line < 20000; ++line)
            body += QStringLiteral("line %1 of a text with no empty line\n").arg(line);
        editor_->setPlainText(body + QStringLiteral("ж last"));
        editor_->setFocus();
        const auto end = editor_->send(SCI_GETLENGTH);
        editor_->send(SCI_SETSEL, end - anchorBack, end);
        QCOMPARE(editor_->inputMethodQuery(Qt::ImSurroundingText).toString(), before + after);
        QCOMPARE(editor_->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), before);
        QCOMPARE(editor_->inputMethodQuery(Qt::ImTextAfterCursor).toString(), after);
        QCOMPARE(editor_->inputMethodQuery(Qt::ImCursorPosition).toInt(), int(before.size()));
        QCOMPARE(editor_->inputMethodQuery(Qt::ImAnchorPosition).toInt(), anchor);
    }

    // A character an input method composes goes in at the caret as typing would: the preedit
    // text is shown meanwhile but never kept, the commit is one undo step and raises the change
    // event.
    void anInputMethodsCommitGoesInAtTheCaret()
    {
        editor_->setPlainText(QStringLiteral("ab\ncd"));
        editor_->setFocus();
        editor_->send(SCI_GOTOPOS, 4);
        QInputMethodEvent preedit(QStringLiteral("ни"), {});
        QApplication::sendEvent(editor_, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("ё"));
        QApplication::sendEvent(editor_, &commit);
        QCOMPARE(text(), QStringLiteral("ab\ncёd"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));
        QVERIFY(editor_->editor().canUndo());
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), QStringLiteral("ab\ncd"));
    }

    void typingAndPastingCanBeUndone_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("typing") << "typing";
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
    }

    void typingAndPastingCanBeUndone()
    {
        QFETCH(QString, way);
        ClipboardScope scope;
        scope.clipboard.content = QStringLiteral("P\r\nQ");
        editor_->setPlainText(QStringLiteral("start"));
        editor_->setFocus();
        QVERIFY(!editor_->editor().canUndo());
        // Typing over a selection would be two steps: the replaced selection, then the rest.
        Select(*editor_, 2, way == QLatin1String("typing") ? 2 : 3);
        if (way == QLatin1String("typing"))
            QTest::keyClicks(editor_, QStringLiteral("xyz"));
        else if (way == QLatin1String("Ctrl+V"))
            QTest::keyClick(editor_, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(editor_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(text(), way == QLatin1String("typing") ? QStringLiteral("stxyzart")
                                                        : QStringLiteral("stP\nQrt"));
        QVERIFY(editor_->editor().canUndo());
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), QStringLiteral("start"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 1"));
    }

    void commandsLeaveNoUndoStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("open (F3)") << int(Qt::Key_F3);
        QTest::newRow("number (F9)") << int(Qt::Key_F9);
        QTest::newRow("new (F4)") << int(Qt::Key_F4);
    }

    // A new text replaces the old one whole: no undo step brings back the old text or a part.
    void commandsLeaveNoUndoStep()
    {
        QFETCH(int, key);
        WriteFile(path("in.txt"), "from\r\nthe file\r\n");
        editor_->setPlainText(QStringLiteral("old"));
        editor_->setFocus();
        QTest::keyClicks(editor_, QStringLiteral("typed "));
        QVERIFY(editor_->editor().canUndo());
        DialogScript dialogs;
        dialogs.answers << path("in.txt");
        QTest::keyClick(editor_, Qt::Key(key));
        const QString after = text();
        QVERIFY(after != QStringLiteral("typed old"));
        QVERIFY(!editor_->editor().canUndo());
        QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), after);
    }

    void contextMenuItems_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("anchor"); // in "abc", which the editor holds
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");      // afterwards
        QTest::addColumn<QString>("clipboard"); // afterwards; it held "X\r\nY"
        QTest::addColumn<QString>("selected");  // afterwards
        using C = EditorMenuCommand;
        QTest::newRow("Undo") << int(C::Undo) << 1 << 2 << true << "ab"
                              << "X\r\nY"
                              << "";
        QTest::newRow("Cut") << int(C::Cut) << 1 << 2 << true << "ax"
                             << "b"
                             << "";
        QTest::newRow("Copy") << int(C::Copy) << 1 << 2 << true << "abx"
                              << "b"
                              << "b";
        QTest::newRow("Paste") << int(C::Paste) << 1 << 2 << true << "aX\nYx"
                               << "X\r\nY"
                               << "";
        QTest::newRow("Delete") << int(C::Delete) << 1 << 2 << true << "ax"
                                << "X\r\nY"
                                << "";
        QTest::newRow("Select All") << int(C::SelectAll) << 1 << 1 << true << "abx"
                                    << "X\r\nY"
                                    << "abx";
        QTest::newRow("Cut without a selection") << int(C::Cut) << 1 << 1 << false << "abx"
                                                 << "X\r\nY"
                                                 << "";
        QTest::newRow("Copy without a selection") << int(C::Copy) << 1 << 1 << false << "abx"
                                                  << "X\r\nY"
                                                  << "";
        QTest::newRow("Delete without a selection") << int(C::Delete) << 1 << 1 << false << "abx"
                                                    << "X\r\nY"
                                                    << "";
    }

    // The editor holds "ab" with "x" typed at its end, then the selection is set (byte positions
    // in "abx"; Undo's row selects after the typing, which the undo takes away).
    void contextMenuItems()
    {
        QFETCH(int, command);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QFETCH(QString, selected);
        ClipboardScope scope;
        scope.clipboard.content = QStringLiteral("X\r\nY");
        editor_->setPlainText(QStringLiteral("ab"));
        editor_->setFocus();
        Select(*editor_, 2, 2);
        QTest::keyClicks(editor_, QStringLiteral("x"));
        Select(*editor_, anchor, caret);
        QCOMPARE(chooseFromMenu(EditorMenuCommand(command)), enabled);
        QCOMPARE(this->text(), text);
        QCOMPARE(scope.clipboard.content, clipboard);
        QCOMPARE(SelectedText(*editor_), selected);
        QCOMPARE(status(),
                 QStringLiteral("Всего строк: %1").arg(text.count(QLatin1Char('\n')) + 1));
    }

    void undoAndSelectAllAreOffWhenThereIsNothingToDo()
    {
        editor_->setPlainText(QString());
        QVERIFY(!chooseFromMenu(EditorMenuCommand::Undo));
        QVERIFY(!chooseFromMenu(EditorMenuCommand::SelectAll));
        QVERIFY(chooseFromMenu(EditorMenuCommand::Paste));
    }

    // A text dragged from another program goes in where it is dropped, its CR LF breaks as LF,
    // the selection elsewhere left in the text.
    void aDroppedTextGoesInAtTheDropPoint()
    {
        editor_->setPlainText(QStringLiteral("abcd\nefgh"));
        Select(*editor_, 0, 1);
        const QPoint at(static_cast<int>(editor_->send(SCI_POINTXFROMPOSITION, 0, 7)) + 1,
                        static_cast<int>(editor_->send(SCI_POINTYFROMPOSITION, 0, 7)) + 2);
        QMimeData data;
        data.setText(QStringLiteral("p\r\nq"));
        QWidget* target = editor_->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(text(), QStringLiteral("abcd\nefp\nqgh"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 3"));
    }
};

QTEST_MAIN(EditorViewTest)
#include "EditorView_test.moc"
