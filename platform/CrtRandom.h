#pragma once
// The C runtime's pseudo-random generator that the programs were written against:
// a 32-bit linear congruential generator yielding 15-bit values. glibc's rand()
// has a different sequence and range, and the scene formulas depend on this one.
//
// As in that runtime, every thread has a state of its own and nothing is shared
// between threads: a thread's first draw starts from state 1, and crtSrand seeds
// only the thread that calls it. A program that draws on one thread gets the one
// sequence it always had; two simulators stepped in two threads each draw their
// own sequence, as if each ran alone, without a race.
#include <cstdint>

namespace platform {

constexpr int CRT_RAND_MAX = 32767;

// Seeds the calling thread's generator (its state becomes the seed). Before any
// call the state is 1.
void crtSrand(std::uint32_t seed);

// The calling thread's next value, 0 to CRT_RAND_MAX inclusive.
int crtRand();

}  // namespace platform
