#pragma once

namespace tallivo::bench {

// Each prints its figures and returns the process's exit code.
int runScan(int runs);
int runSearch(int runs, int registrations);
int runScroll(int gestures, int registrations);
int runSearchFrameGaps(int runs, int registrations);
int runColdStart(int runs);

} // namespace tallivo::bench
