#include "lightfield/ApertureRandom.h"

namespace {

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;

// Four steps at once: x -> x * A^4 + C * (A^3 + A^2 + A + 1), modulo 2^32.
constexpr std::uint32_t kMultiplier4 = kMultiplier * kMultiplier * kMultiplier * kMultiplier;
constexpr std::uint32_t kIncrement4 =
    kIncrement * (kMultiplier * kMultiplier * kMultiplier + kMultiplier * kMultiplier + kMultiplier + 1u);

std::uint32_t Step(std::uint32_t state) { return state * kMultiplier + kIncrement; }

std::uint16_t Output(std::uint32_t state) { return static_cast<std::uint16_t>((state >> 16) & 0x7FFFu); }

}  // namespace

std::uint32_t ApertureRandom::s_state = 1;

void ApertureRandom::Seed(std::uint32_t seed) { s_state = seed; }

int ApertureRandom::Next() {
    s_state = Step(s_state);
    return Output(s_state);
}

std::uint32_t ApertureRandom::State() { return s_state; }

void ApertureRandom::Skip(std::uint64_t count) { s_state = Advance(s_state, count); }

std::uint32_t ApertureRandom::Advance(std::uint32_t state, std::uint64_t count) {
    // A step is the map x -> a x + c; count steps compose into one such map,
    // built from the maps of 1, 2, 4, ... steps. All of it modulo 2^32.
    std::uint32_t a = kMultiplier, c = kIncrement;
    std::uint32_t jumpA = 1, jumpC = 0;
    for (; count != 0; count >>= 1) {
        if (count & 1) {
            jumpA *= a;
            jumpC = jumpC * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    return state * jumpA + jumpC;
}

void ApertureRandom::Draw(std::uint32_t& state, std::uint16_t* out, std::size_t n) {
    // Four interleaved runs of the sequence, each four steps at a time, so
    // that no multiplication waits on the one before it.
    std::size_t k = 0;
    if (n >= 4) {
        std::uint32_t run[4];
        run[0] = Step(state);
        for (int i = 1; i < 4; ++i) run[i] = Step(run[i - 1]);
        for (; k + 4 <= n; k += 4) {
            for (int i = 0; i < 4; ++i) out[k + i] = Output(run[i]);
            state = run[3];
            for (std::uint32_t& x : run) x = x * kMultiplier4 + kIncrement4;
        }
    }
    for (; k < n; ++k) {
        state = Step(state);
        out[k] = Output(state);
    }
}

float ApertureRandom::ToUniform(int draw) {
    constexpr float kScale = static_cast<float>(1.0 / 32767.0);
    return static_cast<float>(static_cast<double>(draw) * static_cast<double>(kScale));
}
