#include "cli/InputBytes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace torvane {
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

InputBytes::~InputBytes()
{
    if (populator_.joinable())
        populator_.join();
    if (mapping_ != nullptr) {
        g_mapBegin = nullptr;
        munmap(mapping_, mappingSize_);
    }
    std::free(buffer_);
}

bool InputBytes::truncatedWhileRead()
{
    return g_truncated != 0;
}

InputBytes::Status InputBytes::load(const std::string& name)
{
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::CannotOpen;
    struct stat st;
    Status status = Status::CannotOpen;
    const bool described = ::fstat(fd, &st) == 0;
    if (described && S_ISDIR(st.st_mode))
        errno = EISDIR; // the reason the caller reports
    if (described && !S_ISDIR(st.st_mode)) {
        // Standard input may have been read in part already; what is left starts at its offset.
        const off_t offset = S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : -1;
        if (offset >= 0 && st.st_size > offset) {
            status = map(fd, static_cast<std::size_t>(offset),
                         static_cast<std::size_t>(st.st_size - offset));
            // Leave standard input where a reader of the whole file leaves it.
            if (status == Status::Ok && standardInput)
                ::lseek(fd, st.st_size, SEEK_SET);
        }
        // Files that report no size (those of /proc) are read like pipes.
        if (status != Status::Ok)
            status = read(fd);
    }
    if (!standardInput)
        ::close(fd);
    return status;
}

InputBytes::Status InputBytes::map(os::NativeFile file, std::size_t offset, std::size_t size)
{
    const int fd = static_cast<int>(file);
    g_pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t skip = offset % g_pageSize;
    mappingSize_ = skip + size;
    void* const mapping =
        mmap(nullptr, mappingSize_, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - skip));
    if (mapping == MAP_FAILED)
        return Status::CannotRead;
    madvise(mapping, mappingSize_, MADV_SEQUENTIAL);
    // The page tables are filled on a thread of its own, from the front, while the pass starts
    // reading: the two overlap, and a page the pass reaches first is simply faulted in by it.
    // Where the kernel cannot populate a range (before Linux 5.14), the pages fault in as read.
    try {
        populator_ = std::thread([mapping, size = mappingSize_] {
#if defined(MADV_POPULATE_READ)
            madvise(mapping, size, MADV_POPULATE_READ);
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
    return Status::Ok;
}

} // namespace torvane
