// The pseudo-random integers of the simulated services: one process-wide generator, seeded with
// a fixed value so that a run repeats its invented players, delays and scores on every
// platform (the C library's rand differs between the native and the Windows build).
//
// Rules: any thread may draw; a draw is one atomic step of the generator's state.
#pragma once

#include <cstdint>

// The next integer, 0 to 32767.
int BXI_SimulatedRandom();
// Random below n (n > 0), as the integer modulo n; 0 for n <= 0.
int BXI_SimulatedRandomBelow(int n);
// Restarts the sequence (the generator starts from seed 1).
void BXI_SeedSimulatedRandom(uint32_t seed);
