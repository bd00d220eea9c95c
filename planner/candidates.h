#pragma once

#include <string>
#include <vector>

#include "curling_simulator.h"
#include "simulator/simulator_loader.h"

namespace planner {

enum class Intention { DRAW, GUARD, FREEZE, COME_AROUND, BESIDE, HIT, THROW_AWAY };

// How the look-ahead plays the thrower's own later stones after this shot.
// A hitting game pays only if kept up: one hit judged by play-outs in which
// the thrower goes back to drawing is worth little, so the plan of clearing
// the house is weighed as a whole.
enum class Plan { FREE, CLEAR };

// One shot the planner considers, with what it means.
struct Candidate {
    ShotVector shot{};
    Intention intention = Intention::DRAW;
    int stone = -1;            // the stone it plays on, or -1
    ShotTarget target{};       // where it is aimed (rest point or hit point)
    float strength = 0.0f;     // speed at the target for hits (0.1 m/s)
    std::string label;         // e.g. "draw tee", "hit yellow 3 full", "guard left"
    Plan plan = Plan::FREE;
};

// The shots worth considering from `state` for the team that throws stone
// `state.shot_number`: draws to the tee and open parts of the house, guards,
// freezes, come-arounds and draws beside each stone, hits on each stone in
// play at several weights, both turns and three lines (full, and thin on
// either side), and a throw-away. From stone `fine_net_from` of the end on,
// a finer net too: draws on rings over the house, and hits at more lines and
// weights on each stone in the house (the run-backs and doubles no single
// intention names). From stone `heavy_from` on, heavy hits too: every stone
// in play struck near the speed limit at five lines. The noise is on the
// speeds themselves, so the faster the stone the truer its line, and a
// heavy hit clears what it meets: the surest double or blank.
std::vector<Candidate> make_candidates(const SimulatorApi& api, const GAMESTATE& state,
                                      int fine_net_from, int heavy_from = CURLING_STONES);

}  // namespace planner
