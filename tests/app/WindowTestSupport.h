#pragma once

// Shared fixtures of the window tests: a main window over a settings file in a temporary folder,
// a clipboard that lives in memory, and a recorder of the error boxes that would have been shown.

#include "app/EditorView.h"
#include "app/QtRadioGroup.h"
#include "app/QtServices.h"
#include "app/QtText.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "core/UserError.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <Scintilla.h>
#include <memory>

namespace torvane::testing {

class MemoryClipboard : public Clipboard
{
public:
    QString content;
    bool holdsText = true;
    bool busy = false; // another program holds the clipboard
    int writes = 0;

    std::optional<std::string> text() override
    {
        if (busy)
            throw UserError("Cannot open clipboard");
        if (!holdsText)
            return std::nullopt;
        return ToUtf8(content);
    }
    void setText(std::string_view text) override
    {
        if (busy)
            throw UserError("Cannot open clipboard");
        content = ToQString(text);
        holdsText = true;
        ++writes;
    }
};

// The memory clipboard in the system's place for the life of the object.
class ClipboardScope
{
public:
    ClipboardScope() { previous_ = SetClipboard(&clipboard); }
    ~ClipboardScope() { SetClipboard(previous_); }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    MemoryClipboard clipboard;

private:
    Clipboard* previous_;
};

// Answers file dialogs as a user would: confirms the queued name, or cancels when none is queued,
// and remembers the name each dialog offered when it opened.
class DialogScript
{
public:
    DialogScript()
    {
        previous_ = SetFileDialogRunner([this](QFileDialog& dialog) {
            offered.append(dialog.selectedFiles().value(0));
            if (answers.isEmpty())
                return false;
            dialog.selectFile(answers.takeFirst());
            return true;
        });
    }
    ~DialogScript() { SetFileDialogRunner(previous_); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    QStringList answers;
    QStringList offered;

private:
    FileDialogRunner previous_;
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

// The editor's whole text, as the window's rules read it (UTF-8, LF breaks).
inline std::string EditorContent(const EditorView& editor)
{
    return std::string(editor.editor().text());
}

// The editor's selected text, as the window's rules read it.
inline QString SelectedText(const EditorView& editor)
{
    return ToQString(editor.editor().selectedText());
}

// Selects the editor's text from byte position anchor to byte position caret.
inline void Select(EditorView& editor, std::intptr_t anchor, std::intptr_t caret)
{
    editor.send(SCI_SETSEL, static_cast<std::uintptr_t>(anchor), caret);
}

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
