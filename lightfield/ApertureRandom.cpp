#include "lightfield/ApertureRandom.h"

std::uint32_t ApertureRandom::s_state = 1;

void ApertureRandom::Seed(std::uint32_t seed) { s_state = seed; }

int ApertureRandom::Next() {
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7FFFu);
}

float ApertureRandom::ToUniform(int draw) {
    constexpr float kScale = static_cast<float>(1.0 / 32767.0);
    return static_cast<float>(static_cast<double>(draw) * static_cast<double>(kScale));
}
