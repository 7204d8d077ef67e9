// The main window: start-up state, stored settings, closing, shortcuts and the editor's keys.

#include "app/QtRadioGroup.h"
#include "app/QtServices.h"
#include "app/QtText.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <functional>

using namespace torvane;
using namespace torvane::testing;

// Drives the main window through Program objects built on a settings file in a temporary
// directory. The tests check the first-run layout, how stored Option keys are read, clamped and
// written back on close, and how keys, toolbar, accessible names, file dialogs and resizing
// behave. Each test builds its own Program, often in a nested scope, so the close has written the
// file before the file is read. Width and height checks add 8 and 27 to the client size to get the
// stored frame size, so a client of 402×329 is stored as 410×356.
class Unit1Test : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // All tests share one temporary directory, so every test uses the same settings path, and init
    // clears it.
    QString iniName() const { return dir_.filePath(QStringLiteral("Torvane.ini")); }

private slots:
    void init()
    {
        // A test may leave either a file or, after the refused-write case, a directory at the
        // settings path; both are removed so each test starts as a first run.
        QFile::remove(iniName());
        QDir(iniName()).removeRecursively();
    }

    void firstRunState()
    {
        // No settings file exists here, so every value checked below is the built-in default.
        Program program(iniName());
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());
        QCOMPARE(form.windowTitle(), ToQString(kApplicationTitle));
        QCOMPARE(form.size(), QSize(402, 329)); // 410×356 with the designed frame
        // The default After of a full stop and a blank, with an empty Befor, is what turns "a"
        // into "1. a" in the F9 tests below.
        QCOMPARE(form.RGr_Empty->itemIndex(), 0);
        QCOMPARE(form.RGr_Align->itemIndex(), 1);
        QCOMPARE(form.Edit_Befor->text(), QString());
        QCOMPARE(form.Edit_After->text(), QStringLiteral(". "));
        QCOMPARE(form.Lab_Count->text(), QString());
        // Focus must be on the editor at start so typed keys go straight into the text.
        QCOMPARE(QApplication::focusWidget(), form.REdit);
        QVERIFY(!form.MainMenu1->isVisible());
        // Controls at their designed places.
        QCOMPARE(form.REdit->geometry(), QRect(8, 26, 386, 200));
        // The three option boxes are 130 wide but start 128 apart (8, 136, 264), so each overlaps
        // its neighbour by two pixels.
        QCOMPARE(form.RGr_Empty->geometry(), QRect(8, 232, 130, 72));
        QCOMPARE(form.GBox_Simv->geometry(), QRect(136, 232, 130, 72));
        QCOMPARE(form.RGr_Align->geometry(), QRect(264, 232, 130, 72));
        QCOMPARE(form.GroupBox1->geometry(), QRect(8, 297, 386, 24));
        QCOMPARE(form.ToolBar1->geometry(), QRect(8, 0, 386, 26));
    }

    void storedSettingsAreAppliedAndClamped_data()
    {
        // option is the raw line under [Option], property picks which value to read, expected is
        // that value in stored units, and writtenBack is the line that close must write.
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("writtenBack");
        // 300 is below the designed 410 frame width, so it is raised to 410, while 700 passes
        // unchanged.
        QTest::newRow("narrow width becomes the minimum")
            << QByteArray("Width=300") << "width" << 410 << QByteArray("Width=410");
        QTest::newRow("wide width stays")
            << QByteArray("Width=700") << "width" << 700 << QByteArray("Width=700");
        // The reader accepts a 0x prefix, so 0x200 is read as 512, and close writes it back in
        // decimal.
        QTest::newRow("height in hex")
            << QByteArray("Height=0x200") << "height" << 512 << QByteArray("Height=512");
        // Empty has items 0 to 2, so 5 clamps to 2, while any value under -1 becomes -1, which
        // selects no item.
        QTest::newRow("empty mode above the last item")
            << QByteArray("Empty=5") << "empty" << 2 << QByteArray("Empty=2");
        QTest::newRow("empty mode below -1 chooses none")
            << QByteArray("Empty=-3") << "empty" << -1 << QByteArray("Empty=-1");
        QTest::newRow("alignment none")
            << QByteArray("Align=-1") << "align" << -1 << QByteArray("Align=-1");
        // An alignment of 9 ends up as item 1, the same index a first run shows.
        QTest::newRow("alignment above the last item")
            << QByteArray("Align=9") << "align" << 1 << QByteArray("Align=1");
    }

    void storedSettingsAreAppliedAndClamped()
    {
        QFETCH(QByteArray, option);
        QFETCH(QString, property);
        QFETCH(int, expected);
        QFETCH(QByteArray, writtenBack);
        // The file holds CRLF endings and only this one key, so every other key takes its default.
        WriteFile(iniName(), "[Option]\r\n" + option + "\r\n");
        {
            Program program(iniName());
            TForm1& form = *program.form1;
            // Width and height are compared in frame units, so 8 and 27 are added to the client
            // size; the option boxes are compared by item index.
            const int actual = property == "width"    ? form.width() + 8
                               : property == "height" ? form.height() + 27
                               : property == "empty"  ? form.RGr_Empty->itemIndex()
                                                      : form.RGr_Align->itemIndex();
            QCOMPARE(actual, expected);
            ErrorRecorder errors;
            // The window is never shown here; FormClose is called directly and must write the file
            // without recording any error.
            form.Commands().FormClose();
            QVERIFY(errors.messages.isEmpty());
        }
        // The file is read after the Program has left its scope, and the whole file becomes the
        // failure message.
        QVERIFY2(ReadFile(iniName()).contains(writtenBack + "\r\n"),
                 ReadFile(iniName()).constData());
    }

    void hostileBoundsGiveAVisibleWindowOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("bounds");
        QTest::newRow("zero height") << QByteArray("Height=0");
        QTest::newRow("negative height") << QByteArray("Height=-500");
        // These rows sit at both ends of the int range; each must still yield a window that passes
        // every check below.
        QTest::newRow("lowest height") << QByteArray("Height=-2147483648");
        QTest::newRow("lowest width and height")
            << QByteArray("Width=-2147483648\r\nHeight=-2147483648");
        QTest::newRow("highest width and height")
            << QByteArray("Width=2147483647\r\nHeight=2147483647");
        QTest::newRow("larger than the screen") << QByteArray("Width=100000\r\nHeight=100000");
        QTest::newRow("highest place") << QByteArray("Left=2147483647\r\nTop=2147483647");
        QTest::newRow("lowest place") << QByteArray("Left=-2147483648\r\nTop=-2147483648");
        QTest::newRow("every value at an end")
            << QByteArray("Left=2147483647\r\nTop=-2147483648\r\nWidth=-2147483648\r\n"
                          "Height=2147483647");
        // -5000 puts the window far to the left of the screen, so its place must be brought back
        // onto one.
        QTest::newRow("place beside the screen") << QByteArray("Left=-5000\r\nTop=300");
    }

    void hostileBoundsGiveAVisibleWindowOnTheScreen()
    {
        QFETCH(QByteArray, bounds);
        WriteFile(iniName(), "[Option]\r\n" + bounds + "\r\n");
        QByteArray written;
        {
            Program program(iniName());
            TForm1& form = *program.form1;
            QVERIFY(program.showAndActivate());
            const QRect area = form.screen()->availableGeometry();
            // Adds the 8 by 27 frame back so the size can be compared with stored and screen
            // values.
            const QSize frame = form.size() + QSize(8, 27);
            // Never narrower than designed, never so low that the toolbar is cut off, and no
            // larger than the screen allows.
            QVERIFY2(frame.width() >= 410 && frame.width() <= std::max(area.width(), 410),
                     qPrintable(QString::number(frame.width())));
            // The client area must reach at least one pixel past the toolbar's bottom edge, so the
            // toolbar is never cut off.
            QVERIFY2(form.height() >= form.ToolBar1->geometry().bottom() + 1,
                     qPrintable(QString::number(form.height())));
            QVERIFY2(frame.height() <= area.height(), qPrintable(QString::number(frame.height())));
            // A point 60 right and 10 down from the window's corner stands for the title bar;
            // screenAt gives null when no screen holds it.
            const QPoint titleBar = form.pos() + QPoint(60, 10);
            QVERIFY2(QGuiApplication::screenAt(titleBar),
                     qPrintable(
                         QStringLiteral("title bar at %1,%2").arg(titleBar.x()).arg(titleBar.y())));
            ErrorRecorder errors;
            QVERIFY(form.close());
            QVERIFY(errors.messages.isEmpty());
            // Read inside the scope, after close has written, as the baseline for the second run.
            written = ReadFile(iniName());
        }
        // What the mended window wrote is sane: the next run reads it and writes it unchanged.
        {
            Program program(iniName());
            QVERIFY(program.showAndActivate());
            QVERIFY(program.form1->close());
        }
        // Byte-for-byte equality shows the corrected values are a fixed point: reading them gives
        // a window that writes them again unchanged.
        QCOMPARE(ReadFile(iniName()), written);
    }

    void aSaneStoredPlaceAndSizeAreKept()
    {
        const QByteArray stored = "[Option]\r\nLeft=30\r\nTop=40\r\nWidth=500\r\nHeight=400\r\n";
        WriteFile(iniName(), stored);
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        QCOMPARE(program.form1->pos(), QPoint(30, 40));
        // A 500×400 frame gives a 492×373 client, 8 and 27 less.
        QCOMPARE(program.form1->size(), QSize(492, 373));
        QVERIFY(program.form1->close());
        // startsWith is used because close also writes the remaining keys after Height.
        QVERIFY2(ReadFile(iniName()).startsWith(stored), ReadFile(iniName()).constData());
    }

    void aStoredHeightBelowTheToolbarGivesTheLowestVisibleWindow()
    {
        WriteFile(iniName(), "[Option]\r\nHeight=0\r\n");
        // The form is never shown; the height is already corrected once the Program is built.
        Program program(iniName());
        // The designed frame of 27 and the toolbar's 26.
        QCOMPARE(program.form1->height() + 27, 53);
    }

    void closeWritesTheEightKeysInOrderAndTextsVerbatim()
    {
        {
            Program program(iniName());
            // A Befor of one blank and an After ending in a blank check that values are written
            // and read with no trimming.
            program.form1->Edit_Befor->setText(QStringLiteral(" "));
            program.form1->Edit_After->setText(QStringLiteral(") "));
            program.form1->RGr_Empty->setItemIndex(1);
            QVERIFY(program.showAndActivate());
            QVERIFY(program.form1->close());
        }
        const QByteArray written = ReadFile(iniName());
        // Matches the whole file: eight keys in this fixed order, each ending in CRLF, with Left
        // and Top any signed integer, and Width 410 and Height 356 from the default client size.
        static const QRegularExpression kLayout(QStringLiteral(
            "^\\[Option\\]\\r\\nLeft=-?\\d+\\r\\nTop=-?\\d+\\r\\nWidth=410\\r\\nHeight=356\\r\\n"
            "Empty=1\\r\\nAlign=1\\r\\nBefor= \\r\\nAfter=\\) \\r\\n$"));
        QVERIFY2(kLayout.match(QString::fromUtf8(written)).hasMatch(), written.constData());

        // The next start reads back exactly what was written, blanks included.
        Program again(iniName());
        // The blanks survive the read, so the second close writes the file back byte for byte.
        QCOMPARE(again.form1->Edit_Befor->text(), QStringLiteral(" "));
        QCOMPARE(again.form1->Edit_After->text(), QStringLiteral(") "));
        QCOMPARE(again.form1->RGr_Empty->itemIndex(), 1);
        QVERIFY(again.showAndActivate());
        QVERIFY(again.form1->close());
        QCOMPARE(ReadFile(iniName()), written);
    }

    void refusedWriteKeepsTheWindowOpenAndRetriesAllKeys()
    {
        // Root passes permission checks, so the refusal is staged with a directory in the
        // settings file's place.
        QVERIFY(QDir().mkpath(iniName()));
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        ErrorRecorder errors;
        // close returns false when the write fails, so the window stays open and exactly one error
        // names the path, captioned with the application title.
        QVERIFY(!program.form1->close());
        QVERIFY(program.form1->isVisible());
        QCOMPARE(errors.messages,
                 QStringList{QStringLiteral("Unable to write to %1.").arg(iniName())});
        QCOMPARE(errors.captions, QStringList{ToQString(kApplicationTitle)});

        // With the directory gone, the same close succeeds and writes every key again, ending with
        // After's default.
        QVERIFY(QDir(iniName()).removeRecursively());
        QVERIFY(program.form1->close());
        QVERIFY(ReadFile(iniName()).endsWith("After=. \r\n"));
        // Still one message: the successful retry reports nothing.
        QCOMPARE(errors.messages.size(), 1);
    }

    void closeButtonRunsTheSameClose()
    {
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        // Triggering the toolbar action must hide the window and write the settings just as close
        // does.
        program.form1->TBut_Close->trigger();
        QVERIFY(!program.form1->isVisible());
        QVERIFY(ReadFile(iniName()).startsWith("[Option]\r\nLeft="));
    }

    void shortcutsMatchBareFunctionKeysOnly_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("numbers");
        // Only F9 without modifiers numbers the lines, turning "a" into "1. a" followed by a
        // newline.
        QTest::newRow("F9") << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F9") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+F9") << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+F9") << int(Qt::AltModifier) << false;
    }

    void shortcutsMatchBareFunctionKeysOnly()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, numbers);
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        program.form1->REdit->setPlainText(QStringLiteral("a"));
        QTest::keyClick(program.form1->REdit, Qt::Key_F9, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(program.form1->REdit->toPlainText(),
                 numbers ? QStringLiteral("1. a\n") : QStringLiteral("a"));
    }

    void functionKeysDoNothingWhileAModalDialogIsOpen()
    {
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        program.form1->REdit->setPlainText(QStringLiteral("a"));
        // An application-modal dialog takes the keys; F9 numbering and F4, the new-text key in the
        // menu table, must both leave the editor unchanged.
        QDialog dialog(program.form1.get());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F9);
        QTest::keyClick(&dialog, Qt::Key_F4);
        QCOMPARE(program.form1->REdit->toPlainText(), QStringLiteral("a"));
        dialog.close();
    }

    void tabInTheEditorInsertsATab()
    {
        Program program(iniName());
        QVERIFY(program.showAndActivate());
        QTest::keyClicks(program.form1->REdit, QStringLiteral("a"));
        // Tab is typed into the text instead of moving focus to the next control, and focus stays
        // on the editor.
        QTest::keyClick(program.form1->REdit, Qt::Key_Tab);
        QTest::keyClicks(program.form1->REdit, QStringLiteral("b"));
        QCOMPARE(program.form1->REdit->toPlainText(), QStringLiteral("a\tb"));
        QCOMPARE(QApplication::focusWidget(), program.form1->REdit);
    }

    void toolbarAndMenuComeFromOneTable()
    {
        Program program(iniName());
        TForm1& form = *program.form1;
        const QList<QAction*> items = form.N_Menu->actions();
        // Menu items and their keys in table order; close has no shortcut of its own, even though
        // its tooltip names Alt+F4.
        const QStringList captions = {"new",   "open", "save", "copy",
                                      "paste", "numb", "help", "close"};
        const QList<QKeySequence> keys = {Qt::Key_F4, Qt::Key_F3, Qt::Key_F2, Qt::Key_F5,
                                          Qt::Key_F6, Qt::Key_F9, Qt::Key_F1, QKeySequence()};
        QCOMPARE(items.size(), captions.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->text(), captions[i]);
            QCOMPARE(items[i]->shortcut(), keys[i]);
        }
        QCOMPARE(form.TBut_Num->toolTip(), QStringLiteral("Нумеровать строки  (F9)"));
        QCOMPARE(form.TBut_Close->toolTip(), QStringLiteral("Выход из программы  (Alt+F4)"));
        // Eight buttons with seven dividers between them, each button showing its picture.
        const QList<QAction*> bar = form.ToolBar1->actions();
        // Even indexes are buttons and odd ones dividers, so 8 buttons and 7 dividers make 15.
        QCOMPARE(bar.size(), 15);
        for (int i = 0; i < bar.size(); ++i) {
            QCOMPARE(bar[i]->isSeparator(), i % 2 == 1);
            if (i % 2 == 0)
                QVERIFY2(!bar[i]->icon().pixmap(16, 16).isNull(), qPrintable(bar[i]->toolTip()));
        }
    }

    void screenReadersHearTheControlsByName()
    {
        Program program(iniName());
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());
        const auto name = [](QObject* object, QAccessible::Text text = QAccessible::Name) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
            return accessible ? accessible->text(text) : QStringLiteral("<none>");
        };
        const QList<QPair<QAction*, QStringList>> buttons = {
            {form.TBut_New, {"Новый текст", "F4"}},
            {form.TBut_Open, {"Открыть файл", "F3"}},
            {form.TBut_Save, {"Сохранить файл", "F2"}},
            {form.TBut_Copy, {"Копировать весь текст в буфер", "F5"}},
            {form.TBut_Paste, {"Вставить из буфера вместо текста", "F6"}},
            {form.TBut_Num, {"Нумеровать строки", "F9"}},
            {form.TBut_Help, {"Помощь к программе", "F1"}},
            {form.TBut_Close, {"Выход из программы", "Alt+F4"}}};
        for (const auto& [action, expected] : buttons) {
            // The accessible name is read from the tool button widget, and its key from the
            // description.
            QWidget* button = form.ToolBar1->widgetForAction(action);
            QCOMPARE(name(button), expected[0]);
            QCOMPARE(name(button, QAccessible::Description), expected[1]);
        }
        QCOMPARE(name(form.Edit_Befor), QStringLiteral("До номера"));
        QCOMPARE(name(form.Edit_After), QStringLiteral("После ном."));
        QCOMPARE(name(form.REdit), QStringLiteral("Текст"));

        // The hidden menu is nowhere in the window's tree, while its keys still work.
        QStringList menus;
        // Recursive walk over the accessibility tree that collects the name of any menu bar, popup
        // or menu item; std::function lets the lambda call itself.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            const QAccessible::Role role = node->role();
            if (role == QAccessible::MenuBar || role == QAccessible::PopupMenu ||
                role == QAccessible::MenuItem)
                menus << node->text(QAccessible::Name);
            for (int i = 0; i < node->childCount(); ++i) {
                if (QAccessibleInterface* child = node->child(i))
                    walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(&form));
        // An empty list means the hidden menu is absent from the tree, yet F9 below still numbers
        // the text through its shortcut.
        QCOMPARE(menus, QStringList());
        form.REdit->setPlainText(QStringLiteral("a"));
        QTest::keyClick(form.REdit, Qt::Key_F9);
        QCOMPARE(form.REdit->toPlainText(), QStringLiteral("1. a\n"));
    }

    void aFileDialogLeavesNoPopupBehindAndOffersItsNameSelected()
    {
        QTemporaryDir files;
        for (const char* name : {"sample.txt", "sample2.txt"}) {
            QFile file(files.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds its own name as text, so opening sample2.txt later puts
            // "sample2.txt" in the editor.
            file.write(name);
        }
        Program program(iniName());
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());

        // Types into the open dialog as a user would, through the window system: a path that
        // the completer's list shows, then Enter.
        QString selectedWhenOpened;
        bool listShown = false;
        const auto answer = [&](const QString& typed) {
            // The zero-delay timer fires once the dialog's own event loop runs, when the dialog is
            // the active modal widget. typed is copied by value, while the results are written
            // through references to this test's locals.
            QTimer::singleShot(0, this, [&, typed] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                // The file-name field must have focus when the dialog opens; its selected text is
                // recorded for the second open's check.
                QTRY_COMPARE(QApplication::focusWidget(), edit);
                selectedWhenOpened = edit->selectedText();
                QTest::keyClicks(edit, typed);
                QCompleter* completer = dialog->findChild<QCompleter*>();
                // Waits for the completer's popup list to show the typed path; listShown stays
                // false if there is no completer or the list never appears.
                listShown = completer && QTest::qWaitFor([completer] {
                                return completer->popup()->isVisible();
                            });
                // Enter goes to the focus window, as the window system would deliver it, to accept
                // the dialog while the completer list is open.
                QTest::keyClick(QApplication::focusWindow(), Qt::Key_Return);
            });
        };
        ErrorRecorder errors;
        answer(files.filePath(QStringLiteral("sample.txt")));
        RunHandler([&] { form.Commands().TBut_OpenClick(); });
        QCOMPARE(errors.messages, QStringList());
        QVERIFY(listShown);
        // No popup may remain after the dialog closes, or it would take the keys that follow.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // The next keys reach the editor whole.
        form.REdit->editor().clear();
        // Keys go to the main window's native window so they pass through normal focus routing;
        // all three must reach the editor in order.
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z})
            QTest::keyClick(form.windowHandle(), key);
        QCOMPARE(form.REdit->toPlainText(), QStringLiteral("xyz"));

        // The name offered the next time is selected, so a typed path replaces it.
        answer(files.filePath(QStringLiteral("sample2.txt")));
        RunHandler([&] { form.Commands().TBut_OpenClick(); });
        // A non-empty selection shows the previous name was offered selected, so the typed path
        // replaced it and was not appended.
        QVERIFY(!selectedWhenOpened.isEmpty());
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(form.REdit->toPlainText(), QStringLiteral("sample2.txt"));
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void resizingMovesTheOptionBoxesAndStretchesTheEditor()
    {
        Program program(iniName());
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());
        // Growing the client by 200×100 from 402×329 grows the editor by the same amount and moves
        // the option boxes and the lower group down by 100, while the toolbar stays at the top.
        form.resize(602, 429);
        QCOMPARE(form.REdit->geometry(), QRect(8, 26, 586, 300));
        QCOMPARE(form.RGr_Empty->pos(), QPoint(8, 332));
        QCOMPARE(form.RGr_Align->pos(), QPoint(264, 332));
        QCOMPARE(form.GroupBox1->pos(), QPoint(8, 397));
        QCOMPARE(form.ToolBar1->pos(), QPoint(8, 0));
        // A width of 100 is refused: the client stays 402 wide, which is 410 with the frame.
        form.resize(100, 329);
        QCOMPARE(form.width() + 8, 410);
    }
};

QTEST_MAIN(Unit1Test)
#include "Unit1_test.moc"
