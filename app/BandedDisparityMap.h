#pragma once

#include <atomic>
#include <optional>

#include "analysis/DisparityMap.h"

// The disparity map of a light field's centre view, made band of rows by
// band of rows so that it can be stopped between bands, and so that its
// cost volume is a band's, not the whole view's.
//
// Each band is the map of a light field holding just those rows of every
// view (and its vertical shift per camera step kept), with as many rows
// more above and below as the largest vertical move of a trial, the cost's
// reads and its aggregation reach: inside that margin a band's map is the
// whole map's made with BandedMapOptions, but for rounding. A light field whose bands would cost too
// much to make in a few seconds each gets none, as does one that does not
// fit in memory (std::bad_alloc is thrown then).
//
// Nothing when stop is set (it is read between bands), when the light field
// has no parallax or samples, or when it is too large to map.
std::optional<DisparityMap> BandedDisparityMap(const CLightField& field, const DisparityRange& range,
                                               const std::atomic<bool>& stop);

// The options each band is mapped with over range: the map's local steps
// only, as its semi-global paths and edge median reach across the whole
// view, and a band's map must be the whole map's over its rows.
DisparityOptions BandedMapOptions(const DisparityRange& range);

// The rows of one band beyond those it maps, above and below, for a light
// field's map over range; exposed for tests.
std::int32_t BandMargin(const CLightField& field, const DisparityRange& range);
