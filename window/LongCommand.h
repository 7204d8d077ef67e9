#pragma once

// The parts of a long command (open, paste, number): the busy cursor, its progress in phases, and
// the size of the pieces a new text goes into the editor in.

#include "window/FrontEnd.h"
#include "window/Texts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// The size of the pieces a text goes into the editor in: large enough that the per-piece work
// vanishes, small enough that no piece is a second copy of a large text and that a cancel is seen
// within a fraction of a second.
inline constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

// From this size on, a new text's room takes the editor a noticeable part of a second to reserve
// (it fills it on the window's thread), and the command around it runs well past the progress
// delay: its progress window is put up before the reservation, so that it shows from the key.
inline constexpr std::uint64_t kLongReservationBytes = std::uint64_t(32) << 20;

// The busy cursor for as long as it lives, however the command around it ends.
class BusyCursor
{
public:
    explicit BusyCursor(BusyIndicator& indicator) : indicator_(indicator)
    {
        indicator_.beginBusy();
    }
    ~BusyCursor() { indicator_.endBusy(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    BusyIndicator& indicator_;
};

// One phase of a command's progress: its own done and total become the part from first/parts
// to last/parts of the whole.
class PhaseProgress final : public Progress
{
public:
    PhaseProgress(Progress& whole, std::uint64_t first, std::uint64_t last, std::uint64_t parts)
        : whole_(whole), first_(first), last_(last), parts_(parts)
    {}
    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        constexpr std::uint64_t kScale = 1 << 20;
        const auto within =
            total == 0 ? 0 : static_cast<std::uint64_t>(static_cast<double>(done) / total * kScale);
        return whole_.advance(first_ * kScale + within * (last_ - first_), parts_ * kScale);
    }

private:
    Progress& whole_;
    std::uint64_t first_;
    std::uint64_t last_;
    std::uint64_t parts_;
};

// Appends text to load a piece at a time, reporting progress; false when the user cancelled.
// text is used up: the memory of each piece goes back to the system once the load has it, and
// text is empty on return.
bool LoadInPieces(EditorLoad& load, std::string& text, Progress& progress);

} // namespace torvane
