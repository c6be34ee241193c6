// SPDX-License-Identifier: GPL-3.0-or-later
// L'Ecuyer's combined generator and its seeding; see UniformRandom.h.
#include "distrib/UniformRandom.h"

#include "distrib/UniformRandomState.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// The two state words: 1 to 2147483562 and 1 to 2147483398 once they have stepped; 0 until the
// module is seeded.
std::int32_t UniformState1 = 0;
std::int32_t UniformState2 = 0;

// Moduli, multipliers and Schrage's quotients and remainders (m = a * q + r).
constexpr std::int32_t kModulus1 = 2147483563;
constexpr std::int32_t kMultiplier1 = 40014;
constexpr std::int32_t kQuotient1 = 53668;
constexpr std::int32_t kRemainder1 = 12211;
constexpr std::int32_t kModulus2 = 2147483399;
constexpr std::int32_t kMultiplier2 = 40692;
constexpr std::int32_t kQuotient2 = 52774;
constexpr std::int32_t kRemainder2 = 3791;

// Scales the combined integer (1 to 2147483562) into (0, 1).
constexpr long double kScale = 4.656613e-10L;

// N(u * 2147483647) + 1 for u in [0, 1). The largest u rounds to 2147483647, whose successor is
// beyond the 32-bit range; it stays at 2147483647, a valid state.
std::int32_t SeedWord(double u) {
    const long long word = std::llround(u * 2147483647.0) + 1;
    return static_cast<std::int32_t>(word > 2147483647 ? 2147483647 : word);
}

} // namespace

void InitialiseDistributions() {
    // The platform's general-purpose generator, seeded from the clock, gives the two seeds.
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    std::mt19937_64 clockSeeded(static_cast<std::uint64_t>(ticks));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    UniformState1 = SeedWord(unit(clockSeeded));
    UniformState2 = SeedWord(unit(clockSeeded));
}

Extended UniformRandom() {
    // A word of 0 would stay 0 for ever and make every draw the same: seed first.
    if (UniformState1 == 0 || UniformState2 == 0)
        InitialiseDistributions();
    std::int32_t k = UniformState1 / kQuotient1;
    UniformState1 = kMultiplier1 * (UniformState1 - k * kQuotient1) - k * kRemainder1;
    if (UniformState1 < 0)
        UniformState1 += kModulus1;
    k = UniformState2 / kQuotient2;
    UniformState2 = kMultiplier2 * (UniformState2 - k * kQuotient2) - k * kRemainder2;
    if (UniformState2 < 0)
        UniformState2 += kModulus2;
    std::int32_t z = UniformState1 - UniformState2;
    if (z < 1)
        z += kModulus1 - 1;
    return z * kScale;
}

void SetUniformRandomState(tUniformRandomState state) {
    UniformState1 = state.State1;
    UniformState2 = state.State2;
}

tUniformRandomState GetUniformRandomState() {
    return {UniformState1, UniformState2};
}
