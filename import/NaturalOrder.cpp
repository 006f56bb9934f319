/*
 * Orders strings so that digit runs compare by numeric value while every other byte compares as
 * unsigned.
 */
#include "import/NaturalOrder.h"

#include <cctype>

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the numbers without their leading zeros: longer is larger.
            std::size_t ai = i, bj = j;
            while (ai < a.size() && a[ai] == '0') ++ai;
            while (bj < b.size() && b[bj] == '0') ++bj;
            std::size_t ae = ai, be = bj;
            while (ae < a.size() && IsDigit(a[ae])) ++ae;
            while (be < b.size() && IsDigit(b[be])) ++be;
            // After the zeros are stripped, the longer run is the larger number: "9" against "10"
            // is 1 digit against 2. Runs of equal length then compare as text, which matches
            // numeric order.
            if (ae - ai != be - bj) return ae - ai < be - bj;
            const int order = a.compare(ai, ae - ai, b, bj, be - bj);
            if (order != 0) return order < 0;
            // Equal values: fewer leading zeros first, for a total order.
            if (ai - i != bj - j) return ai - i < bj - j;
            i = ae;
            j = be;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One string has run out. The shorter remainder comes first, so "v2" precedes "v2a", and equal
    // strings give false.
    return a.size() - i < b.size() - j;
}
