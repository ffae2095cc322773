#pragma once
// How much parallax a viewer takes comfortably, as shares of the picture width: the
// farthest point's uncrossed parallax (behind the screen) and the nearest one's crossed
// parallax (in front of it).
//
// With a named screen (screen=, distance=) the budget is physical:
//   behind: never more than the eyes' separation (63 mm) on that screen: beyond it the
//           eyes would have to turn outwards (diverge), which they cannot do comfortably;
//   both sides: within 1 degree of vergence from the screen at the viewing distance.
// The vergence rule rather than a fixed share of the width: discomfort comes from the eyes
// converging somewhere other than where they focus (the screen), an angle at the viewer; a
// share of the width means 20 mm on a television but 70 mm on a cinema screen seen from
// much further, very different angles. One degree is the usual comfort zone of stereoscopic
// production. On a large screen seen from afar the separation limits the far side first.
//
// Without a screen, dl=auto budgets for the usual living-room rule, 2 % of the width behind
// the screen and 1 % in front; a plain dl has no budget (it is the parallax itself).
#include <optional>

#include "kalo/depth/filter_options.h"

namespace kalo::depth {

constexpr double kEyeSeparationMm = 63.0;
constexpr double kComfortVergenceDegrees = 1.0;
// A screen is watched, unless told otherwise, from where it spans 30 degrees of the view.
constexpr double kDefaultViewingAngleDegrees = 30.0;

struct ComfortBudget {
    double farthest = 0;  // uncrossed, share of the width
    double nearest = 0;   // crossed, share of the width
};

// The viewing distance in millimetres: distance= when given, else from the screen's width.
double viewingDistanceOf(double screenWidthMm, double distanceMm);

// The budget of a screen screenWidthMm wide watched from distanceMm (0: the default).
ComfortBudget screenBudget(double screenWidthMm, double distanceMm);

// The budget the options ask for: the named screen's, dl=auto's default, or none.
std::optional<ComfortBudget> comfortBudgetOf(const DepthFilterOptions& options);

}  // namespace kalo::depth
