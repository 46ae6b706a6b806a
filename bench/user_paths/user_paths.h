#pragma once

namespace tallivo::bench {

class WindowSetup;

// Each prints its figures and returns the process's exit code.
int runScan(int runs);
// The setup tells how the floor program shows its window.
int runSearch(int runs, int registrations, const WindowSetup &setup);
int runScroll(int gestures, int registrations);
int runSearchFrameGaps(int runs, int registrations);
int runColdStart(int runs, const WindowSetup &setup);
// held, held-serve and held-window: the signed-in window's memory in a process of its own.
int runHeld(int argc, char **argv);

} // namespace tallivo::bench
