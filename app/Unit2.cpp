#include "app/Unit2.h"

#include "app/DesignFonts.h"
#include "app/DesignPlace.h"
#include "app/QtServices.h"
#include "app/QtText.h"
#include "window/HelpContent.h"
#include "window/HelpLayout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <span>

namespace torvane {

namespace {

// Pixels kept free after the month, so that rounding never pushes it over the edge.
constexpr qreal kDateLineSlack = 2;

QColor ColourOf(const RgbColour& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

const QColor kTeal = ColourOf(kHelpBackgroundColour);
const QColor kYellow = ColourOf(kHelpTextColour);
const QColor kAqua = ColourOf(kHelpNameColour);
const QColor kLime = ColourOf(kHelpLinkColour);

void SetColours(QWidget* widget, QPalette::ColorRole backgroundRole, const QColor& background,
                QPalette::ColorRole textRole, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(backgroundRole, background);
    palette.setColor(textRole, text);
    widget->setPalette(palette);
}

QPlainTextEdit* CreateMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setFont(DesignFont(kHelpTextFont));
    SetColours(memo, QPalette::Base, kTeal, QPalette::Text, kYellow);
    return memo;
}

// A static text of the help window: plain text in font and colour on teal.
void SetStaticTextLook(QLabel* label, const QFont& font, const QColor& colour)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAutoFillBackground(true);
    SetColours(label, QPalette::Window, kTeal, QPalette::WindowText, colour);
}

QLabel* CreateStaticText(const QString& caption, const QFont& font, const QColor& colour,
                         QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    SetStaticTextLook(label, font, colour);
    return label;
}

// A link of the help window: opened by a click, or from the keyboard by Enter or Space once Tab
// has brought the focus to it, which a dotted frame in the link's colour then shows. Screen
// readers find it as a link that can be pressed.
class HelpLink final : public QLabel
{
public:
    HelpLink(const QString& caption, QWidget* parent) : QLabel(parent)
    {
        // The caption is set once the object is a link: a screen reader's view of it is made as
        // the caption changes, and must be a link's.
        setText(caption);
        SetStaticTextLook(this, DesignFont(kHelpLinkFont), kLime);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    std::function<void()> activated;

    void activate()
    {
        if (activated)
            activated();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            activate();
            event->accept();
            return;
        }
        QLabel::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            activate();
        QLabel::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(kLime, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

class HelpLinkAccessible final : public QAccessibleWidget
{
public:
    explicit HelpLinkAccessible(HelpLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<HelpLink*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<HelpLink*>(widget())->activate();
        else
            QAccessibleWidget::doAction(name);
    }
};

// The help window itself is a dialog to screen readers: a window that tells about the main one.
QAccessibleInterface* CreateHelpAccessible(const QString&, QObject* object)
{
    if (auto* link = dynamic_cast<HelpLink*>(object))
        return new HelpLinkAccessible(link);
    if (auto* window = dynamic_cast<TForm2*>(object))
        return new QAccessibleWidget(window, QAccessible::Dialog);
    return nullptr;
}

// The first line of the help text that is not empty: the lines above it keep the text clear of
// the header panel, which lies over them.
int FirstTextLine()
{
    const std::span<const std::string_view> lines = HelpTextLines();
    int line = 0;
    while (line < static_cast<int>(lines.size()) && lines[line].empty())
        ++line;
    return line;
}

// The date line's spaces were counted for a font whose space is narrower than that of most
// look-alikes; in a wider one the month would wrap out of sight below the panel. Where the line
// is too wide, the spaces between the town and the month are drawn closer together, so that the
// month ends inside the panel. The characters themselves stay as they are.
void FitDateLine(QPlainTextEdit& memo)
{
    const QString line = ToQString(HeaderDateLine());
    const qreal room = memo.width() - 2 * memo.frameWidth() -
                       2 * memo.document()->documentMargin() - kDateLineSlack;
    const qreal excess = QFontMetricsF(memo.font()).horizontalAdvance(line) - room;
    const qsizetype gapStart = ToQString(DateLineLead()).size();
    const qsizetype gapLength = line.size() - ToQString(DateLineMonth()).size() - gapStart;
    if (excess <= 0 || gapLength <= 0)
        return;
    const QTextBlock block = memo.document()->lastBlock();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + gapStart);
    cursor.setPosition(block.position() + gapStart + gapLength, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(-excess / gapLength);
    cursor.mergeCharFormat(format);
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent), commands_(QtOpener())
{
    static const bool accessibleInstalled =
        (QAccessible::installFactory(CreateHelpAccessible), true);
    (void)accessibleInstalled;
    InstallDesignFonts();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(ToQString(kHelpCaption));
    setFixedSize(kHelpClientWidth, kHelpClientHeight);
    setFont(DesignFont(kWindowFont));
    // Closing the help window must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    FormCreate();
}

void TForm2::createControls()
{
    // Created in the designed order, which is also the stacking order: the header panel lies
    // over the top of the help text, the name and the links over the header panel.
    Memo1 = CreateMemo(this);
    Memo1->setGeometry(Place(kHelpTextPlace));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    // Read-only text still shows its caret and can be selected with the mouse and the keys,
    // like any memo; the mouse pointer is the text cursor.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->viewport()->setCursor(Qt::IBeamCursor);
    QStringList lines;
    for (const std::string_view line : HelpTextLines())
        lines.append(ToQString(line));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // The caret starts where the text does, below the empty lines the header panel covers: the
    // line a screen reader reads when the text takes the focus is the first one that says
    // something. The text is read-only, so Tab moves on to the links.
    Memo1->setTextCursor(QTextCursor(Memo1->document()->findBlockByNumber(FirstTextLine())));
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(ToQString(kHelpCaption));
    Memo1->setFocusPolicy(Qt::StrongFocus);
    Memo1->installEventFilter(this);

    Memo2 = CreateMemo(this);
    Memo2->setGeometry(Place(kHelpHeaderPlace));
    Memo2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Memo2->setLineWidth(1);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header is a picture, not text to work with: no caret, no selection, the arrow cursor.
    Memo2->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo2->viewport()->setCursor(Qt::ArrowCursor);
    // Only a click gives it the focus, which Memo2Enter hands straight on.
    Memo2->setFocusPolicy(Qt::ClickFocus);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setPlainText(
        QStringList{QString(), QString(), QString(), ToQString(HeaderDateLine())}.join(
            QLatin1Char('\n')));
    FitDateLine(*Memo2);
    Memo2->installEventFilter(this);

    SText_PName = CreateStaticText(ApplicationTitle(), DesignFont(kHelpNameFont), kAqua, this);
    SText_PName->move(kProgramNamePlace.left, kProgramNamePlace.top);
    SText_PName->adjustSize();

    auto* mailLink = new HelpLink(ToQString(AuthorName()), this);
    mailLink->setGeometry(Place(kMailLinkPlace));
    mailLink->activated = [this] { RunHandler([this] { SText_PostClick(); }); };
    SText_Post = mailLink;

    auto* siteLink = new HelpLink(QString(), this);
    siteLink->setGeometry(Place(kSiteLinkPlace));
    siteLink->activated = [this] { RunHandler([this] { SText_SiteClick(); }); };
    SText_Site = siteLink;

    // Tab order: the help text, then the links as they read, the author's mail and the site.
    setTabOrder(Memo1, SText_Post);
    setTabOrder(SText_Post, SText_Site);
}

void TForm2::FormCreate()
{
    SText_Site->setText(ToQString(AuthorSite()));
    SText_Site->setToolTip(ToQString(SiteHint()));
    SText_Post->setToolTip(ToQString(MailHint()));
}

void TForm2::FormKeyDown(int key, Qt::KeyboardModifiers /*modifiers*/)
{
    if (HelpCommands::FormKeyDownCloses(key == Qt::Key_Escape))
        close();
}

void TForm2::Memo2Enter()
{
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm2::SText_PostClick()
{
    commands_.SText_PostClick();
}

void TForm2::SText_SiteClick()
{
    commands_.SText_SiteClick();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The window manager draws a frame of its own: the designed one is counted instead.
    if (const std::optional<ScreenRect> place = commands_.FormShow(
            width() + kHelpFrameWidth, height() + kHelpFrameHeight, QtScreens().desktop()))
        move(static_cast<int>(place->left), static_cast<int>(place->top));
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Memo1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // Accepting only hides the window: it is not deleted on close and does not count for
    // ending the program.
    event->accept();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Keys reach the window itself only when none of its controls has the focus, or when the
    // focused control passed them on (a link passes on all but the keys that open it); the help
    // text's were already seen by eventFilter.
    const QWidget* focus = focusWidget();
    if (focus != Memo1 && focus != Memo2)
        RunHandler([&] { FormKeyDown(event->key(), event->modifiers()); });
    QWidget::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == Memo1 || watched == Memo2) {
            const auto* key = static_cast<QKeyEvent*>(event);
            RunHandler([&] { FormKeyDown(key->key(), key->modifiers()); });
        }
        break;
    case QEvent::FocusIn:
        if (watched == Memo2)
            RunHandler([this] { Memo2Enter(); });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace torvane
