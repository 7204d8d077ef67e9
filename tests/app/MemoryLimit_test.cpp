// The number command under an address-space limit, as on a machine that runs out of memory: a
// numbered text that cannot be held ends in the error box (which still paints), leaves the
// editor's text as it was and gives its memory back. The limit is set for this test program
// alone, which ctest runs as a process of its own.

#include "core/os/Memory.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/ProcessMemory.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <sys/resource.h>

using namespace torvane;
using namespace torvane::testing;

class MemoryLimitTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (kAddressSanitizer)
            QSKIP("an address-space limit cannot be staged under AddressSanitizer");
        // 1.5 GB above what the program holds once its window is up.
        Program warmUp(dir_.filePath(QStringLiteral("Torvane.ini")));
        QVERIFY(warmUp.showAndActivate());
        const rlim_t limit = static_cast<rlim_t>((ProcessStatusMiB("VmSize:") + 1536) * 1048576.0);
        const rlimit value{limit, limit};
        QCOMPARE(setrlimit(RLIMIT_AS, &value), 0);
    }

    void aNumberedTextTooBigToHoldLeavesTheTextAsItWas_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("prefixLength");
        // The prefix of the report: a million characters before each number.
        QTest::newRow("1,000,000-character prefix on 5,000 lines") << 5000 << 1000000;
        // Far beyond any memory: 2^20 lines with a 2^20-character prefix each.
        QTest::newRow("a terabyte of heads") << (1 << 20) << (1 << 20);
    }

    void aNumberedTextTooBigToHoldLeavesTheTextAsItWas()
    {
        QFETCH(int, lines);
        QFETCH(int, prefixLength);
        Program program(dir_.filePath(QStringLiteral("Torvane.ini")));
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("строка %1\n").arg(i);
        form.REdit->setPlainText(text);
        text = QString();
        form.Lab_Count->setText(QStringLiteral("status"));
        form.Edit_Befor->setText(QString(prefixLength, QLatin1Char('p')));
        QApplication::processEvents();
        os::ReturnFreeMemory();
        const double before = ProcessStatusMiB("VmRSS:");

        // The box is painted for real, under the same limit, and the cursor is the normal one.
        QStringList messages;
        bool painted = false;
        bool busyAtTheBox = true;
        const ErrorReporter previous =
            SetErrorReporter([&](const QString& caption, const QString& message) {
                messages << message;
                busyAtTheBox = QGuiApplication::overrideCursor() != nullptr;
                QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok);
                painted = !box.grab().isNull();
            });
        form.N_Numb->trigger();
        SetErrorReporter(previous);

        QCOMPARE(messages, QStringList{QStringLiteral("Out of memory.")});
        QVERIFY(painted);
        QVERIFY(!busyAtTheBox);
        QCOMPARE(form.REdit->editor().lineCount(), std::uint64_t(lines));
        QVERIFY(EditorContent(*form.REdit).starts_with("строка 0\n"));
        QVERIFY(EditorContent(*form.REdit)
                    .ends_with(QStringLiteral("\nстрока %1\n").arg(lines - 1).toStdString()));
        QCOMPARE(form.Lab_Count->text(), QStringLiteral("status"));
        QApplication::processEvents();
        QVERIFY2(ProcessStatusMiB("VmRSS:") < before + 32,
                 qPrintable(QStringLiteral("%1 MiB before, %2 after")
                                .arg(before)
                                .arg(ProcessStatusMiB("VmRSS:"))));

        // The window goes on working: a text that fits is numbered.
        form.Edit_Befor->setText(QStringLiteral("#"));
        form.REdit->setPlainText(QStringLiteral("a\nb"));
        form.N_Numb->trigger();
        QCOMPARE(form.REdit->toPlainText(), QStringLiteral("#1. a\n#2. b\n"));
    }

    // A text that comes in whole (an opened or dropped file, a paste) and that the editor could
    // not hold is refused before the editor is touched: no crash, no text cut short.
    void aTextTooBigToHoldDoesNotComeIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("open") << QStringLiteral("open");
        QTest::newRow("paste") << QStringLiteral("paste");
        QTest::newRow("editor's paste key") << QStringLiteral("key");
    }

    void aTextTooBigToHoldDoesNotComeIn()
    {
        QFETCH(QString, way);
        // 200 million empty lines: 200 MB, which the document would need about 1.8 GB to hold,
        // since it keeps where each line starts.
        const QString big = dir_.filePath(QStringLiteral("big.txt"));
        if (!QFile::exists(big)) {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, '\n');
            for (int i = 0; i < 200; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        Program program(dir_.filePath(QStringLiteral("Torvane.ini")));
        TForm1& form = *program.form1;
        QVERIFY(program.showAndActivate());
        form.REdit->setPlainText(QStringLiteral("kept\ntext\n"));
        form.Lab_Count->setText(QStringLiteral("status"));
        ErrorRecorder errors;
        {
            DialogScript dialogs;
            ClipboardScope clipboard;
            if (way == QLatin1String("open")) {
                dialogs.answers << big;
                form.N_Open->trigger();
            } else {
                QFile file(big);
                QVERIFY(file.open(QIODevice::ReadOnly));
                clipboard.clipboard.content = QString::fromLatin1(file.readAll());
                if (way == QLatin1String("paste"))
                    form.N_Paste->trigger();
                else
                    QTest::keyClick(form.REdit, Qt::Key_V, Qt::ControlModifier);
            }
        }
        QCOMPARE(errors.messages, QStringList{QStringLiteral("Out of memory.")});
        QCOMPARE(form.REdit->toPlainText(), QStringLiteral("kept\ntext\n"));
        QCOMPARE(form.Lab_Count->text(), QStringLiteral("status"));
        QCOMPARE(form.textEncoding(), TextEncoding::Utf8);
    }
};

QTEST_MAIN(MemoryLimitTest)
#include "MemoryLimit_test.moc"
