/*
 * Starts a program as a child process, times how long its first-frame line takes to come through a
 * pipe, and collects its peak memory when it has ended. Environment, arguments and redirections
 * are prepared before the clock starts, so the time covers the spawn and the child's own work. The
 * read loop ends on the complete line, the end of the output or the timeout. Only then is the
 * child reaped and the result judged.
 */
#include "first_frame_probe.h"

#include "measure.h"

#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallivo::bench {

FirstFrame startUntilFirstFrame(const QString &program, const QStringList &extraEnvironment,
                                int timeoutMs) {
    FirstFrame result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;

    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment += extraEnvironment;
    // envp points into these byte arrays, so they are all made before the first pointer is taken
    // and must stay unchanged until the spawn.
    std::vector<QByteArray> envBytes;
    for (const QString &entry : environment)
        envBytes.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &entry : envBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray path = program.toLocal8Bit();
    char *argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in order: the pipe's write end becomes its stdout first,
    // then both original descriptors can go.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // Its messages are kept aside and shown only when the start fails.
    QTemporaryFile errors;
    if (!errors.open())
        std::fprintf(stderr, "no temporary file for messages\n");
    const QByteArray errorsPath = errors.fileName().toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.constData(),
                                     O_WRONLY | O_TRUNC, 0600);
    pid_t pid = -1;
    const double start = nowMs();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With this copy open, read would never report the end of the output, and a child that dies
    // early would be noticed only at the timeout.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s\n", path.constData());
        return result;
    }

    QByteArray output;
    bool timedOut = false;
    // Searches all output so far, so a line that arrives in two pieces is still found, and text
    // printed before it does no harm.
    const auto lineComplete = [&output] {
        const qsizetype at = output.indexOf("first frame");
        return at >= 0 && output.indexOf('\n', at) > at;
    };
    while (!lineComplete()) {
        // The limit holds for the whole start, not for each read: after 1200 ms of 30000, poll may
        // wait 28800 ms more.
        const int left = timeoutMs - int(nowMs() - start);
        pollfd descriptor{pipeFds[0], POLLIN, 0};
        const int ready = left > 0 ? poll(&descriptor, 1, left) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buffer[512];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        // The output ended without a complete line, so ms stays 0 and the result is not ok.
        if (n <= 0)
            break;
        output.append(buffer, n);
        if (lineComplete())
            result.ms = nowMs() - start;
    }
    close(pipeFds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of just this child; a signal that interrupts the wait only repeats
    // it.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const qsizetype at = output.indexOf("first frame");
    result.line = at < 0 ? QByteArray() : output.mid(at, output.indexOf('\n', at) - at);
    result.peakKb = usage.ru_maxrss;
    result.ok = !timedOut && !result.line.isEmpty() && result.ms > 0;
    if (!result.ok) {
        std::fprintf(stderr, "%s did not report a first frame%s; its messages:\n%s\n",
                     path.constData(), timedOut ? " in time" : "", errors.readAll().constData());
    }
    return result;
}

} // namespace tallivo::bench
