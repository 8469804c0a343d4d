// Where a start's helper threads run. A new thread starts on the CPU of the
// thread that made it and shares it until the scheduler spreads them, some
// milliseconds later: the helpers of a start (fonts, faces) are done by then,
// and would have run by turns with the thread they were made to help.
#pragma once

namespace kit {

// The CPU the calling thread runs on; -1 where that is not known.
int CurrentCpu();
// Keeps the calling thread off cpu, where its process may run elsewhere.
void AvoidCpu(int cpu);
// How many CPUs the calling thread may run on (its affinity); 1 where that
// is not known.
int UsableCpus();

} // namespace kit
