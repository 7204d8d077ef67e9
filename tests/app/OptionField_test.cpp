// The option fields hold one line: whatever is pasted or dropped into "До номера" and
// "После ном." enters up to its first line break, so that numbering and the settings file get
// the one line the user sees.

#include "app/OptionField.h"
#include "tests/app/WindowTestSupport.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

using namespace torvane;
using namespace torvane::testing;

class OptionFieldTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString iniName() const { return dir_.filePath(QStringLiteral("Torvane.ini")); }

    // Opens the field's own context menu with a keyboard request, finds the action whose text
    // starts with "&Paste" and triggers it, then closes the menu so the next step does not run
    // under a popup. A failed QVERIFY here returns from this helper only, and the test then fails
    // on the field's text.
    static void pasteByMenu(QLineEdit* field)
    {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  field->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(field, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QLatin1String("&Paste")))
                paste = action;
        }
        QVERIFY(paste);
        paste->trigger();
        menu->close();
    }

    // data lives on this frame through all three events, and the dropped text comes from it, not
    // from the clipboard.
    static void drop(QLineEdit* field, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        // Past the end of the text: the drop goes in there. The field follows the drag from its
        // entry.
        const QPoint at(field->width() - 3, field->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &move);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &event);
        QVERIFY(event.isAccepted());
    }

private slots:
    // Removing the settings file keeps a value stored by an earlier test out of the next window's
    // fields.
    void init() { QFile::remove(iniName()); }

    void pastedTextEntersUpToItsFirstLineBreak_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The field holds "xyz" with the caret after "xy"; a drop goes to the end.
        const QList<std::pair<const char*, QString>> texts{
            {"LF", QStringLiteral("a\nb")},     {"CR LF", QStringLiteral("a\r\nb")},
            {"CR", QStringLiteral("a\rb")},     {"a break first", QStringLiteral("\nb")},
            {"no break", QStringLiteral("ab")}, {"several lines", QStringLiteral("ab\ncd\nef")},
        };
        // Four ways by six texts give 24 rows. Example: "ab\ncd\nef" by Ctrl+V gives "xyabz" and
        // by drop "xyzab". "\nb" has an empty first line, so the field stays "xyz".
        for (const char* way : {"Ctrl+V", "Shift+Insert", "context menu", "drop"}) {
            for (const auto& [name, text] : texts) {
                const QString line = FirstLine(text);
                const QString expected = QString::fromLatin1(way) == QLatin1String("drop")
                                             ? QStringLiteral("xyz") + line
                                             : QStringLiteral("xy") + line + QStringLiteral("z");
                QTest::addRow("%s, %s", way, name) << QString::fromLatin1(way) << text << expected;
            }
        }
    }

    void pastedTextEntersUpToItsFirstLineBreak()
    {
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        // Both fields get the same case, each reset to "xyz" with the caret after "xy" and given
        // focus, so the key clicks reach it.
        for (QLineEdit* field : {program.form1->Edit_Befor, program.form1->Edit_After}) {
            field->setFocus();
            field->setText(QStringLiteral("xyz"));
            field->setCursorPosition(2);
            // A drop reads its text from the mime data, yet the clipboard is set for every way.
            QGuiApplication::clipboard()->setText(text);
            if (way == "Ctrl+V")
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            else if (way == "Shift+Insert")
                QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
            else if (way == "context menu")
                pasteByMenu(field);
            else
                drop(field, text);
            QCOMPARE(field->text(), expected);
        }
    }

    // Pastes a two-line text over Edit_Befor, numbers with it, and closes the window so settings
    // are written. It then checks the settings file and a new window read from it.
    void aPastedSecondLineNeitherSplitsNumberedLinesNorIsStored()
    {
        {
            Program program(iniName());
            TForm1& form = *program.form1;
            QVERIFY(program.showAndActivate());
            form.Edit_Befor->setFocus();
            // Selecting all makes the paste replace what the field holds rather than join it.
            form.Edit_Befor->selectAll();
            QGuiApplication::clipboard()->setText(QStringLiteral("No\nsecond line"));
            QTest::keyClick(form.Edit_Befor, Qt::Key_V, Qt::ControlModifier);
            form.REdit->setPlainText(QStringLiteral("one\ntwo"));
            ErrorRecorder errors;
            form.Commands().TBut_NumClick();
            // Only "No" goes before each number; ". " after it is the default after-text of a
            // fresh settings file.
            QCOMPARE(QString::fromStdString(EditorContent(*form.REdit)),
                     QStringLiteral("No1. one\nNo2. two\n"));
            // FormClose writes the settings file, and the inner scope destroys the window before
            // the file is read.
            form.Commands().FormClose();
            QVERIFY(errors.messages.isEmpty());
        }
        const QByteArray ini = ReadFile(iniName());
        // The settings file breaks lines with CR LF, so the key is matched with its whole line.
        QVERIFY2(ini.contains("\r\nBefor=No\r\n"), ini.constData());
        QVERIFY2(!ini.contains("second"), ini.constData());
        Program again(iniName());
        QCOMPARE(again.form1->Edit_Befor->text(), QStringLiteral("No"));
    }
};

QTEST_MAIN(OptionFieldTest)
#include "OptionField_test.moc"
