#include "lightfield/ApertureRandom.h"

namespace {

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;

// Four steps at once: x -> x * A^4 + C * (A^3 + A^2 + A + 1), modulo 2^32.
constexpr std::uint32_t kMultiplier4 = kMultiplier * kMultiplier * kMultiplier * kMultiplier;
constexpr std::uint32_t kIncrement4 =
    kIncrement * (kMultiplier * kMultiplier * kMultiplier + kMultiplier * kMultiplier + kMultiplier + 1u);

std::uint16_t Output(std::uint32_t state) { return static_cast<std::uint16_t>((state >> 16) & 0x7FFFu); }

}  // namespace

std::uint32_t ApertureRandom::s_state = 1;

void ApertureRandom::Seed(std::uint32_t seed) { s_state = seed; }

int ApertureRandom::Next() {
    s_state = s_state * kMultiplier + kIncrement;
    return Output(s_state);
}

void ApertureRandom::Draw(std::uint16_t* out, std::size_t n) {
    // Four interleaved runs of the sequence, each four steps at a time, so
    // that no multiplication waits on the one before it.
    std::size_t k = 0;
    if (n >= 4) {
        std::uint32_t state[4];
        state[0] = s_state * kMultiplier + kIncrement;
        for (int i = 1; i < 4; ++i) state[i] = state[i - 1] * kMultiplier + kIncrement;
        for (; k + 4 <= n; k += 4) {
            for (int i = 0; i < 4; ++i) out[k + i] = Output(state[i]);
            s_state = state[3];
            for (std::uint32_t& x : state) x = x * kMultiplier4 + kIncrement4;
        }
    }
    for (; k < n; ++k) out[k] = static_cast<std::uint16_t>(Next());
}

float ApertureRandom::ToUniform(int draw) {
    constexpr float kScale = static_cast<float>(1.0 / 32767.0);
    return static_cast<float>(static_cast<double>(draw) * static_cast<double>(kScale));
}
