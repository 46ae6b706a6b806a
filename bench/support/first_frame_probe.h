#pragma once

#include <QByteArray>
#include <QStringList>

namespace tallivo::bench {

// One start of a program that reports its first frame ("first frame ..." on stdout, then ends:
// what TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME asks of tallivo-scanner and of the floor program).
struct FirstFrame {
    bool ok = false;
    double ms = 0;     // from just before exec to the line's arrival
    qint64 peakKb = 0; // the child's peak resident memory (its VmHWM when it ended)
    QByteArray line;   // the line, with whatever the program adds after "first frame"
};

// Runs program with the environment of this process plus extraEnvironment ("NAME=value").
FirstFrame startUntilFirstFrame(const QString &program, const QStringList &extraEnvironment,
                                int timeoutMs = 30000);

} // namespace tallivo::bench
