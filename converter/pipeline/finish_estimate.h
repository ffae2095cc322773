#pragma once
// How long the pictures still on their way need, for a stop that comes once the whole input
// was read. Estimated from the processor time the run has needed per picture so far, not
// from a clock that runs while they pass: a busy machine gives the converter less of each
// second, but a picture still needs the same processor time, so the decision does not
// depend on what else the machine is doing at that moment.
#include <cstdint>

namespace kalo::converter {

struct WorkOnItsWay {
    std::int64_t picturesRead = 0;     // pictures the reader has handed on
    std::int64_t picturesWritten = 0;  // pictures in the output file
    double processorSeconds = 0;       // the whole process so far, every thread
    unsigned cores = 1;                // processors the converter's threads may use
};

// Seconds the pictures not yet written take on otherwise idle cores; 0 when none are left.
double secondsToFinish(const WorkOnItsWay& work);

}  // namespace kalo::converter
