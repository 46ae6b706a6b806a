#pragma once

// What every benchmark measures with: a clock, CPU time, the spread of repeated runs, and this
// process's memory as the kernel counts it.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace tallivo::bench {

// Milliseconds since the program started, with sub-millisecond resolution.
double nowMs();

// CPU time used so far, in milliseconds: by the calling thread, and by all threads of this process.
struct CpuTime {
    double thread = 0;
    double process = 0;
};
CpuTime cpuNow();
inline CpuTime operator-(const CpuTime &a, const CpuTime &b) {
    return {a.thread - b.thread, a.process - b.process};
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);
// "12.3 ms (10.1–15.0)" with the unit given.
QByteArray describe(const Spread &spread, const char *unit, int decimals = 1);

// The kernel counts memory in KiB; the figures are printed in MiB.
inline double mib(qint64 kib) {
    return double(kib) / 1024.0;
}
inline double mibOfBytes(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// From /proc/<pid>/status, in KiB; 0 where the kernel has no such line.
struct ProcMemory {
    qint64 residentKb = 0;  // VmRSS
    qint64 peakKb = 0;      // VmHWM
    qint64 anonymousKb = 0; // RssAnon
};
// The readings of /proc/<pid>/status; pid "self" is this process.
ProcMemory procMemory(const QByteArray &pid = "self");
// Gives freed memory back to the system (glibc) and restarts the peak (VmHWM) from the resident
// size, so that the next reading of the peak is that of what follows. False when the kernel
// refuses.
bool restartPeakFromLive();

// Repeated readings of a process's memory, in MiB.
struct MemorySeries {
    std::vector<double> peak;      // VmHWM
    std::vector<double> resident;  // VmRSS
    std::vector<double> anonymous; // RssAnon
    void add(const ProcMemory &memory);
};

// A process's memory on one line, " VmHWM=… VmRSS=… RssAnon=…" in KiB, for a child to report to
// its parent; memoryFromLine reads it back.
QByteArray memoryFields(const ProcMemory &memory);
ProcMemory memoryFromLine(const QByteArray &line);
// A field "NAME=number" of a reported line; -1 when absent.
qint64 lineField(const QByteArray &line, const QByteArray &name);

// "load average 1.93 2.10 2.05 on 2 cores", for the record of each run.
QByteArray machineLoad();

} // namespace tallivo::bench
