#include "core/os/Input.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace torvane::os {
namespace {

// The one mapping the bus-error handler may repair. Set before the handler is installed.
char* g_mapBegin = nullptr;
std::size_t g_mapSize = 0;
std::size_t g_pageSize = 4096;
volatile std::sig_atomic_t g_truncated = 0;

// Reading a mapped page past the end of a file that shrank raises SIGBUS. The rest of the mapping
// is replaced by zero pages so that the pass can run to its end, and the loss is flagged for the
// caller to report. A bus error anywhere else keeps its default, fatal action.
void OnBusError(int, siginfo_t* info, void*)
{
    char* const address = static_cast<char*>(info->si_addr);
    if (g_mapBegin != nullptr && address >= g_mapBegin && address < g_mapBegin + g_mapSize) {
        const std::size_t offset =
            static_cast<std::size_t>(address - g_mapBegin) & ~(g_pageSize - 1);
        void* const replaced = mmap(g_mapBegin + offset, g_mapSize - offset, PROT_READ,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (replaced != MAP_FAILED) {
            g_truncated = 1;
            return;
        }
    }
    std::signal(SIGBUS, SIG_DFL);
}

} // namespace

// What a stream read whole may hold in memory; the rest of a longer one goes to a temporary file.
constexpr std::size_t kHeldInMemory = std::size_t{32} << 20;

Input::~Input()
{
    // A reader that stopped early (| head) must not wait for the rest of a large file to be read
    // from the disk.
    stopPopulating_ = true;
    if (populator_.joinable())
        populator_.join();
    if (mapping_ != nullptr) {
        g_mapBegin = nullptr;
        munmap(mapping_, mappingSize_);
    }
    if (mappedFile_ >= 0)
        ::close(mappedFile_);
    if (stream_ && ownsStream_)
        ::close(static_cast<int>(*stream_));
    std::free(buffer_);
}

bool Input::cutShort() const
{
    if (g_truncated != 0)
        return true;
    struct stat st;
    return mappedFile_ >= 0 && ::fstat(mappedFile_, &st) == 0 && st.st_size < mappedFileSize_;
}

Input::Result Input::open(const std::string& name)
{
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {Status::CannotOpen, SystemError::Last()};
    struct stat st;
    const bool described = ::fstat(fd, &st) == 0;
    if (!described || S_ISDIR(st.st_mode)) {
        // A folder opens for reading; reading it would say so.
        const SystemError reason = described ? SystemError(EISDIR) : SystemError::Last();
        if (!standardInput)
            ::close(fd);
        return {Status::CannotOpen, reason};
    }
    // Standard input may have been read in part already; what is left starts at its offset.
    const off_t offset = S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (offset >= 0 && st.st_size > offset &&
        map(fd, static_cast<std::size_t>(offset), static_cast<std::size_t>(st.st_size - offset))) {
        // Leave standard input where a reader of the whole file leaves it.
        if (standardInput)
            ::lseek(fd, st.st_size, SEEK_SET);
        mappedFile_ = standardInput ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : fd;
        mappedFileSize_ = static_cast<long long>(st.st_size);
        return {};
    }
    // Files that report no size (those of /proc) are read like pipes.
    stream_ = fd;
    ownsStream_ = !standardInput;
    return {};
}

namespace {

struct HoldingFile
{
    int fd = -1;
    SystemError error; // why none could be made, when fd is -1
};

// A file for the rest of a long stream, with no name where the system allows, otherwise removed
// at once: either way it goes with the process. When none can be made, the reason is the one of
// the last way tried.
HoldingFile CreateHoldingFile(const std::string& folder)
{
#if defined(O_TMPFILE)
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return {unnamed, {}};
#endif
    std::string name = folder + "/.torvane-input-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return {-1, SystemError::Last()};
    ::unlink(name.c_str());
    return {fd, {}};
}

} // namespace

Input::Result Input::readAll(std::string_view alreadyRead)
{
    const int input = static_cast<int>(*stream_);
    bool ended = false;
    const Result held = readIntoMemory(input, alreadyRead, 0, kHeldInMemory, ended);
    if (!held.ok() || ended)
        return held;

    const char* const folderVariable = std::getenv("TMPDIR");
    keptIn_ = folderVariable != nullptr && *folderVariable != '\0' ? folderVariable : "/tmp";
    const HoldingFile holding = CreateHoldingFile(keptIn_);
    if (holding.fd < 0)
        return {Status::CannotKeep, holding.error};
    const int kept = holding.fd;
    SystemError writeError = WriteAll(kept, bytes());
    std::size_t size = size_;
    // The memory held so far is the buffer for the rest.
    while (!writeError.failed()) {
        const ReadResult read = ReadSome(input, buffer_, bufferCapacity_);
        if (read.error.failed()) {
            ::close(kept);
            return {Status::CannotRead, read.error};
        }
        if (read.count == 0)
            break;
        writeError = WriteAll(kept, std::string_view(buffer_, read.count));
        size += read.count;
    }
    if (writeError.failed()) {
        ::close(kept);
        return {Status::CannotKeep, writeError};
    }
    std::free(buffer_);
    buffer_ = nullptr;
    bufferCapacity_ = 0;
    data_ = nullptr;
    size_ = 0;
    void* const mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kept, 0);
    const SystemError mapError = mapping == MAP_FAILED ? SystemError::Last() : SystemError();
    ::close(kept);
    if (mapping == MAP_FAILED) {
        if (mapError.code() == ENOMEM)
            return {Status::OutOfMemory, {}};
        return {Status::CannotRead, mapError};
    }
    madvise(mapping, size, MADV_SEQUENTIAL);
    mapping_ = mapping;
    mappingSize_ = size;
    data_ = static_cast<const char*>(mapping);
    size_ = size;
    return {};
}

bool Input::map(NativeFile file, std::size_t offset, std::size_t size)
{
    const int fd = static_cast<int>(file);
    g_pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t skip = offset % g_pageSize;
    mappingSize_ = skip + size;
    void* const mapping =
        mmap(nullptr, mappingSize_, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - skip));
    if (mapping == MAP_FAILED)
        return false;
    madvise(mapping, mappingSize_, MADV_SEQUENTIAL);
    // The page tables are filled on a thread of its own, from the front, while the pass starts
    // reading: the two overlap, and a page the pass reaches first is simply faulted in by it.
    // Where the kernel cannot populate a range (before Linux 5.14), the pages fault in as read.
    try {
        populator_ = std::thread([this, mapping, size = mappingSize_] {
#if defined(MADV_POPULATE_READ)
            // In pieces, so that the destructor can stop it between two of them.
            constexpr std::size_t kPiece = std::size_t{8} << 20;
            char* const begin = static_cast<char*>(mapping);
            for (std::size_t at = 0; at < size && !stopPopulating_; at += kPiece)
                madvise(begin + at, std::min(kPiece, size - at), MADV_POPULATE_READ);
#else
            (void)mapping;
            (void)size;
#endif
        });
    } catch (const std::system_error&) {
        // No thread: the pages fault in as the pass reads them.
    }
    mapping_ = mapping;
    data_ = static_cast<const char*>(mapping) + skip;
    size_ = size;

    g_mapBegin = static_cast<char*>(mapping);
    g_mapSize = mappingSize_;
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
    return true;
}

} // namespace torvane::os
