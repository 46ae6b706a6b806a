/*
 * Reads clocks, CPU time and the kernel's memory figures for the benchmarks, and turns them into
 * short text for reports. All times go back to one monotonic clock that starts when the program is
 * loaded. Memory readings can travel from a child to its parent: memoryFields writes them as
 * NAME=number fields, and memoryFromLine picks them out again through lineField.
 */
#include "measure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <ctime>

namespace tallivo::bench {

namespace {

// The static inside the function starts on first use, so even a static initialiser elsewhere that
// runs earlier gets a running clock.
const QElapsedTimer &startClock() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}

// Started before main() runs, so that every reading has the same origin.
[[maybe_unused]] const QElapsedTimer &startedAtLoad = startClock();

} // namespace

double nowMs() {
    return double(startClock().nsecsElapsed()) / 1e6;
}

// The process figure adds up all threads: two threads busy for 10 ms each make it grow by 20 ms.
CpuTime cpuNow() {
    const auto ms = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    return {ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_PROCESS_CPUTIME_ID)};
}

Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 10 gives 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

QByteArray describe(const Spread &spread, const char *unit, int decimals) {
    return QByteArray::number(spread.median, 'f', decimals) + ' ' + unit + " (" +
           QByteArray::number(spread.min, 'f', decimals) + "–" +
           QByteArray::number(spread.max, 'f', decimals) + ')';
}

ProcMemory procMemory(const QByteArray &pid) {
    ProcMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid)));
    // A process that has already ended has no such file, and its readings are all 0.
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel pads its columns with tabs and spaces; simplified() reduces them to single
        // spaces, so the number is field 1.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "VmRSS:")
            memory.residentKb = fields[1].toLongLong();
        else if (fields[0] == "VmHWM:")
            memory.peakKb = fields[1].toLongLong();
        else if (fields[0] == "RssAnon:")
            memory.anonymousKb = fields[1].toLongLong();
    }
    return memory;
}

bool restartPeakFromLive() {
#ifdef __GLIBC__
    // Done before the reset, since the peak restarts from the resident size, which would otherwise
    // still include freed memory.
    malloc_trim(0);
#endif
    // Writing 5 resets VmHWM to the current resident size (Linux 4.0 and later).
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void MemorySeries::add(const ProcMemory &memory) {
    // The three lists grow together, so the same index in each belongs to the same reading.
    peak.push_back(mib(memory.peakKb));
    resident.push_back(mib(memory.residentKb));
    anonymous.push_back(mib(memory.anonymousKb));
}

QByteArray memoryFields(const ProcMemory &memory) {
    // The leading space lets the fields be appended directly to other text, and lineField splits
    // at it.
    return " VmHWM=" + QByteArray::number(memory.peakKb) +
           " VmRSS=" + QByteArray::number(memory.residentKb) +
           " RssAnon=" + QByteArray::number(memory.anonymousKb);
}

ProcMemory memoryFromLine(const QByteArray &line) {
    ProcMemory memory;
    // A field missing from the line becomes -1 here, unlike the 0 that procMemory leaves.
    memory.peakKb = lineField(line, "VmHWM");
    memory.residentKb = lineField(line, "VmRSS");
    memory.anonymousKb = lineField(line, "RssAnon");
    return memory;
}

qint64 lineField(const QByteArray &line, const QByteArray &name) {
    for (const QByteArray &field : line.split(' ')) {
        // Comparing with the equals sign keeps a name from matching a longer one that starts with
        // it. The first match counts.
        if (field.startsWith(name + '='))
            return field.mid(name.size() + 1).toLongLong();
    }
    return -1;
}

QByteArray machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first three fields are the averages over 1, 5 and 15 minutes; the others are not
    // reported.
    const QList<QByteArray> fields =
        file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
    return "load average " +
           (fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2]
                               : QByteArray("unknown")) +
           " on " + QByteArray::number(QThread::idealThreadCount()) + " cores";
}

} // namespace tallivo::bench
