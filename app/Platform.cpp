#include "app/Platform.h"

#include "app/ReservedCharacters.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvane {
namespace {

QString& Title()
{
    static QString title;
    return title;
}

void ShowErrorBox(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorReporter& Reporter()
{
    static ErrorReporter reporter = ShowErrorBox;
    return reporter;
}

class QtClipboard final : public Clipboard
{
public:
    QString text() override { return QGuiApplication::clipboard()->text(); }
    void setText(const QString& text) override
    {
        // setText replaces every format the clipboard held with this one text.
        QGuiApplication::clipboard()->setText(text);
    }
};

Clipboard* g_clipboard = nullptr;

void OpenWithDesktop(const QString& target)
{
#ifdef Q_OS_WIN
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(target.utf16()), nullptr,
                  nullptr, SW_SHOWNORMAL);
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {target});
#endif
}

TargetOpener& Opener()
{
    static TargetOpener opener = OpenWithDesktop;
    return opener;
}

// Hides every pop-up a dialog opened. The name field's completer list is a window of its own
// that outlives the dialog's hiding; left open it would take the next key and click meant for
// the main window.
void CloseDialogPopups(QFileDialog& dialog)
{
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
    }
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!dialog.isAncestorOf(popup))
            break;
        popup->close();
    }
}

bool ExecDialog(QFileDialog& dialog)
{
    // Selecting the offered name once the dialog's own loop has shown it: focus given by the
    // dialog itself would leave the old name unselected, and a typed path would be appended.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QMetaObject::invokeMethod(
            name,
            [name] {
                name->setFocus(Qt::OtherFocusReason);
                name->selectAll();
            },
            Qt::QueuedConnection);
    }
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    CloseDialogPopups(dialog);
    // The keys go back to the window the dialog was opened from, with its caret and focus.
    if (QWidget* owner = dialog.parentWidget())
        owner->window()->activateWindow();
    return confirmed && !dialog.selectedFiles().isEmpty();
}

FileDialogRunner& DialogRunner()
{
    static FileDialogRunner runner = ExecDialog;
    return runner;
}

} // namespace

void InstallDesignFonts()
{
    // The windows name the fonts they were designed with; where those are missing, the
    // metric-compatible Liberation fonts keep the designed text widths.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Times")});
}

QFont DesignFont(const char* family, int pixelHeight)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    return font;
}

void CentreOnDesktop(QWidget& window, QSize windowSize)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize desktop = screen->virtualSize();
    window.move(std::max((desktop.width() - windowSize.width()) / 2, 0),
                std::max((desktop.height() - windowSize.height()) / 2, 0));
}

QString ApplicationTitle()
{
    return Title();
}

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

void ShowError(const QString& message)
{
    Reporter()(ApplicationTitle(), ToQString(WithFullStop(ToUtf8(message))));
}

ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    ErrorReporter previous = std::move(Reporter());
    Reporter() = reporter ? std::move(reporter) : ErrorReporter(ShowErrorBox);
    return previous;
}

Clipboard& SystemClipboard()
{
    static QtClipboard system;
    return g_clipboard ? *g_clipboard : system;
}

Clipboard* SetClipboard(Clipboard* clipboard)
{
    Clipboard* previous = g_clipboard;
    g_clipboard = clipboard;
    return previous;
}

QString MakeClipboardPlainText()
{
    Clipboard& clipboard = SystemClipboard();
    const QString text = clipboard.text();
    clipboard.setText(text);
    return text;
}

void OpenTarget(const QString& target)
{
    Opener()(target);
}

TargetOpener SetTargetOpener(TargetOpener opener)
{
    TargetOpener previous = std::move(Opener());
    Opener() = opener ? std::move(opener) : TargetOpener(OpenWithDesktop);
    return previous;
}

bool RunFileDialog(QFileDialog& dialog)
{
    return DialogRunner()(dialog);
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    FileDialogRunner previous = std::move(DialogRunner());
    DialogRunner() = runner ? std::move(runner) : FileDialogRunner(ExecDialog);
    return previous;
}

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(this)
{
    // Items share the space below the caption in rows of equal height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.addButton(button, i);
        layout->addWidget(button);
    }
}

int RadioGroup::itemIndex() const
{
    return buttons_.checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    index = std::clamp(index, -1, count() - 1);
    if (index >= 0) {
        buttons_.button(index)->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go; "no item chosen" needs the
    // exclusivity lifted for a moment.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons())
        button->setChecked(false);
    buttons_.setExclusive(true);
}

QRadioButton* RadioGroup::item(int index) const
{
    return static_cast<QRadioButton*>(buttons_.button(index));
}

int RadioGroup::count() const
{
    return static_cast<int>(buttons_.buttons().size());
}

qsizetype EditorLineCount(const QPlainTextEdit& editor)
{
    const QTextDocument* document = editor.document();
    const qsizetype blocks = document->blockCount();
    // A block's length counts its separator; 1 means the last block is empty.
    return document->lastBlock().length() == 1 ? blocks - 1 : blocks;
}

std::string EditorText(const QPlainTextEdit& editor)
{
    // toRawText, unlike toPlainText, keeps no-break spaces as they are; blocks are separated
    // by paragraph separators, which become LF before the stand-ins turn back into the characters
    // they stand for.
    QString text = editor.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text = FromDocumentText(std::move(text));
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

std::vector<std::string> EditorTextPieces(const QPlainTextEdit& editor, std::size_t pieceBytes)
{
    // Line by line, so that no copy of the whole text in UTF-16 is ever held beside the result;
    // the fragments' own text is raw (no-break spaces stay). A line is gathered whole before its
    // stand-ins turn back into the characters they stand for: an escaped stand-in may span two
    // fragments.
    std::vector<std::string> pieces(1);
    const QTextDocument* document = editor.document();
    QString line;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) {
            pieces.back() += '\n';
            if (pieces.back().size() >= pieceBytes)
                pieces.emplace_back();
        }
        line.clear();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            line += it.fragment().text();
        const QString text = FromDocumentText(line);
        pieces.back() +=
            Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())));
    }
    return pieces;
}

QString ToQString(std::string_view utf8)
{
    QString text(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(text.data()));
    text.resize(static_cast<qsizetype>(units));
    return text;
}

std::string ToUtf8(const QString& text)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

std::string FileSystemName(const QString& fileName)
{
#ifdef Q_OS_WIN
    // core's file services take UTF-8 names and open them through the wide-character API; the
    // ANSI code page could not spell every name a user can pick.
    return fileName.toStdString();
#else
    return QFile::encodeName(fileName).toStdString();
#endif
}

} // namespace torvane
