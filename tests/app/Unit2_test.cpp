// The help window: its text and header, its links, and how it is shown, hidden and left.

#include "tests/app/WindowTestSupport.h"
#include "window/HelpContent.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QWindow>

using namespace torvane;
using namespace torvane::testing;

namespace {

QStringList HelpLines()
{
    QStringList lines;
    for (const std::string_view line : HelpTextLines())
        lines.append(ToQString(line));
    return lines;
}

} // namespace

class Unit2Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpText();
    void everyKeyTheHelpNamesIsAShortcut();
    void headerDateLine();
    void headerLeavesScrollBarAndDateInView();
    void linkCaptionsAndHints();
    void linkTargets_data();
    void linkTargets();

    void helpCommandShowsOneWindow();
    void helpCommandLeavesMinimisedWindowMinimised();
    void keysHide_data();
    void keysHide();
    void closeHidesAndProgramRunsOn();
    void keepsItsPlaceBetweenShowings();
    void headerClickPutsFocusInHelpText();
    void mainWindowKeysWorkFromHelpWindow();

private:
    // Presses F1 in the active window and waits until the help window is the active one.
    void pressHelpKey();
    static int visibleHelpWindows();

    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<ErrorRecorder> errors_;
    TForm1* form1_ = nullptr;
    TForm2* form2_ = nullptr;
    QStringList targets_;
    TargetOpenerFunction previousOpener_;
};

void Unit2Test::init()
{
    targets_.clear();
    previousOpener_ = SetTargetOpener([this](const QString& target) { targets_ << target; });
    errors_ = std::make_unique<ErrorRecorder>();
    QFile::remove(dir_.filePath(QStringLiteral("Torvane.ini")));
    program_ = std::make_unique<Program>(dir_.filePath(QStringLiteral("Torvane.ini")));
    form1_ = program_->form1.get();
    form2_ = program_->form2.get();
    QVERIFY(program_->showAndActivate());
}

void Unit2Test::cleanup()
{
    program_.reset();
    form1_ = nullptr;
    form2_ = nullptr;
    SetTargetOpener(previousOpener_);
    const QStringList errors = errors_->messages;
    errors_.reset();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

void Unit2Test::pressHelpKey()
{
    QWidget* active = QApplication::activeWindow();
    QVERIFY(active);
    QTest::keyClick(active, Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowActive(form2_));
}

int Unit2Test::visibleHelpWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<TForm2*>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

void Unit2Test::helpText()
{
    // What the window shows, line for line: the text's 40 lines, the first five left empty for
    // the header panel that lies over them.
    const QTextDocument* document = form2_->Memo1->document();
    const QStringList lines = HelpLines();
    QCOMPARE(document->blockCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(document->findBlockByNumber(i).text(), lines[i]);
}

void Unit2Test::everyKeyTheHelpNamesIsAShortcut()
{
    // Each command the help names in quotes, with its key, is a toolbar button of that hint
    // whose hidden menu item carries that key. Alt+F4 is the system's own close key: the close
    // button's menu item has no key of its own.
    QList<QAction*> buttons;
    for (QAction* action : form1_->ToolBar1->actions()) {
        if (!action->isSeparator())
            buttons.append(action);
    }
    const QList<QAction*> items = form1_->N_Menu->actions();
    QCOMPARE(items.size(), buttons.size());

    static const QRegularExpression kNamed(QStringLiteral("\"([^\"]*\\(([^()]+)\\))\""));
    const QString text = HelpLines().join(QLatin1Char(' '));
    QStringList keys;
    for (const QRegularExpressionMatch& match : kNamed.globalMatch(text)) {
        const QString command = match.captured(1).simplified();
        const QString key = match.captured(2);
        qsizetype found = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->toolTip().simplified() == command)
                found = i;
        }
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("no button for \"%1\"").arg(command)));
        if (key == QStringLiteral("Alt+F4")) {
            QCOMPARE(buttons[found], form1_->TBut_Close);
            QVERIFY(items[found]->shortcut().isEmpty());
        } else {
            QCOMPARE(items[found]->shortcut(), QKeySequence(key));
        }
        keys.append(key);
    }
    keys.removeDuplicates();
    keys.sort();
    QCOMPARE(keys, (QStringList{"Alt+F4", "F1", "F2", "F3", "F4", "F5", "F6", "F9"}));
}

void Unit2Test::headerDateLine()
{
    const QTextDocument* document = form2_->Memo2->document();
    QCOMPARE(document->blockCount(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(document->findBlockByNumber(i).text(), QString());

    const QString line = document->findBlockByNumber(3).text();
    QCOMPARE(line, ToQString(HeaderDateLine()));
    QCOMPARE(line.size(), 97);
}

void Unit2Test::headerLeavesScrollBarAndDateInView()
{
    pressHelpKey();
    QTRY_VERIFY(form2_->Memo1->verticalScrollBar()->isVisible());

    const QScrollBar* scrollBar = form2_->Memo1->verticalScrollBar();
    const QRect bar(scrollBar->mapTo(form2_, QPoint(0, 0)), scrollBar->size());
    QVERIFY2(!form2_->Memo2->geometry().intersects(bar), "the header covers the scroll bar");

    // The month must end inside the header panel on one line: a wrapped or clipped date line
    // would leave it out of sight.
    const QTextBlock dateBlock = form2_->Memo2->document()->lastBlock();
    const QTextLayout* layout = dateBlock.layout();
    QVERIFY(layout);
    QCOMPARE(layout->lineCount(), 1);
    const QTextLine line = layout->lineAt(0);
    const qreal margin = form2_->Memo2->document()->documentMargin();
    QVERIFY2(margin + line.naturalTextWidth() <= form2_->Memo2->viewport()->width(),
             qPrintable(QStringLiteral("date line %1 px wide, panel %2 px")
                            .arg(line.naturalTextWidth())
                            .arg(form2_->Memo2->viewport()->width())));
    const qreal bottom = 2 * margin + line.y() + line.height();
    QVERIFY2(bottom <= form2_->Memo2->viewport()->height(), "the date line is below the panel");
}

void Unit2Test::linkCaptionsAndHints()
{
    // The web address is stored with capitals and shown with them.
    QCOMPARE(form2_->SText_Site->text(), QStringLiteral("Torvane.Example.org"));
    QCOMPARE(form2_->SText_Post->text(), QStringLiteral("Torvane Project"));
    QCOMPARE(form2_->SText_Site->toolTip(),
             QStringLiteral("Посетить сайт автора:\r\nTorvane.Example.org"));
    QCOMPARE(form2_->SText_Post->toolTip(),
             QStringLiteral("Написать автору:\r\nAuthor@Torvane.Example.org"));
}

void Unit2Test::linkTargets_data()
{
    QTest::addColumn<bool>("mailLink");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected");

    const QString title = ToQString(kApplicationTitle);
    QTest::newRow("web link, lower-cased after http://")
        << false << Qt::LeftButton << title
        << QStringList{QStringLiteral("http://torvane.example.org")};
    QTest::newRow("mail link, subject with both spaces unencoded")
        << true << Qt::LeftButton << title
        << QStringList{QStringLiteral("mailto:author@torvane.example.org?subject=") + title};
    QTest::newRow("right click on the web link opens nothing")
        << false << Qt::RightButton << title << QStringList();
    QTest::newRow("right click on the mail link opens nothing")
        << true << Qt::RightButton << title << QStringList();
}

void Unit2Test::linkTargets()
{
    QFETCH(bool, mailLink);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);

    pressHelpKey();
    QCOMPARE(form1_->windowTitle(), title);
    QLabel* link = mailLink ? form2_->SText_Post : form2_->SText_Site;
    QTest::mouseClick(link, button);
    QCOMPARE(targets_, expected);
}

void Unit2Test::helpCommandShowsOneWindow()
{
    QVERIFY(!form2_->isVisible());
    pressHelpKey();
    QCOMPARE(visibleHelpWindows(), 1);
    QVERIFY(form1_->isVisible());

    // F1 again, now from the help window itself: the same window, still at the front.
    pressHelpKey();
    QCOMPARE(visibleHelpWindows(), 1);
    QCOMPARE(QApplication::activeWindow(), form2_);

    // And from the main window: the help window comes back to the front.
    QApplication::setActiveWindow(form1_);
    QVERIFY(QTest::qWaitForWindowActive(form1_));
    pressHelpKey();
    QCOMPARE(visibleHelpWindows(), 1);
}

void Unit2Test::helpCommandLeavesMinimisedWindowMinimised()
{
    pressHelpKey();
    form2_->showMinimized();
    QTRY_VERIFY(form2_->isMinimized());
    QApplication::setActiveWindow(form1_);
    QVERIFY(QTest::qWaitForWindowActive(form1_));

    QTest::keyClick(form1_, Qt::Key_F1);
    QVERIFY(form2_->isVisible());
    QVERIFY(form2_->isMinimized());
    QCOMPARE(visibleHelpWindows(), 1);
}

void Unit2Test::keysHide_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("hides");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << true;
    QTest::newRow("Ctrl+Escape") << int(Qt::Key_Escape)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Alt+Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier)
                                << true;
    QTest::newRow("Ctrl+Shift+Escape")
        << int(Qt::Key_Escape) << (Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    QTest::newRow("letter") << int(Qt::Key_Q) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << false;
}

void Unit2Test::keysHide()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, hides);

    pressHelpKey();
    QWidget* focus = QApplication::focusWidget();
    QCOMPARE(focus, form2_->Memo1);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    QCOMPARE(form2_->isVisible(), !hides);
    QVERIFY(form1_->isVisible());
}

void Unit2Test::closeHidesAndProgramRunsOn()
{
    pressHelpKey();
    // With the help window as the only one shown, a close must still not count as the last
    // window of the program closing.
    form1_->hide();
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);

    // The window system's close request, as Alt+F4 or the close box sends it, inside a running
    // event loop: a close that ended the program would end this loop early with 0.
    QVERIFY(form2_->windowHandle());
    QTimer::singleShot(0, form2_, [this] { form2_->windowHandle()->close(); });
    QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(42); });
    QCOMPARE(QApplication::exec(), 42);
    QVERIFY(!form2_->isVisible());
    QCOMPARE(lastWindowClosed.count(), 0);

    // The window is kept and shows again.
    form1_->show();
    QApplication::setActiveWindow(form1_);
    QVERIFY(QTest::qWaitForWindowActive(form1_));
    pressHelpKey();
    QCOMPARE(visibleHelpWindows(), 1);
}

void Unit2Test::keepsItsPlaceBetweenShowings()
{
    pressHelpKey();
    // The first showing centres the window on the desktop; the frame adds a few pixels.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint offset = form2_->geometry().center() - desktop.center();
    QVERIFY2(qAbs(offset.x()) <= 16 && qAbs(offset.y()) <= 16,
             qPrintable(QStringLiteral("centre off by %1,%2").arg(offset.x()).arg(offset.y())));

    const QPoint moved = form2_->pos() + QPoint(37, -23);
    form2_->move(moved);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form2_->isVisible());

    QApplication::setActiveWindow(form1_);
    QVERIFY(QTest::qWaitForWindowActive(form1_));
    pressHelpKey();
    QCOMPARE(form2_->pos(), moved);
}

void Unit2Test::headerClickPutsFocusInHelpText()
{
    pressHelpKey();
    QTest::mouseClick(form2_->Memo2->viewport(), Qt::LeftButton, {}, QPoint(8, 6));
    QCOMPARE(QApplication::focusWidget(), form2_->Memo1);
    QVERIFY(!form2_->Memo2->hasFocus());

    // Escape still reaches the window after the click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!form2_->isVisible());
}

void Unit2Test::mainWindowKeysWorkFromHelpWindow()
{
    form1_->REdit->setPlainText(QStringLiteral("first\nsecond"));
    pressHelpKey();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(form1_->REdit->toPlainText(), QString());
    QVERIFY(form2_->isVisible());
    QCOMPARE(QApplication::activeWindow(), form2_);
}

QTEST_MAIN(Unit2Test)
#include "Unit2_test.moc"
