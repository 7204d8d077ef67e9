// Where the settings file lives: beside the executable when the program may write there,
// otherwise in the user's configuration folder, which is made when the settings are first written.

#include "tests/app/WindowTestSupport.h"
#include "tests/core/FileTestSupport.h"
#include "window/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>
#include <sys/stat.h>

namespace torvane {

using testing::Program;
using testing::ReadFile;
using testing::WriteFile;

namespace {

// Sets an environment variable for the life of the object (unset when value is null).
class ScopedEnvironment
{
public:
    // Records whether the variable was set at all, not only its value, because an unset variable
    // and one set to an empty value give the same empty QByteArray from qgetenv.
    ScopedEnvironment(const char* name, const char* value)
        : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Puts back exactly what the constructor found. A variable that was set to an empty value is
    // set empty again rather than unset.
    ~ScopedEnvironment()
    {
        if (hadValue_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    // The pointer is kept, not the characters, so the name must outlive the object; string
    // literals do.
    const char* name_;
    bool hadValue_;
    QByteArray previous_;
};

// The location rules, in the names Qt gives.
QString Choose(const QString& executableFolder, const QString& userFolder)
{
    // Crosses between Qt strings and the std::string interface through QFile's local 8-bit
    // file-name encoding in both directions. Paths that the tests build with QDir therefore
    // compare as they would on disk.
    return QFile::decodeName(QByteArray::fromStdString(
        torvane::ChooseSettingsFile(QFile::encodeName(executableFolder).toStdString(),
                                    QFile::encodeName(userFolder).toStdString())));
}

// Decodes the folder name with the same file-name encoding that Choose uses, so the tests can
// compare it against plain QString paths.
QString UserFolder()
{
    return QFile::decodeName(QByteArray::fromStdString(torvane::UserSettingsFolder()));
}

// Takes the path of the settings file, not of its folder. The tests below expect the folders above
// the file to be made and the file itself not to be made.
bool MakeFolder(const QString& settingsFile)
{
    return torvane::MakeSettingsFolder(QFile::encodeName(settingsFile).toStdString());
}

// True only when chmod returns 0. Callers wrap it in QVERIFY so that a failed mode change stops
// the case instead of giving a misleading result.
bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// Each test function checks one rule of where the settings file goes and compares the chosen path
// with a path built by hand under a temporary folder.
class SettingsLocationTest : public QObject
{
    Q_OBJECT

private slots:
    // Each case runs as an ordinary user (nobody, when the test runs as root), whom the folder's
    // and the file's modes bind; root would be let through by any of them.
    void chosenOncePerFolder_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("iniMode"); // -1: no Torvane.ini beside the executable
        QTest::addColumn<bool>("besideExecutable");

        // A file goes beside the executable only when both the folder and any existing Torvane.ini
        // can be written. For example, 0777 with 0444 goes to the user folder, and so does 0555
        // with 0666.
        QTest::newRow("writable folder without a file") << 0777 << -1 << true;
        QTest::newRow("writable folder with a writable file") << 0777 << 0666 << true;
        QTest::newRow("writable folder with a read-only file") << 0777 << 0444 << false;
        QTest::newRow("read-only folder without a file") << 0555 << -1 << false;
        QTest::newRow("read-only folder with a writable file") << 0555 << 0666 << false;
        QTest::newRow("read-only folder with a read-only file") << 0555 << 0444 << false;
    }

    void chosenOncePerFolder()
    {
        QFETCH(int, folderMode);
        QFETCH(int, iniMode);
        QFETCH(bool, besideExecutable);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Opens the temporary root to other users so the unprivileged run can reach bin inside it.
        QVERIFY(SetMode(root.path(), 0755));
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString user = root.filePath(QStringLiteral("home/.config/Torvane"));
        QVERIFY(QDir().mkdir(bin));
        const QString besideIni = bin + QStringLiteral("/Torvane.ini");
        // The file is written and given its mode before the folder's own mode is set, because a
        // 0555 folder would refuse the new file.
        if (iniMode >= 0) {
            WriteFile(besideIni, "[Option]\r\nWidth=500\r\n");
            QVERIFY(SetMode(besideIni, mode_t(iniMode)));
        }
        QVERIFY(SetMode(bin, mode_t(folderMode)));

        const QString expected = QDir::toNativeSeparators(
            besideExecutable ? besideIni : user + QStringLiteral("/Torvane.ini"));
        // The lambda's result is the status. 0 means both checks passed, 1 means the wrong file
        // was chosen, and 2 means the folder holds something other than what was put there.
        const int status = testing::RunUnprivileged([&] {
            const QString chosen = Choose(bin, user);
            if (chosen != expected)
                return 1;
            // The probe that tried the folder leaves nothing behind.
            const QStringList entries =
                QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            // The listing includes hidden entries, so a probe file left under a dot name would
            // also be caught.
            return entries == (iniMode >= 0 ? QStringList{QStringLiteral("Torvane.ini")}
                                            : QStringList{})
                       ? 0
                       : 2;
        });
        // Makes bin writable again before the checks, so a check that returns early still leaves a
        // folder the temporary directory can empty and remove.
        QVERIFY(SetMode(bin, 0755));
        QCOMPARE(status, 0);
        // Whatever was chosen, the file beside the executable keeps its bytes, and no file appears
        // where there was none ("<missing>" is ReadFile's answer for an absent file).
        QCOMPARE(ReadFile(besideIni),
                 iniMode >= 0 ? QByteArray("[Option]\r\nWidth=500\r\n") : QByteArray("<missing>"));
    }

    void aMissingExecutableFolderSendsTheFileToTheUser()
    {
        QTemporaryDir root;
        // The executable folder "gone" does not exist, so the choice falls back to the user folder
        // under the same root.
        QCOMPARE(
            Choose(root.filePath(QStringLiteral("gone")), root.filePath(QStringLiteral("user"))),
            QDir::toNativeSeparators(root.filePath(QStringLiteral("user/Torvane.ini"))));
    }

#ifndef Q_OS_WIN
    // Root may write /usr/bin, but a packaged copy must not gain a settings file there that the
    // package manager knows nothing of.
    void aSystemProgramFolderSendsTheFileToTheUserEvenWhenWritable_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("/usr/bin") << QStringLiteral("/usr/bin");
        // The final slash checks that the folder is recognised whatever its written form.
        QTest::newRow("/usr/local/bin, with a final slash") << QStringLiteral("/usr/local/bin/");
        QTest::newRow("/bin") << QStringLiteral("/bin");
    }

    void aSystemProgramFolderSendsTheFileToTheUserEvenWhenWritable()
    {
        QFETCH(QString, folder);
        QTemporaryDir root;
        QCOMPARE(Choose(folder, root.filePath(QStringLiteral("user"))),
                 QDir::toNativeSeparators(root.filePath(QStringLiteral("user/Torvane.ini"))));
        // The check for a file left in the system folder matters most when the test runs as root,
        // since root could create one there.
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Torvane.ini"))));
    }
#endif

    void userFolderFollowsTheConfigurationHome_data()
    {
        QTest::addColumn<QByteArray>("configHome"); // null: unset
        QTest::addColumn<QString>("expected");      // "~" stands for the home folder

        // A final slash in the configuration home is not doubled, so "/srv/conf/" also gives
        // "/srv/conf/Torvane".
        QTest::newRow("absolute") << QByteArray("/srv/conf") << QStringLiteral("/srv/conf/Torvane");
        QTest::newRow("with a final slash")
            << QByteArray("/srv/conf/") << QStringLiteral("/srv/conf/Torvane");
        QTest::newRow("unset") << QByteArray() << QStringLiteral("~/.config/Torvane");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("~/.config/Torvane");
        // A relative value is treated like an unset or empty one and falls back to .config under
        // HOME.
        QTest::newRow("relative, which the rules call invalid")
            << QByteArray("conf") << QStringLiteral("~/.config/Torvane");
    }

    void userFolderFollowsTheConfigurationHome()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        // HOME is fixed so that the fallback rows have a known expected path. The two objects are
        // destroyed in reverse order, and each restores its own variable.
        const ScopedEnvironment home("HOME", "/home/someone");
        const ScopedEnvironment config("XDG_CONFIG_HOME",
                                       configHome.isNull() ? nullptr : configHome.constData());
        expected.replace(QLatin1Char('~'), QStringLiteral("/home/someone"));
        QCOMPARE(UserFolder(), expected);
    }

    // The settings file lies two levels below a folder that does not yet exist, so both levels
    // must be made.
    void theUserFolderIsMadeOwnerOnlyWithItsParents()
    {
        QTemporaryDir root;
        const QString config = root.filePath(QStringLiteral("config"));
        const QString file = config + QStringLiteral("/Torvane/Torvane.ini");
        QVERIFY(MakeFolder(file));
        for (const QString& folder : {config, config + QStringLiteral("/Torvane")}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            // Masking with 0777 drops the file-type bits of the mode, leaving only the permissions
            // to compare with 0700.
            QCOMPARE(testing::ModeOf(folder.toStdString()) & 0777, mode_t(0700));
        }
        QVERIFY(MakeFolder(file)); // an existing folder is fine
        QVERIFY(!QFileInfo::exists(file));
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        QTemporaryDir root;
        // A regular file named config stands where a folder must be made, so making config/Torvane
        // fails.
        WriteFile(root.filePath(QStringLiteral("config")), "a file, not a folder");
        QVERIFY(!MakeFolder(root.filePath(QStringLiteral("config/Torvane/Torvane.ini"))));
    }

    // The window's close writes into a folder that did not exist at start-up; a second run reads
    // back what the first wrote.
    void theFirstCloseMakesTheUserFolder()
    {
        // Nothing under root exists yet. The window is given a settings path whose two folders it
        // must create itself when it closes.
        QTemporaryDir root;
        const QString file =
            QDir::toNativeSeparators(root.filePath(QStringLiteral("config/Torvane/Torvane.ini")));
        {
            Program program(file);
            QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("config"))));
            QVERIFY(program.showAndActivate());
            program.form1->Edit_After->setText(QStringLiteral(") "));
            // Records any error box shown during the close; an empty list means the write into the
            // new folders raised no error.
            testing::ErrorRecorder errors;
            QVERIFY(program.form1->close());
            QCOMPARE(errors.messages, QStringList());
        }
        // The settings file uses CR LF breaks, and the value ") " keeps its trailing space.
        QVERIFY(ReadFile(file).contains("\r\nAfter=) \r\n"));
        // A second window reading the same file shows the saved After text, which proves the first
        // write went to the path the second one reads.
        Program again(file);
        QCOMPARE(again.form1->Edit_After->text(), QStringLiteral(") "));
    }
};

} // namespace torvane

QTEST_MAIN(torvane::SettingsLocationTest)
#include "SettingsLocation_test.moc"
