#pragma once

// The help window's content and rules, without a toolkit: its texts, the author's data, the two
// link targets and the keys it answers. Both front ends show exactly these.

#include "window/FrontEnd.h"
#include "window/MainCommands.h"
#include "window/Texts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvane {

// The help text, line by line: 40 lines, the first five empty to keep clear of the header.
std::span<const std::string_view> HelpTextLines();
// The header panel's four lines: three empty ones and the date line (the author's town on the
// left, the month at the right end of a 97-character line).
std::string HeaderDateLine();
// The date line's parts, for a front end that must draw the gap between them narrower.
std::string DateLineLead();
std::string_view DateLineMonth();

// The author's data as stored; captions and hints show it as it is.
std::string_view AuthorName();
std::string_view AuthorTown();
std::string_view AuthorSite();
std::string_view AuthorMail();
// The links' hints.
std::string SiteHint();
std::string MailHint();

// Turns the letters A to Z into a to z and leaves every other byte as it is, so that a target is
// lower-cased the same way whatever the system's locale.
std::string AsciiLower(std::string_view text);

// "http://" + the web address, lower-cased.
std::string SiteTarget();
// "mailto:" + the e-mail address, lower-cased, + "?subject=" + title, nothing percent-encoded.
std::string MailTarget(std::string_view title);

// The help window's handlers.
class HelpCommands
{
public:
    explicit HelpCommands(TargetOpener& opener) : opener_(opener) {}
    // True when the key closes (hides) the window: Escape, whatever modifiers are held. The key
    // is passed on to the focused control all the same.
    static bool FormKeyDownCloses(bool escape) { return escape; }
    void SText_PostClick();
    void SText_SiteClick();
    // The window, width by height with its frame, is about to show: at its first showing the
    // place that centres it on desktop (the area all screens span), as the main window is
    // centred; nothing at every later showing, when it keeps the place it had when it was hidden.
    std::optional<ScreenRect> FormShow(std::int64_t width, std::int64_t height,
                                       const ScreenRect& desktop);

private:
    TargetOpener& opener_;
    bool shownBefore_ = false;
};

} // namespace torvane
