// torvane-measure-run OUTPUT COMMAND [ARGUMENT]...
//
// Runs COMMAND with standard input from /dev/null and standard output into OUTPUT, which is
// created or truncated before the clock starts, and prints one line on its own standard output:
// "<wall seconds> <user seconds> <system seconds> <peak resident KiB>". The exit status is the
// command's (128 + the signal when it was killed).
//
// The command is started from this small process rather than from the benchmark script, because
// the peak resident size Linux reports for a child carries over the parent's when the child is
// started with vfork, as posix_spawn does.

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT COMMAND [ARGUMENT]...\n", argv[0]);
        return 125;
    }
    const int output = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (output < 0 || input < 0) {
        std::perror(argv[1]);
        return 125;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 125;
    }
    if (child == 0) {
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 125;
    }
    timespec stop;
    clock_gettime(CLOCK_MONOTONIC, &stop);
    const double wall = static_cast<double>(stop.tv_sec - start.tv_sec) +
                        static_cast<double>(stop.tv_nsec - start.tv_nsec) / 1e9;
    std::printf("%.6f %.6f %.6f %ld\n", wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
                usage.ru_maxrss);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
