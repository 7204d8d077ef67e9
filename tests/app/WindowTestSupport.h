#pragma once

// Shared fixtures of the window tests: a main window over a settings file in a temporary folder,
// a clipboard that lives in memory, and a recorder of the error boxes that would have been shown.

#include "app/Platform.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "core/UserError.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace torvane::testing {

class MemoryClipboard : public Clipboard
{
public:
    QString content;
    bool holdsText = true;
    bool busy = false; // another program holds the clipboard
    int writes = 0;

    QString text() override
    {
        if (busy)
            throw UserError("Cannot open clipboard");
        return holdsText ? content : QString();
    }
    void setText(const QString& text) override
    {
        if (busy)
            throw UserError("Cannot open clipboard");
        content = text;
        holdsText = true;
        ++writes;
    }
};

// Records error boxes instead of showing them, for the life of the object.
class ErrorRecorder
{
public:
    ErrorRecorder()
    {
        previous_ = SetErrorReporter([this](const QString& caption, const QString& text) {
            captions.append(caption);
            messages.append(text);
        });
    }
    ~ErrorRecorder() { SetErrorReporter(previous_); }
    QStringList captions;
    QStringList messages;

private:
    ErrorReporter previous_;
};

inline QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A main window over dir/Torvane.ini, with the help window handed to it as at start-up.
struct Program
{
    explicit Program(const QString& settingsFile)
    {
        SetApplicationTitle(QStringLiteral("Torvane  ver 1.0"));
        form1 = std::make_unique<TForm1>(settingsFile);
        form2 = std::make_unique<TForm2>();
        form1->setHelpWindow(form2.get());
    }
    ~Program() { form1->setHelpWindow(nullptr); }
    bool showAndActivate()
    {
        form1->show();
        QApplication::setActiveWindow(form1.get());
        form1->activateWindow();
        return QTest::qWaitForWindowActive(form1.get());
    }
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};

} // namespace torvane::testing
