#pragma once

namespace tallivo::bench {

// Each prints its figures and returns the process's exit code.
int runScan(int runs);
int runSearch(int runs, int registrations);
int runScroll(int gestures, int registrations);
int runSearchFrameGaps(int runs, int registrations);
int runColdStart(int runs);
// held, held-serve and held-window: the signed-in window's memory in a process of its own.
int runHeld(int argc, char **argv);

} // namespace tallivo::bench
