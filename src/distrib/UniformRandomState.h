// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the distributions module and its tests: the state words of UniformRandom. The
// program itself never sets them; tests do, to replay known sequences.
#pragma once

#include <cstdint>

struct tUniformRandomState {
    std::int32_t State1;
    std::int32_t State2;
};

// Sets both state words. A word of 0 counts as "not seeded": the next draw seeds from the clock.
void SetUniformRandomState(tUniformRandomState state);
tUniformRandomState GetUniformRandomState();
