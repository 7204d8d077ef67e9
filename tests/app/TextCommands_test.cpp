// The commands on the text: number, new, open, save, copy, paste, the editor's clipboard keys and
// the status line, with their failures.

#include "core/AtomicFile.h"
#include "core/Numbering.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/HeldThreads.h"
#include "tests/support/NumberingModel.h"

#include <QAccessible>
#include <QCompleter>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

using namespace torvane;
using namespace torvane::testing;

namespace {

// The shape of the application's override cursor: the arrow when none is set.
Qt::CursorShape OverrideShape()
{
    // Turns the absence of an override cursor into the arrow, so tests can compare shapes without
    // checking for null.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// A text of lines spread over several of the pieces the window reads and writes big texts in
// (a megabyte each), with empty and blank lines among them, also at the pieces' seams.
QByteArray PieceSpanningText()
{
    QByteArray text;
    // Lines are added until the text passes three megabytes plus 5000 bytes, so it reaches into a
    // fourth piece. Index 3 (and each seventh after) gives an empty line, and index 5 (and each
    // eleventh, unless already empty) gives a line of a space and a tab. The Cyrillic letters take
    // two bytes each in UTF-8.
    for (int i = 0; text.size() < 3 * (1 << 20) + 5000; ++i) {
        if (i % 7 == 3)
            text += "\r\n";
        else if (i % 11 == 5)
            text += " \t\r\n";
        else
            text += "line " + QByteArray::number(i) + " строка\r\n";
    }
    // The last line has no break, so the end of the text is also covered.
    return text + "last";
}

// Sends a drag of data to target, entering and dropping; true when the target took the drop.
bool DropOn(QWidget* target, QMimeData* data, Qt::DropActions actions = Qt::CopyAction)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag without a drop, as a real drag would.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The return value tells whether the target accepted the drop event itself, separately from
    // the enter.
    return drop.isAccepted();
}

QMimeData* UrlData(const QList<QUrl>& urls)
{
    // The caller owns the returned object; the tests delete it or hold it in a unique_ptr.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
// A text of lines numbered lines with CR LF breaks: long enough (about 40 MB for two million
// lines) that a long command on it is still running when its progress first shows.
QByteArray ManyLines(int lines)
{
    QByteArray text;
    text.reserve(lines * 24);
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + " строка\r\n";
    return text;
}

// Watches the progress dialogs of long commands with no delay before they show: counts each
// showing and hands each dialog, once shown, to whenShown from a zero-timer, so that it acts
// from within the command's run.
class ProgressWatch : public QObject
{
public:
    explicit ProgressWatch(std::function<void(QProgressDialog&)> whenShown = {})
        : whenShown_(std::move(whenShown))
    {
        // Keeps the delay it replaces so the destructor can put it back. With a zero delay, long
        // commands show their dialog as soon as they start.
        previousDelay_ = SetProgressDelay(0);
        // The filter sits on the application, so it sees the Show event of every widget, including
        // progress dialogs it holds no pointer to.
        qApp->installEventFilter(this);
    }
    ~ProgressWatch() override
    {
        // Undoes the constructor in reverse order: first no more events are watched, then the
        // previous delay returns.
        qApp->removeEventFilter(this);
        SetProgressDelay(previousDelay_);
    }
    // Counts every progress dialog shown while the watch lives, whether or not a callback was
    // given.
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched)) {
                ++shown;
                if (whenShown_)
                    QTimer::singleShot(0, dialog, [this, dialog] { whenShown_(*dialog); });
            }
        }
        // Never swallows an event; the dialog still shows normally.
        return false;
    }

private:
    std::function<void(QProgressDialog&)> whenShown_;
    int previousDelay_ = 0;
};

} // namespace

class TextCommandsTest : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every test function of the class, so a file written by one test
    // remains for the later ones.
    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
    TForm1* form_ = nullptr;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString status() const { return form_->Lab_Count->text(); }

private slots:
    // Qt calls this before each test function and before each data row, so every case starts with
    // a new window whose settings file lies in the shared folder.
    void init()
    {
        program_ = std::make_unique<Program>(path("Torvane.ini"));
        form_ = program_->form1.get();
        QVERIFY(program_->showAndActivate());
    }
    void cleanup()
    {
        // The window is destroyed before the next init builds another, and form_ is cleared so no
        // test reaches the destroyed form.
        program_.reset();
        form_ = nullptr;
    }

    void numberingReplacesTheTextAndShowsTheResult()
    {
        form_->REdit->setPlainText(QStringLiteral("a\n\nb\n   \nc"));
        // Item 1 keeps empty and blank lines without numbers, and the counter does not advance
        // over them. Five lines give three numbers, and a final break is added.
        form_->RGr_Empty->setItemIndex(1);
        form_->Commands().TBut_NumClick();
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("1. a\n\n2. b\n   \n3. c\n"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 5, из них пронумеровано: 3"));

        // Options are read at each command; no option group chosen removes and pads.
        form_->REdit->setPlainText(QStringLiteral("x\n\ny\n\n\n\n\n\n\n\nz"));
        form_->RGr_Empty->setItemIndex(-1);
        form_->RGr_Align->setItemIndex(-1);
        form_->Edit_Befor->setText(QStringLiteral("["));
        form_->Edit_After->setText(QStringLiteral("] "));
        form_->Commands().TBut_NumClick();
        // After the empty lines are removed, three lines remain, yet the numbers are padded to two
        // digits. The width comes from the eleven lines the text had before the removal.
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("[ 1] x\n[ 2] y\n[ 3] z\n"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 3, из них пронумеровано: 3"));
    }

    void eachOptionItemChoosesItsRule_data()
    {
        QTest::addColumn<int>("emptyItem");
        QTest::addColumn<int>("alignItem");
        QTest::addColumn<QString>("expectedStart");
        // Item 0 numbers the empty line too, leaving "2. " with nothing after the suffix.
        QTest::newRow("Нумеровать, По левому краю") << 0 << 0 << "1. a\n2. \n3. b\n";
        QTest::newRow("Пропускать") << 1 << 0 << "1. a\n\n2. b\n";
        QTest::newRow("Удалять") << 2 << 0 << "1. a\n2. b\n";
        QTest::newRow("no empty-line item deletes") << -1 << 0 << "1. a\n2. b\n";
        // Ten lines need two digits, so right alignment adds one space before each one-digit
        // number.
        QTest::newRow("По правому краю") << 0 << 1 << " 1. a\n 2. \n 3. b\n";
        QTest::newRow("no alignment item pads") << 0 << -1 << " 1. a\n 2. \n 3. b\n";
    }

    void eachOptionItemChoosesItsRule()
    {
        QFETCH(int, emptyItem);
        QFETCH(int, alignItem);
        QFETCH(QString, expectedStart);
        // Ten lines, the second empty: wide enough for padding to show.
        form_->REdit->setPlainText(QStringLiteral("a\n\nb\nc\nd\ne\nf\ng\nh\ni"));
        form_->RGr_Empty->setItemIndex(emptyItem);
        form_->RGr_Align->setItemIndex(alignItem);
        form_->Commands().TBut_NumClick();
        const QString numbered = form_->REdit->toPlainText();
        // Only the start is compared because the three lines it covers are enough to show which
        // rules were applied.
        QVERIFY2(numbered.startsWith(expectedStart), qPrintable(numbered));
    }

    void numberingKeepsNoBreakSpacesAndLongLines()
    {
        const QString nbsp = QString(QChar(0x00A0));
        const QString longLine(100000, QLatin1Char('w'));
        // The first line holds only a no-break space, the second only a tab, and the third is
        // 100000 characters long.
        form_->REdit->setPlainText(nbsp + QStringLiteral("\n\t\n") + longLine);
        form_->RGr_Empty->setItemIndex(2);
        form_->RGr_Align->setItemIndex(0);
        form_->Commands().TBut_NumClick();
        // With item 2, the tab-only line is removed as blank, but the no-break-space line is kept
        // and numbered as text. The no-break space is swapped for "~" so that a failing comparison
        // is readable.
        QCOMPARE(form_->REdit->toPlainText().replace(QChar(0x00A0), QLatin1Char('~')),
                 QStringLiteral("1. ~\n2. ") + longLine + QStringLiteral("\n"));
    }

    void lineCountRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one line") << "abc"
                                  << "Всего строк: 1";
        QTest::newRow("a final break opens no line") << "abc\n"
                                                     << "Всего строк: 1";
        QTest::newRow("two breaks") << "abc\n\n"
                                    << "Всего строк: 2";
        QTest::newRow("empty text") << ""
                                    << "Всего строк: 0";
    }

    void lineCountRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Setting "x" first makes each row's text, the empty one included, differ from what the
        // editor held before, so the status is recomputed.
        form_->REdit->setPlainText(QStringLiteral("x"));
        form_->REdit->setPlainText(text);
        QCOMPARE(status(), expected);
    }

    void typingUpdatesTheCount()
    {
        QTest::keyClicks(form_->REdit, QStringLiteral("ab"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 1"));
        // Return opens a second line, but the count only reaches 2 once "c" is typed on it.
        QTest::keyClick(form_->REdit, Qt::Key_Return);
        QTest::keyClicks(form_->REdit, QStringLiteral("c"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));
    }

    void newEmptiesTheEditorAndTheStatus()
    {
        form_->REdit->setPlainText(QStringLiteral("a\nb"));
        form_->Commands().TBut_NewClick();
        QCOMPARE(form_->REdit->toPlainText(), QString());
        // New clears the status line entirely instead of showing "Всего строк: 0", and a second
        // New on an empty editor leaves it cleared.
        QCOMPARE(status(), QString());
        form_->Commands().TBut_NewClick();
        QCOMPARE(status(), QString());
    }

    void openReadsEveryBreakStyleAndSaveWritesCrLf()
    {
        // The file mixes LF, CR and CR LF breaks and has no final break. The script's answers are
        // used in order: the first for Open, the second for Save.
        WriteFile(path("lf.txt"), "one\ntwo\rthree\r\nfour");
        DialogScript dialogs;
        dialogs.answers << path("lf.txt") << path("out");
        form_->Commands().TBut_OpenClick();
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 4"));
        form_->Commands().TBut_SaveClick();
        // The save dialog adds the default extension to a name typed without one.
        QCOMPARE(ReadFile(path("out.txt")), QByteArray("one\r\ntwo\r\nthree\r\nfour"));
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
    }

    void savingAfterNumberingEndsWithCrLf()
    {
        form_->REdit->setPlainText(QStringLiteral("a\nb"));
        form_->Commands().TBut_NumClick();
        DialogScript dialogs;
        dialogs.answers << path("numbered.txt");
        form_->Commands().TBut_SaveClick();
        // Numbering ended the text with a break, so the saved file ends with CR LF. The status is
        // unchanged by saving.
        QCOMPARE(ReadFile(path("numbered.txt")), QByteArray("1. a\r\n2. b\r\n"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));
    }

    void filesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // Each row is read, shown, and saved back to a new file byte for byte, so the encoding
        // found on opening is also used for saving.
        QTest::newRow("utf-8") << QByteArray("Привет\r\n") << QStringLiteral("Привет\n");
        QTest::newRow("utf-8 with bom")
            << QByteArray("\xEF\xBB\xBFok\r\n") << QStringLiteral("ok\n");
        // Byte 0x98 shows as U+0098 and is written back as the same single byte.
        QTest::newRow("windows-1251") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\x98\r\n")
                                      << QStringLiteral("Привет\n\u0098\n");
        QTest::newRow("utf-16 le")
            << QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10) << QStringLiteral("hi\n");
        // Bytes that are not valid UTF-8 are shown as the five characters the row lists. The file
        // must still come back unchanged, NUL included.
        QTest::newRow("binary bytes") << QByteArray("\x00\xFF\x80 \r\n", 6)
                                      << QString::fromUtf8("\0\u044f\u0402 \n", 7).left(5);
    }

    void filesKeepTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        WriteFile(path("in.txt"), bytes);
        DialogScript dialogs;
        dialogs.answers << path("in.txt") << path("again.txt");
        form_->Commands().TBut_OpenClick();
        QCOMPARE(form_->REdit->toPlainText(), shown);
        form_->Commands().TBut_SaveClick();
        QCOMPARE(ReadFile(path("again.txt")), bytes);
    }

    void a1251TextGainingAForeignCharacterIsSavedAsUtf8()
    {
        // The single byte is read as Windows-1251. The arrow used as suffix cannot be written in
        // that encoding, so the save switches the whole file to UTF-8, the Cyrillic letter
        // included.
        WriteFile(path("cp.txt"), "\xE0\r\n");
        DialogScript dialogs;
        dialogs.answers << path("cp.txt") << path("cp-out.txt");
        form_->Commands().TBut_OpenClick();
        form_->Edit_After->setText(QStringLiteral("→"));
        form_->Commands().TBut_NumClick();
        form_->Commands().TBut_SaveClick();
        QCOMPARE(ReadFile(path("cp-out.txt")), QByteArray("1→а\r\n"));
    }

    void cancellingChangesNothing()
    {
        form_->REdit->setPlainText(QStringLiteral("keep"));
        form_->Lab_Count->setText(QStringLiteral("status"));
        // With no answers queued, both dialogs are cancelled. The count of offered names shows
        // that both were really shown.
        DialogScript dialogs;
        form_->Commands().TBut_OpenClick();
        form_->Commands().TBut_SaveClick();
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(status(), QStringLiteral("status"));
        QCOMPARE(dialogs.offered.size(), 2);
    }

    void aCancelledLongCommandLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("cancel");
        // Three commands times three ways of cancelling give nine rows.
        for (const char* command : {"open", "paste", "number"}) {
            // Esc as soon as the command runs, before its progress shows; Esc to the progress
            // window once it shows; its Cancel button clicked.
            for (const char* cancel : {"Esc at once", "Esc once shown", "Cancel button"})
                QTest::addRow("%s, %s", command, cancel)
                    << QString::fromLatin1(command) << QString::fromLatin1(cancel);
        }
    }

    void aCancelledLongCommandLeavesEverythingAsItWas()
    {
        QFETCH(QString, command);
        QFETCH(QString, cancel);
        const QByteArray big = ManyLines(2000000);
        // The shared folder keeps the two files between rows, so the 40-megabyte texts are written
        // only by the first row.
        if (!QFile::exists(path("big.txt"))) {
            // The byte-order mark makes big.txt open as UTF-8, unlike the Windows-1251 text
            // already in the editor, so a wrongly finished open would change the recorded
            // encoding.
            WriteFile(path("big.txt"), "\xEF\xBB\xBF" + big);
            // The same lines in Windows-1251, "строка" in its bytes.
            WriteFile(path("big-1251.txt"),
                      QByteArray(big).replace("строка", "\xF1\xF2\xF0\xEE\xEA\xE0"));
        }
        // Before: a long text from a Windows-1251 file, with one typed character to undo.
        {
            // This script is scoped so that its single answer is used by this open only and does
            // not reach the script made below.
            DialogScript dialogs;
            dialogs.answers << path("big-1251.txt");
            form_->Commands().TBut_OpenClick();
        }
        QCOMPARE(form_->textEncoding(), TextEncoding::Windows1251);
        const std::string opened = EditorContent(*form_->REdit);
        // The editor holds the file's lines with LF breaks.
        QVERIFY(opened == QByteArray(big).replace("\r\n", "\n").toStdString());
        Select(*form_->REdit, 0, 0);
        // The typed "x" gives exactly one undo step, which the end of the test takes back.
        QTest::keyClicks(form_->REdit, QStringLiteral("x"));
        const std::string before = EditorContent(*form_->REdit);
        QVERIFY(before == "x" + opened);
        // A selection made backwards, as Shift+Left makes it: the next key replaces just that.
        Select(*form_->REdit, 9, 4);
        QVERIFY(form_->REdit->editor().canUndo());
        form_->Lab_Count->setText(QStringLiteral("status"));
        ClipboardScope clipboard;
        // The clipboard holds the long text, so a paste is also slow enough to be cancelled.
        clipboard.clipboard.content = QString::fromUtf8(big);
        DialogScript dialogs;
        // This answer is used only by the open row; the other rows leave it unused.
        dialogs.answers << path("big.txt");
        ErrorRecorder errors;

        // From within the run: a key typed into the editor, a click in it and F4 to the window,
        // each of which would change the editor, then the cancel.
        bool typedInRun = false;
        // dialog is null on the "Esc at once" path, where the cancel comes before any progress
        // shows.
        const auto typeAndCancel = [&](QProgressDialog* dialog) {
            QTest::keyClick(form_->REdit, Qt::Key_A);
            QTest::mouseClick(form_->REdit->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(40, 5));
            QTest::keyClick(form_, Qt::Key_F4);
            typedInRun = true;
            if (!dialog) {
                // The offscreen platform may leave no window active while the command runs.
                QWidget* active = QApplication::activeWindow();
                // The Escape is posted, not sent, so it is delivered by the event loop turning
                // inside the command, as a real key press would be.
                QCoreApplication::postEvent(
                    active ? active : form_,
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            } else if (cancel == QLatin1String("Esc once shown")) {
                QCoreApplication::postEvent(
                    dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            } else {
                // The progress dialog's push button is its Cancel button.
                auto* button = dialog->findChild<QPushButton*>();
                QVERIFY(button);
                // The button shows whole: inside the dialog, at least as tall as its text needs.
                QVERIFY(dialog->rect().contains(button->geometry()));
                QVERIFY(button->height() >= button->sizeHint().height());
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // Releasing the held work after the cancel ensures the command can never finish before
            // being cancelled.
            test::LetHeldThreadsGo();
        };
        const bool atOnce = cancel == QLatin1String("Esc at once");
        // On the "Esc at once" path, the watch only sets the zero delay and counts; the timer
        // below does the typing and the cancel.
        ProgressWatch watch([&](QProgressDialog& dialog) {
            if (!atOnce)
                typeAndCancel(&dialog);
        });
        // Nothing between the trigger and the command's run takes events: the zero-timer fires
        // within the run.
        if (atOnce)
            QTimer::singleShot(0, form_, [&] { typeAndCancel(nullptr); });
        // The command's work waits until the cancel is made, however fast the machine.
        test::HoldNewThreads();
        // The commands are started through their actions, as a menu or key would start them.
        if (command == QLatin1String("open"))
            form_->N_Open->trigger();
        else if (command == QLatin1String("paste"))
            form_->N_Paste->trigger();
        else
            form_->N_Numb->trigger();

        // Proves that the keys, click and cancel were given while the command ran, not after it.
        QVERIFY(typedInRun);
        QCOMPARE(errors.messages, QStringList());
        // The text, the status, the encoding, the selection and the cursor must all match what was
        // there before the command.
        QVERIFY(EditorContent(*form_->REdit) == before);
        QCOMPARE(status(), QStringLiteral("status"));
        QCOMPARE(form_->textEncoding(), TextEncoding::Windows1251);
        // These are the editor's raw anchor and caret, so the backward direction of the selection
        // is checked, not just its extent.
        QCOMPARE(form_->REdit->send(SCI_GETANCHOR), std::intptr_t(9));
        QCOMPARE(form_->REdit->send(SCI_GETCURRENTPOS), std::intptr_t(4));
        QVERIFY(!QGuiApplication::overrideCursor());
        // The undo history is the one from before: one step takes the typed character away.
        QVERIFY(form_->REdit->editor().canUndo());
        // Exactly one undo step remains, the typed "x". The command's own work left nothing in the
        // history.
        form_->REdit->editor().undo();
        QVERIFY(EditorContent(*form_->REdit) == opened);
        QVERIFY(!form_->REdit->editor().canUndo());
    }

    void nothingAskedThroughAccessibilityRunsInsideACommand()
    {
        // What a screen reader or a voice-control tool asks while F9 runs: the buttons New and
        // Open pressed, a part of the editor's text deleted, a selection and a caret move.
        const QByteArray big = ManyLines(2000000).replace("\r\n", "\n");
        form_->REdit->setPlainText(QString::fromUtf8(big));
        // A selection set before the run; the accessibility requests below try to move and change
        // it.
        Select(*form_->REdit, 3, 7);
        DialogScript dialogs;
        // This answer would be used if the Open press got through. The count of offered names
        // checks that it was not.
        dialogs.answers << path("never-opened.txt");
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(form_->REdit);
        QVERIFY(editor && editor->editableTextInterface() && editor->textInterface());
        const auto buttonOf = [&](QAction* action) {
            return QAccessible::queryAccessibleInterface(form_->ToolBar1->widgetForAction(action));
        };
        // Before the run, each toolbar button offers a press action, so an empty list during the
        // run shows the command withdrew it.
        for (QAction* action : {form_->TBut_New, form_->TBut_Open, form_->TBut_Num}) {
            QAccessibleInterface* button = buttonOf(action);
            QVERIFY(button && button->actionInterface());
            QCOMPARE(button->role(), QAccessible::PushButton);
            QCOMPARE(button->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
        }

        QStringList actionsInRun;
        bool askedInRun = false;
        // Every request is made from inside the numbering run, once its progress shows.
        ProgressWatch watch([&](QProgressDialog&) {
            for (QAction* action : {form_->TBut_New, form_->TBut_Open}) {
                QAccessibleActionInterface* press = buttonOf(action)->actionInterface();
                actionsInRun += press->actionNames();
                press->doAction(QAccessibleActionInterface::pressAction());
            }
            // Deleting 41 characters and inserting "typed" would change the start of the text. The
            // check of the first numbered line below shows that neither took effect.
            editor->editableTextInterface()->deleteText(0, 41);
            editor->editableTextInterface()->insertText(0, QStringLiteral("typed"));
            editor->textInterface()->setSelection(0, 0, 2);
            editor->textInterface()->setCursorPosition(10);
            askedInRun = true;
            test::LetHeldThreadsGo();
        });
        test::HoldNewThreads();
        form_->N_Numb->trigger();
        // A press would come from a timer once asked: the window's loop runs it now if it can.
        QTest::qWait(300);

        QVERIFY(askedInRun);
        QCOMPARE(actionsInRun, QStringList());
        QCOMPARE(dialogs.offered.size(), 0);
        const std::string numbered = EditorContent(*form_->REdit);
        // Comparing with rfind at position 0 checks the start of the text. Two million needs seven
        // digits, so number 1 is padded with six spaces.
        QVERIFY(numbered.rfind("      1. line 0 строка\n", 0) == 0);
        // The numbered text is longer than the plain one, so numbering covered the whole text and
        // not a part left after a deletion.
        QVERIFY(numbered.size() > static_cast<std::size_t>(big.size()));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2000000, из них пронумеровано: 2000000"));
        // The command over, the buttons can be pressed again.
        QCOMPARE(buttonOf(form_->TBut_New)->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        buttonOf(form_->TBut_New)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        // QTRY waits for the press to arrive from its timer. New then empties the editor to no
        // lines.
        QTRY_COMPARE(form_->REdit->editor().lineCount(), std::uint64_t(0));
    }

    void aShortCommandShowsNoProgress()
    {
        // The callback releases held work whenever a dialog shows, so the long command below
        // cannot stall.
        ProgressWatch watch([](QProgressDialog&) { test::LetHeldThreadsGo(); });
        // The watch shows progress at once; the short command runs with the designed delay, which
        // it ends well within even on a busy machine.
        const int noDelay = SetProgressDelay(kProgressDelayMs);
        form_->REdit->setPlainText(QStringLiteral("a\nb"));
        form_->N_Numb->trigger();
        SetProgressDelay(noDelay);
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("1. a\n2. b\n"));
        QCOMPARE(watch.shown, 0);

        // A long one that is not cancelled shows its progress and ends with the whole text.
        form_->REdit->setPlainText(QString::fromUtf8(ManyLines(2000000).replace("\r\n", "\n")));
        test::HoldNewThreads();
        form_->N_Numb->trigger();
        // With a zero delay, the long command shows its progress exactly once and still numbers up
        // to the last of its two million lines.
        QCOMPARE(watch.shown, 1);
        QVERIFY(form_->REdit->toPlainText().endsWith(QStringLiteral(". line 1999999 строка\n")));
    }

    void eachDialogRemembersItsOwnLastName()
    {
        WriteFile(path("first.txt"), "1");
        DialogScript dialogs;
        // The two answers serve the first open and the first save; the open and save after them
        // find no answer and are cancelled.
        dialogs.answers << path("first.txt") << path("saved.txt");
        form_->Commands().TBut_OpenClick();
        form_->Commands().TBut_SaveClick();
        form_->Commands().TBut_OpenClick(); // cancelled
        form_->Commands().TBut_SaveClick(); // cancelled
        // offered records the name each dialog started with. The open dialog starts at the file it
        // last opened, and the save dialog at the file it last saved.
        QCOMPARE(dialogs.offered.size(), 4);
        QVERIFY(!dialogs.offered[1].endsWith(QStringLiteral(".txt"))); // no name at first use
        QCOMPARE(dialogs.offered[2], path("first.txt"));
        QCOMPARE(dialogs.offered[3], path("saved.txt"));

        // A name typed into a dialog that was then cancelled is not offered next time.
        form_->OD->selectFile(path("typed-then-cancelled.txt"));
        form_->Commands().TBut_OpenClick();
        QCOMPARE(dialogs.offered.last(), path("first.txt"));
    }

    void openingAMissingFileReportsAndChangesNothing()
    {
        form_->REdit->setPlainText(QStringLiteral("keep"));
        form_->Lab_Count->setText(QStringLiteral("status"));
        ErrorRecorder errors;
        DialogScript dialogs;
        dialogs.answers << path("missing.txt");
        form_->N_Open->trigger();
        // The error names the full path with a final full stop, and neither the editor nor the
        // status changes.
        QCOMPARE(errors.messages, QStringList{"Cannot open file " + path("missing.txt") + "."});
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(status(), QStringLiteral("status"));
        // The open dialog still offers the name that failed.
        form_->Commands().TBut_OpenClick();
        QCOMPARE(dialogs.offered.last(), path("missing.txt"));
    }

    void refusedSavesLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "no-such-folder/a.txt";
        QTest::newRow("directory in the file's place") << "a-directory.txt";
    }

    void refusedSavesLeaveTheOldFile()
    {
        QFETCH(QString, target);
        // The folder is made for both rows; the first row relies on no-such-folder not existing.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("a-directory.txt")));
        form_->REdit->setPlainText(QStringLiteral("text"));
        form_->Lab_Count->setText(QStringLiteral("status"));
        ErrorRecorder errors;
        DialogScript dialogs;
        dialogs.answers << dir_.filePath(target);
        form_->N_Save->trigger();
        // Both a missing folder and a directory in the file's place give the same "Cannot create
        // file" message with the full path.
        QCOMPARE(errors.messages, QStringList{"Cannot create file " + dir_.filePath(target) + "."});
        QCOMPARE(status(), QStringLiteral("status"));
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("text"));
    }

    void aFullDiskDuringSaveLeavesTheOldFileWhole()
    {
        const QString mountPoint = path("small-disk");
        QVERIFY(QDir().mkpath(mountPoint));
        // Mounting needs privileges, so the test is skipped where mount is refused. The 64 KB size
        // is far below the 200000 bytes to be saved.
        if (::mount("none", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a small tmpfs is not allowed here");
        const QString target = mountPoint + QStringLiteral("/old.txt");
        WriteFile(target, "old text\r\n");
        form_->REdit->setPlainText(QString(200000, QLatin1Char('x')));
        ErrorRecorder errors;
        DialogScript dialogs;
        dialogs.answers << target;
        form_->N_Save->trigger();
        const QByteArray after = ReadFile(target);
        // The folder is listed, hidden files included, before unmounting. Any partial file left by
        // the failed save would show up next to old.txt.
        const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
        ::umount(mountPoint.toLocal8Bit().constData());
        QCOMPARE(errors.messages, QStringList{QStringLiteral("Failed to Save Stream.")});
        QCOMPARE(after, QByteArray("old text\r\n"));
        QCOMPARE(left, QStringList{QStringLiteral("old.txt")});
    }

    void numberingAgreesWithTheListPassOnTextsOfSeveralPieces_data()
    {
        QTest::addColumn<int>("empty");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("number, right") << 0 << 1 << QString();
        QTest::newRow("skip, left") << 1 << 0 << QStringLiteral("№");
        QTest::newRow("remove, right") << 2 << 1 << QStringLiteral("[");
    }

    void numberingAgreesWithTheListPassOnTextsOfSeveralPieces()
    {
        QFETCH(int, empty);
        QFETCH(int, align);
        QFETCH(QString, prefix);
        // Overwrites the big.txt left by an earlier test in the shared folder with the
        // piece-spanning text.
        WriteFile(path("big.txt"), PieceSpanningText());
        DialogScript dialogs;
        dialogs.answers << path("big.txt") << path("big-out.txt");
        form_->Commands().TBut_OpenClick();
        // The whole text must survive the piece-by-piece read, with CR LF turned into LF.
        QCOMPARE(form_->REdit->toPlainText().toUtf8(), PieceSpanningText().replace("\r\n", "\n"));
        form_->RGr_Empty->setItemIndex(empty);
        form_->RGr_Align->setItemIndex(align);
        form_->Edit_Befor->setText(prefix);
        form_->Commands().TBut_NumClick();

        TextLines expected = SplitLines(PieceSpanningText().toStdString());
        // The row's integers are cast straight to the model's enums, so item indexes and enum
        // values must stay in the same order. The model numbers expected, which then holds the
        // lines the saved file must match.
        const NumberingResult result =
            model::NumberLines(expected, NumberingOptions{prefix.toStdString(), ". ",
                                                          static_cast<EmptyLineMode>(empty),
                                                          static_cast<NumberAlignment>(align)});
        QCOMPARE(status(), ToQString(NumberingResultText(result)));
        form_->Commands().TBut_SaveClick();
        // The window's numbering and save must produce exactly the bytes the model joins with CR
        // LF.
        QVERIFY(ReadFile(path("big-out.txt")) ==
                QByteArray::fromStdString(JoinLines(expected, "\r\n")));
        // The numbered text leaves no undo step that could bring back a part of the old text.
        QVERIFY(!form_->REdit->editor().canUndo());
        // Undo with no history changes nothing; the editor still holds as many lines as the model
        // produced.
        form_->REdit->editor().undo();
        QCOMPARE(form_->REdit->editor().lineCount(), std::uint64_t(expected.count()));
    }

    void commandsShowTheBusyCursorAndRestoreItOnEveryPath_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fails");
        QTest::newRow("open") << "open" << false;
        QTest::newRow("open of a missing file") << "open-missing" << true;
        QTest::newRow("paste") << "paste" << false;
        QTest::newRow("paste from a busy clipboard") << "paste-busy" << true;
        QTest::newRow("number") << "number" << false;
        QTest::newRow("save") << "save" << false;
        // A directory is placed where the file should be saved, so the save is refused.
        QTest::newRow("save refused") << "save-refused" << true;
    }

    void commandsShowTheBusyCursorAndRestoreItOnEveryPath()
    {
        QFETCH(QString, command);
        QFETCH(bool, fails);
        WriteFile(path("busy.txt"), "x\r\ny\r\n");
        form_->REdit->setPlainText(QStringLiteral("text"));
        ClipboardScope scope;
        scope.clipboard.content = QStringLiteral("pasted");
        QList<Qt::CursorShape> dialogShapes;
        DialogScript dialogs;
        // The runner replaces the real file dialog. It records the cursor shape while the dialog
        // is up, picks the next scripted answer and reports acceptance. answer holds the previous
        // runner, which is put back after the command.
        const FileDialogRunner answer = SetFileDialogRunner([&](QFileDialog& dialog) {
            dialogShapes << OverrideShape();
            dialog.selectFile(dialogs.answers.takeFirst());
            return true;
        });
        QList<Qt::CursorShape> shapesWhileChanging;
        const std::function<void()> change = form_->REdit->onChange;
        // Wraps the editor's change handler so that each change made by the command records the
        // cursor shape at that moment, then calls the previous handler.
        form_->REdit->onChange = [&shapesWhileChanging, &change] {
            shapesWhileChanging << OverrideShape();
            change();
        };
        QList<Qt::CursorShape> shapesAtTheBox;
        const ErrorReporter recordShape =
            SetErrorReporter([&shapesAtTheBox](const QString&, const QString&) {
                shapesAtTheBox << OverrideShape();
            });

        if (command.startsWith("open")) {
            dialogs.answers << (fails ? path("missing.txt") : path("busy.txt"));
            form_->N_Open->trigger();
        } else if (command.startsWith("paste")) {
            scope.clipboard.busy = fails;
            form_->N_Paste->trigger();
        } else if (command.startsWith("number")) {
            // Two empty lines are enough to number. Shapes recorded while the text was being set
            // are cleared, so only the numbering's changes count.
            form_->REdit->setPlainText(QString(2, QLatin1Char('\n')));
            shapesWhileChanging.clear();
            form_->N_Numb->trigger();
        } else {
            if (fails)
                QVERIFY(QDir().mkpath(path("dir-in-the-way.txt")));
            dialogs.answers << (fails ? path("dir-in-the-way.txt") : path("saved-busy.txt"));
            form_->N_Save->trigger();
        }
        // The handler, error reporter and dialog runner are put back before any check, so a
        // failing check cannot leave the wrappers in place.
        form_->REdit->onChange = change;
        SetErrorReporter(recordShape);
        SetFileDialogRunner(answer);

        // The dialog and the error box show the normal cursor; the work in between the busy one.
        for (const Qt::CursorShape shape : dialogShapes)
            QCOMPARE(shape, Qt::ArrowCursor);
        for (const Qt::CursorShape shape : shapesWhileChanging)
            QCOMPARE(shape, Qt::WaitCursor);
        // A failing command shows exactly one error box, under the arrow cursor; a successful one
        // shows none.
        QCOMPARE(shapesAtTheBox,
                 fails ? QList<Qt::CursorShape>{Qt::ArrowCursor} : QList<Qt::CursorShape>{});
        QVERIFY(!QGuiApplication::overrideCursor());
        // These three commands change the editor, so at least one shape must have been recorded;
        // save does not change the editor.
        if (command == "open" || command == "paste" || command == "number")
            QVERIFY(!shapesWhileChanging.isEmpty());
    }

    void aDroppedFileOpensAsThroughTheOpenDialog()
    {
        WriteFile(path("dropped.txt"), "\xCF\xF0\xE8\r\nb\rc\n");
        form_->REdit->setPlainText(QStringLiteral("old"));
        QMimeData* data = UrlData({QUrl::fromLocalFile(path("dropped.txt"))});
        // The drop also carries the URL as text. The window must open the file rather than insert
        // the URL.
        data->setText(QUrl::fromLocalFile(path("dropped.txt")).toString());
        // Anywhere on the window: the editor, a field, the window itself (toolbar, boxes).
        for (QWidget* target : {form_->REdit->viewport(), static_cast<QWidget*>(form_->Edit_After),
                                static_cast<QWidget*>(form_)}) {
            // Each target starts from the same state. The After field is checked afterwards to
            // show a drop on it opens the file and does not type into it.
            form_->REdit->setPlainText(QStringLiteral("old"));
            form_->Edit_After->setText(QStringLiteral(". "));
            QVERIFY2(DropOn(target, data), qPrintable(target->metaObject()->className()));
            // The file opens only after the drop returns, so QTRY waits for it.
            QTRY_COMPARE(form_->REdit->toPlainText(), QStringLiteral("При\nb\nc\n"));
            QCOMPARE(status(), QStringLiteral("Всего строк: 3"));
            QCOMPARE(form_->Edit_After->text(), QStringLiteral(". "));
        }
        // Saved in the encoding it came in, like a file opened through the dialog.
        DialogScript dialogs;
        dialogs.answers << path("dropped-out.txt");
        form_->Commands().TBut_SaveClick();
        // The file's bytes come back with every break as CR LF, a break added after "c" included.
        QCOMPARE(ReadFile(path("dropped-out.txt")), QByteArray("\xCF\xF0\xE8\r\nb\r\nc\r\n"));
        // The open dialog then starts at the dropped file.
        form_->Commands().TBut_OpenClick();
        QCOMPARE(dialogs.offered.last(), path("dropped.txt"));
        // The drop events never took ownership of the data, so it is deleted here after the last
        // use.
        delete data;
    }

    void aDroppedMissingFileReportsAsTheOpenDialogDoes()
    {
        form_->REdit->setPlainText(QStringLiteral("keep"));
        ErrorRecorder errors;
        std::unique_ptr<QMimeData> data(UrlData({QUrl::fromLocalFile(path("gone.txt"))}));
        QVERIFY(DropOn(form_->REdit->viewport(), data.get()));
        // The error for a missing dropped file also comes after the drop returns, so QTRY waits
        // for it.
        QTRY_COMPARE(errors.messages, QStringList{"Cannot open file " + path("gone.txt") + "."});
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("keep"));
    }

    void dropsOfSeveralFilesOrLinksAreRefusedAndTextStillGoesIn()
    {
        WriteFile(path("one.txt"), "1");
        WriteFile(path("two.txt"), "2");
        form_->REdit->setPlainText(QStringLiteral("keep"));
        // Two files at once and a web link are both refused on every target, even though each drop
        // also carries text.
        const QList<QList<QUrl>> refused = {
            {QUrl::fromLocalFile(path("one.txt")), QUrl::fromLocalFile(path("two.txt"))},
            {QUrl(QStringLiteral("https://example.org/a.txt"))}};
        for (const QList<QUrl>& urls : refused) {
            std::unique_ptr<QMimeData> data(UrlData(urls));
            data->setText(urls.constFirst().toString());
            for (QWidget* target : {form_->REdit->viewport(), static_cast<QWidget*>(form_),
                                    static_cast<QWidget*>(form_->Edit_Befor)})
                QVERIFY(!DropOn(target, data.get()));
        }
        // A source that would only move the file is refused too: the window never takes a move.
        std::unique_ptr<QMimeData> moveOnly(UrlData({QUrl::fromLocalFile(path("one.txt"))}));
        QVERIFY(!DropOn(form_->REdit->viewport(), moveOnly.get(), Qt::MoveAction));
        // Lets any queued open run before the editor and the prefix field are checked for changes.
        QApplication::processEvents();
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(form_->Edit_Befor->text(), QString());

        QMimeData text;
        text.setText(QStringLiteral("dropped words"));
        // All text is selected before the text drop, but only the dropped words are checked for.
        form_->REdit->editor().selectAll();
        QVERIFY(DropOn(form_->REdit->viewport(), &text));
        QVERIFY(form_->REdit->toPlainText().contains(QStringLiteral("dropped words")));
    }

    void copyPutsPlainTextAndSelectsAll()
    {
        ClipboardScope scope;
        form_->REdit->setPlainText(QStringLiteral("a\nb\u00A0"));
        form_->Commands().TBut_CopyClick();
        // The clipboard gets the plain text with the no-break space kept. The editor then holds it
        // all selected, and the status is recounted.
        QCOMPARE(scope.clipboard.content, QStringLiteral("a\nb\u00A0"));
        QCOMPARE(SelectedText(*form_->REdit), QStringLiteral("a\nb\u00A0"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));
    }

    void pasteReplacesTheWholeText()
    {
        ClipboardScope scope;
        scope.clipboard.content = QStringLiteral("x\r\ny\r\n");
        form_->REdit->setPlainText(QStringLiteral("old\nold"));
        form_->Commands().TBut_PasteClick();
        // The clipboard's CR LF breaks become LF in the editor.
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("x\ny\n"));
        QCOMPARE(status(), QStringLiteral("Всего строк: 2"));

        // A clipboard holding no text (an image) is left as it is, and so is the editor.
        scope.clipboard.holdsText = false;
        const int writes = scope.clipboard.writes;
        form_->Commands().TBut_PasteClick();
        QTest::keyClick(form_->REdit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("x\ny\n"));
        QVERIFY(!scope.clipboard.holdsText);
        // The write count is unchanged, so neither the Paste command nor Ctrl+V touched a
        // clipboard without text.
        QCOMPARE(scope.clipboard.writes, writes);
    }

    void editorClipboardKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");      // editor text afterwards
        QTest::addColumn<QString>("clipboard"); // clipboard afterwards
        // The editor holds "ab" with "b" selected; the clipboard holds "Z".
        QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << int(Qt::ControlModifier) << "ab"
                                       << "b";
        QTest::newRow("Ctrl+Insert copies")
            << int(Qt::Key_Insert) << int(Qt::ControlModifier) << "ab"
            << "b";
        // The selected "b" is replaced by "Z" only once, so the key is handled by one handler
        // only.
        QTest::newRow("Ctrl+V pastes once") << int(Qt::Key_V) << int(Qt::ControlModifier) << "aZ"
                                            << "Z";
        QTest::newRow("Shift+Insert pastes once")
            << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << "aZ"
            << "Z";
        // These key combinations must leave both the text and the clipboard as they were.
        QTest::newRow("Ctrl+Shift+V does nothing")
            << int(Qt::Key_V) << int(Qt::ControlModifier | Qt::ShiftModifier) << "ab"
            << "Z";
        QTest::newRow("Ctrl+Shift+C does nothing")
            << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << "ab"
            << "Z";
        QTest::newRow("Alt+Insert does nothing")
            << int(Qt::Key_Insert) << int(Qt::AltModifier) << "ab"
            << "Z";
    }

    void editorClipboardKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        ClipboardScope scope;
        scope.clipboard.content = QStringLiteral("Z");
        form_->REdit->setPlainText(QStringLiteral("ab"));
        // Selects the "b" of "ab", the text that each row copies or replaces.
        Select(*form_->REdit, 1, 2);
        QTest::keyClick(form_->REdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form_->REdit->toPlainText(), text);
        QCOMPARE(scope.clipboard.content, clipboard);
    }

    void aBusyClipboardIsReported()
    {
        ClipboardScope scope;
        scope.clipboard.busy = true;
        ErrorRecorder errors;
        form_->REdit->setPlainText(QStringLiteral("text"));
        form_->Lab_Count->setText(QStringLiteral("status"));
        // Copy fails without updating the status. The whole text is still selected afterwards, and
        // Paste leaves the text unchanged.
        form_->N_Copy->trigger();
        QCOMPARE(status(), QStringLiteral("status"));
        form_->N_Paste->trigger();
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("text"));
        QCOMPARE(SelectedText(*form_->REdit), QStringLiteral("text"));
        QTest::keyClick(form_->REdit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form_->REdit->toPlainText(), QStringLiteral("text"));
        // Copy, Paste and Ctrl+V each report the busy clipboard once, which gives exactly three
        // messages.
        QCOMPARE(errors.messages, QStringList(3, QStringLiteral("Cannot open clipboard.")));
    }
};

// Builds the application object the widgets need and runs each private slot as a test, calling
// init and cleanup around each one.
QTEST_MAIN(TextCommandsTest)
#include "TextCommands_test.moc"
