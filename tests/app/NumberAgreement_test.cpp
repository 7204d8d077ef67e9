// The window and torvane-number number a file alike: the bytes the window saves after F3, F9 and
// F2 are the bytes torvane-number writes for the same file and options, in every encoding.

#include "tests/app/WindowTestSupport.h"
#include "tests/support/ProcessRunner.h"

#include <QFileDialog>
#include <QLineEdit>
#include <random>

using namespace torvane;
using namespace torvane::testing;

namespace {

// Builds UTF-16 file bytes: the byte-order mark for the chosen order, then each QChar as two
// bytes, high byte first when big-endian. QString iterates code units, so a surrogate pair goes
// out as two units. Example: 'A' (0x0041) gives 41 00 little-endian and 00 41 big-endian.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Every byte value, in a seeded order, several times: breaks of every kind fall among bytes of
// every kind, NUL and the bytes above 127 included.
QByteArray EveryByteValue()
{
    // Four rounds of 0 to 255 give 1024 bytes, each value four times. The fixed seed gives the
    // same order on every run, so a failing row fails again.
    std::vector<char> bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(1251));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// One set of numbering settings, given to the window's fields and to torvane-number's flags alike.
// empty must be 0 to 2 and alignment 0 or 1, since writtenByTool indexes its word tables with
// them.
struct Options
{
    const char* name;
    QString before;
    QString after;
    int empty;     // the item of "empty lines": number, skip, remove
    int alignment; // left, right
};

} // namespace

class NumberAgreementTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // F3 opens input through the first scripted answer, F9 numbers, and F2 saves to window.txt
    // through the second. Any mishap comes back as bracketed text instead of failing here, so the
    // test's warning prints it beside the tool's bytes.
    QByteArray savedByWindow(const QString& input, const Options& options)
    {
        Program program(path(QStringLiteral("Torvane.ini")));
        TForm1& form = *program.form1;
        if (!program.showAndActivate())
            return "<window not active>";
        const QString output = path(QStringLiteral("window.txt"));
        DialogScript dialogs;
        dialogs.answers = {input, output};
        ErrorRecorder errors;
        form.Edit_Befor->setText(options.before);
        form.Edit_After->setText(options.after);
        form.RGr_Empty->setItemIndex(options.empty);
        form.RGr_Align->setItemIndex(options.alignment);
        QTest::keyClick(form.REdit, Qt::Key_F3);
        QTest::keyClick(form.REdit, Qt::Key_F9);
        QTest::keyClick(form.REdit, Qt::Key_F2);
        // An unused answer means a dialog never opened, so a key did nothing; a recorded error
        // means the window refused. Either way window.txt is not this run's result.
        if (!dialogs.answers.isEmpty() || !errors.messages.isEmpty())
            return "<not saved: " + errors.messages.join(QLatin1Char(' ')).toUtf8() + ">";
        return ReadFile(output);
    }

    QByteArray writtenByTool(const QString& input, const Options& options)
    {
        static const char* const kEmptyWords[] = {"number", "skip", "remove"};
        static const char* const kAlignmentWords[] = {"left", "right"};
        const QString output = path(QStringLiteral("tool.txt"));
        // --eol crlf asks the tool for CR LF breaks, which the window's saved bytes must then hold
        // to match; the input path goes last, after every option.
        const ProcessResult tool = RunProcess(
            TORVANE_NUMBER,
            ProcessRun({"--before", options.before.toStdString(), "--after",
                        options.after.toStdString(), "--empty", kEmptyWords[options.empty],
                        "--align", kAlignmentWords[options.alignment], "--eol", "crlf", "--output",
                        output.toStdString(), input.toStdString()}));
        // failure is set when the tool could not be run, and status when it ran and failed. Both
        // return a marker carrying its error output, so the mismatch message says why.
        if (!tool.failure.empty() || tool.status != 0)
            return QByteArray::fromStdString("<torvane-number failed: " + tool.failure + tool.err +
                                             ">");
        return ReadFile(output);
    }

private slots:
    void windowSavesWhatTheToolWrites_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One text mixes CR LF, a lone CR, runs of LF, a line of spaces and a tab, a no-break
        // space and no final break. The big-endian row adds a final CR LF, so one encoding ends on
        // a break.
        const QString text =
            QStringLiteral("Привет, мир\r\n\r\n  \t\r\nлиния\rno-break\u00A0space\n"
                           "\n\n\n\n\n\n\n\n\nlast line without a break");
        QTest::newRow("utf-8") << text.toUtf8();
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("utf-16 le") << Utf16(text, false);
        QTest::newRow("utf-16 be") << Utf16(text + QStringLiteral("\r\n"), true);
        QTest::newRow("windows-1251")
            << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n\x98\xA0\xB9\n \r\r\xFF");
        QTest::newRow("every byte value") << EveryByteValue();
        QTest::newRow("empty file") << QByteArray();
    }

    void windowSavesWhatTheToolWrites()
    {
        QFETCH(QByteArray, bytes);
        const QString input = path(QStringLiteral("input.txt"));
        WriteFile(input, bytes);
        // The designed defaults; ASCII around the number; text Windows-1251 cannot hold, which
        // turns such a file into UTF-8.
        const Options optionSets[] = {
            {"defaults", QString(), QStringLiteral(". "), 0, 1},
            {"skip, left", QStringLiteral("["), QStringLiteral("] "), 1, 0},
            {"remove, foreign characters", QStringLiteral("№"), QStringLiteral(" → "), 2, 1},
        };
        for (const Options& options : optionSets) {
            const QByteArray window = savedByWindow(input, options);
            const QByteArray tool = writtenByTool(input, options);
            // QVERIFY2 shows only the set's name, so both byte arrays are printed first.
            if (window != tool)
                qWarning() << options.name << "\nwindow:" << window << "\ntool:  " << tool;
            QVERIFY2(window == tool, options.name);
            // Both sides writing nothing would pass the comparison, so a non-empty input must give
            // non-empty bytes.
            QVERIFY2(!window.isEmpty() || bytes.isEmpty(), options.name);
        }
    }
};

QTEST_MAIN(NumberAgreementTest)
#include "NumberAgreement_test.moc"
