#include "render/core/ApertureTable.h"

#include <cmath>

#include "lightfield/ApertureRandom.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;  // the float nearest to pi, as the disc mapping uses

// The angle and its cosine and sine exactly as the disc mapping forms them:
// cosine first, then sine, of the same double.
void AngleOf(float uniform, double& cosine, double& sine) {
    const double angle = (static_cast<double>(uniform) * static_cast<double>(kPi)) * 2.0;
    cosine = std::cos(angle);
    sine = std::sin(angle);
}

// The table filled in place: it lives in the program's static storage, so
// that its first use, during a pass, allocates nothing and cannot run out of
// memory.
struct BuiltTable : ApertureTable {
    BuiltTable() {
        for (int draw = 0; draw < kSize; ++draw) {
            const float uniform = ApertureRandom::ToUniform(draw);
            AngleOf(uniform, angle[draw].cos, angle[draw].sin);
        }
    }
};

}  // namespace

const ApertureTable& TheApertureTable() {
    static const BuiltTable table;
    return table;
}
