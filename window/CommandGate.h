#pragma once

// One command at a time, whatever the way in. While a long command does its work aside (the
// window painted, its thread free to take messages), the gate is shut: every command, every edit
// and every selection change asked of the window is refused, whether it comes from a key, a
// click, a screen reader, another program's message or a timer, so that nothing runs inside the
// running command and nothing it reads or replaces changes under it. The window's rules own the
// gate; a front end asks it at each way in that the rules do not already guard.

namespace torvane {

class CommandGate
{
public:
    bool open() const { return shutCount_ == 0; }

    // Shuts the gate for as long as it lives.
    class Shut
    {
    public:
        explicit Shut(CommandGate& gate) : gate_(gate) { ++gate_.shutCount_; }
        ~Shut() { --gate_.shutCount_; }
        Shut(const Shut&) = delete;
        Shut& operator=(const Shut&) = delete;

    private:
        CommandGate& gate_;
    };

private:
    int shutCount_ = 0;
};

} // namespace torvane
