#pragma once

#include <cstddef>
#include <cstdint>

// The process's one generator of aperture points: a 32-bit linear
// congruential state with 15-bit outputs. Start-up seeds it before the render
// thread exists; after that only the render thread draws from it, so it needs
// no lock.
class ApertureRandom {
public:
    static void Seed(std::uint32_t seed);  // sets the state
    static int Next();                     // advances the state; returns 0..32767

    // The state, and a jump of count draws: the state count calls of Next
    // would leave, without making them.
    static std::uint32_t State();
    static void Skip(std::uint64_t count);

    // The sequence from any state, apart from the generator's own, so that
    // threads may draw their shares of a run at once: the state count draws
    // after state; and the n draws after state into out, as n calls of Next
    // would give them, with state moved on past them.
    static std::uint32_t Advance(std::uint32_t state, std::uint64_t count);
    static void Draw(std::uint32_t& state, std::uint16_t* out, std::size_t n);

    // Turns a draw into a uniform in [0, 1]: r x (1/32767 as a float), the
    // product formed in double and rounded to float.
    static float ToUniform(int draw);

private:
    static std::uint32_t s_state;
};
