#include "render/core/ApertureTable.h"

#include <cmath>
#include <memory>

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

std::unique_ptr<ApertureTable> BuildTable() {
    auto table = std::make_unique<ApertureTable>();
    for (int draw = 0; draw < ApertureTable::kSize; ++draw) {
        const float uniform = ApertureRandom::ToUniform(draw);
        AngleOf(uniform, table->angle[draw].cos, table->angle[draw].sin);
    }
    return table;
}

}  // namespace

const ApertureTable& TheApertureTable() {
    static const std::unique_ptr<ApertureTable> table = BuildTable();
    return *table;
}
