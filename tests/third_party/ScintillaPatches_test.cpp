// The changes made to Scintilla's release (third_party/scintilla-patches), each shown by what the
// window's editor does with it and would not do without it:
// - the shown text keeps its lines' places and its scrolling while a new text is loaded into a
//   document of its own, and after that load is given up;
// - a paint of a long line reads the part of the line in view, not the whole line: counted as
//   the pages of the line's memory the paint touches, so the figure is the same on a busy machine.

#include "app/EditorView.h"
#include "core/TextLines.h"

#include <QtTest>
#include <Scintilla.h>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace torvane;

namespace {

// Every allocation of this size or more (a long line's characters, styles and positions, a
// document's text) gets pages of its own, so that the reads a paint makes of it can be counted.
constexpr std::size_t kWatchedSize = std::size_t(1) << 20;

struct WatchedBlock
{
    std::atomic<char*> start{nullptr};
    std::atomic<std::size_t> length{0};
};

WatchedBlock watchedBlocks[64];
// How many blocks of the watched size were ever made.
std::atomic<int> watchedBlocksMade{0};
std::atomic<bool> counting{false};
std::atomic<std::size_t> pagesTouched{0};

std::size_t PageSize()
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* Allocate(std::size_t size)
{
    if (size >= kWatchedSize) {
        ++watchedBlocksMade;
        const std::size_t length = (size + PageSize() - 1) / PageSize() * PageSize();
        void* pages =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return nullptr;
        for (WatchedBlock& block : watchedBlocks) {
            char* empty = nullptr;
            if (block.start.compare_exchange_strong(empty, static_cast<char*>(pages))) {
                block.length = length;
                // A block made while a paint is counted is written whole: the paint laid the
                // line out again.
                if (counting)
                    pagesTouched += length / PageSize();
                return pages;
            }
        }
        munmap(pages, length);
    }
    return std::malloc(size == 0 ? 1 : size);
}

void Release(void* pointer) noexcept
{
    if (!pointer)
        return;
    if (reinterpret_cast<std::uintptr_t>(pointer) % PageSize() == 0) {
        for (WatchedBlock& block : watchedBlocks) {
            if (block.start == pointer) {
                munmap(pointer, block.length);
                block.length = 0;
                block.start = nullptr;
                return;
            }
        }
    }
    std::free(pointer);
}

// A read or write of a protected watched page: it is counted and opened, and the access made
// again. Any other fault is the crash it would have been.
void OnFault(int, siginfo_t* info, void*)
{
    char* address = static_cast<char*>(info->si_addr);
    for (WatchedBlock& block : watchedBlocks) {
        char* start = block.start;
        if (start && address >= start && address < start + block.length) {
            char* page = start + (address - start) / PageSize() * PageSize();
            if (mprotect(page, PageSize(), PROT_READ | PROT_WRITE) == 0) {
                ++pagesTouched;
                return;
            }
        }
    }
    std::signal(SIGSEGV, SIG_DFL);
}

// The pages of the watched blocks that work() reads or writes.
template <typename Work> std::size_t PagesTouchedBy(Work work)
{
    struct sigaction handler = {};
    handler.sa_sigaction = OnFault;
    handler.sa_flags = SA_SIGINFO;
    struct sigaction previous = {};
    sigaction(SIGSEGV, &handler, &previous);
    pagesTouched = 0;
    for (WatchedBlock& block : watchedBlocks) {
        if (char* start = block.start)
            mprotect(start, block.length, PROT_NONE);
    }
    counting = true;
    work();
    counting = false;
    for (WatchedBlock& block : watchedBlocks) {
        if (char* start = block.start)
            mprotect(start, block.length, PROT_READ | PROT_WRITE);
    }
    sigaction(SIGSEGV, &previous, nullptr);
    return pagesTouched;
}

// Lines "line 1" to "line count", each ended by LF.
std::string NumberedLines(int count)
{
    std::string text;
    for (int line = 1; line <= count; ++line)
        text += "line " + std::to_string(line) + '\n';
    return text;
}

// One line of words and spaces with no break, as a long log or data line is.
std::string LongLine(std::size_t length)
{
    static const std::string kWords = "alpha beta 0123456789 data line ";
    std::string line;
    line.reserve(length);
    while (line.size() < length)
        line += kWords;
    line.resize(length);
    return line;
}

void Show(EditorView& view, const std::string& text)
{
    auto load = view.editor().beginLoad(text.size(), CountLines(text));
    load->append(text);
    view.editor().finishLoad(std::move(load));
}

} // namespace

// Every allocation of the program goes through Allocate and Release, so that the large ones are
// watched blocks.
void* operator new(std::size_t size)
{
    if (void* pointer = Allocate(size))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* pointer) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

class ScintillaPatchesTest : public QObject
{
    Q_OBJECT

private slots:
    void loaderLeavesTheShownViewAlone_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("while the new text loads") << false;
        QTest::newRow("after the load is given up") << true;
    }

    void loaderLeavesTheShownViewAlone()
    {
        QFETCH(bool, givenUp);
        EditorView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Show(view, NumberedLines(1000));
        view.send(SCI_SETFIRSTVISIBLELINE, 500);
        const auto lineHeight = view.send(SCI_TEXTHEIGHT, 0);

        // As a worker thread fills the new document while the window goes on showing the old.
        const std::string next = NumberedLines(5000);
        auto load = view.editor().beginLoad(next.size(), CountLines(next));
        load->append(next.substr(0, next.size() / 2));
        if (givenUp)
            load.reset();

        view.repaint();
        QCOMPARE(view.send(SCI_GETFIRSTVISIBLELINE), 500);
        for (const int line : {500, 501, 520, 999}) {
            const auto position =
                view.send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
            QCOMPARE(view.send(SCI_VISIBLEFROMDOCLINE, static_cast<std::uintptr_t>(line)), line);
            QCOMPARE(view.send(SCI_POINTYFROMPOSITION, 0, position), (line - 500) * lineHeight);
        }
        // The whole shown text can still be scrolled through.
        view.send(SCI_LINESCROLL, 0, 300);
        QCOMPARE(view.send(SCI_GETFIRSTVISIBLELINE), 800);
    }

    void aLoaderReservesItsLines_data()
    {
        QTest::addColumn<int>("reserved"); // the lines reserved, in 1/8 of the lines the text has
        QTest::addColumn<bool>("grows");   // whether the line starts must grow during the load
        QTest::newRow("as many as the text has") << 8 << false;
        QTest::newRow("more than it has") << 16 << false;
        QTest::newRow("fewer than it has") << 4 << true;
        QTest::newRow("none") << 0 << true;
    }

    void aLoaderReservesItsLines()
    {
        QFETCH(int, reserved);
        QFETCH(bool, grows);
        EditorView view;
        // A million lines of one character: their starts take 4 MB, the text 2 MB.
        constexpr int kLines = 1000000;
        std::string text;
        for (int line = 0; line < kLines; ++line)
            text += line % 10 == 0 ? "x\n" : "y\n";
        auto load = view.editor().beginLoad(text.size(), std::uint64_t(kLines) * reserved / 8);

        // Filled as an open fills it, a piece at a time.
        const int madeBefore = watchedBlocksMade;
        constexpr std::size_t kPiece = 64 * 1024;
        for (std::size_t at = 0; at < text.size(); at += kPiece)
            load->append(std::string_view(text).substr(at, kPiece));
        const int madeWhileLoading = watchedBlocksMade - madeBefore;
        view.editor().finishLoad(std::move(load));

        if (grows)
            QVERIFY(madeWhileLoading > 0);
        else
            QCOMPARE(madeWhileLoading, 0);
        // Whatever was reserved, the document holds the text's lines where they are.
        QCOMPARE(view.send(SCI_GETLENGTH), static_cast<std::intptr_t>(text.size()));
        QCOMPARE(view.send(SCI_GETLINECOUNT), kLines + 1);
        for (const int line : {0, 1, 10, 4711, kLines - 1, kLines}) {
            QCOMPARE(view.send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)),
                     static_cast<std::intptr_t>(2) * line);
            if (line < kLines)
                QCOMPARE(static_cast<char>(view.send(SCI_GETCHARAT, 2 * std::uintptr_t(line))),
                         line % 10 == 0 ? 'x' : 'y');
        }
    }

    void aPaintOfALongLineReadsItsPartInView_data()
    {
        QTest::addColumn<int>("lineBytes");
        QTest::addColumn<double>("caretAt"); // the share of the line before the caret
        for (const int megabytes : {1, 4}) {
            const int bytes = megabytes << 20;
            const QByteArray size = QByteArray::number(megabytes) + " MB, ";
            QTest::newRow(size + "caret at the start") << bytes << 0.0;
            QTest::newRow(size + "caret in the middle") << bytes << 0.5;
            QTest::newRow(size + "caret at the end") << bytes << 1.0;
        }
    }

    void aPaintOfALongLineReadsItsPartInView()
    {
        QFETCH(int, lineBytes);
        QFETCH(double, caretAt);
        EditorView view;
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        Show(view, LongLine(static_cast<std::size_t>(lineBytes)));
        view.send(SCI_GOTOPOS, static_cast<std::uintptr_t>(lineBytes * caretAt));
        // The first paints lay the line out once; the caret's blink repaints that layout.
        view.repaint();
        view.repaint();

        const std::size_t pages = PagesTouchedBy([&] { view.repaint(); });
        // The characters in view are read, so a paint that touched nothing was not counted.
        QVERIFY(pages > 0);
        // What a view of 600 pixels shows, the runs around it, and a binary search of the
        // line's positions: a few dozen pages; the whole line's characters alone would be 256
        // pages a megabyte.
        constexpr std::size_t kInView = 64;
        QVERIFY2(pages <= kInView, qPrintable(QStringLiteral("the paint touched %1 pages (%2 KiB)")
                                                  .arg(pages)
                                                  .arg(pages * PageSize() / 1024)));
    }
};

QTEST_MAIN(ScintillaPatchesTest)
#include "ScintillaPatches_test.moc"
