/*
 * Builds the value model's input vector from a game state, mirrors it, sets its opponent inputs,
 * and reads and writes the model as text. value_inputs fills per-team slots of stones sorted by
 * distance to the tee, a one-hot of the stones thrown, and leading count features. A ValueNet
 * keeps its weights row by row per output. prepare derives the input-major columns and the
 * knows_opponents flag from those weights, so it has to run after any change to them, as
 * zero_value_net and parse_value_net do. format_value_net and parse_value_net round-trip the
 * header, sizes, parameters and end-score tables, widening version 1 files to the current inputs,
 * and shipped_value_net parses the built-in models once and picks one by rule.
 */
#include "value_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "leaf_model.h"
#include "sheet.h"

namespace planner {

namespace {

// Scales sheet distances to house radii: a stone one house radius right of the tee gets an x input
// of 1.
constexpr float HOUSE_UNIT = 1.0f / static_cast<float>(CURLING_HOUSE_RADIUS);

// A stone with its distance to the tee, kept together so that sorting by distance moves both.
struct Placed {
    float distance;
    StonePosition at;
};

// One team's stones in play among those thrown, nearest the tee first.
int placed_stones(const GAMESTATE& state, int thrown, int team, Placed* out) {
    // A team's stones sit at every other index starting from the team's number, and only those
    // below thrown have been played: team 1 with thrown 5 looks at stones 1 and 3. stable_sort
    // keeps throw order between stones at equal distances.
    int count = 0;
    for (int k = team; k < thrown && k < CURLING_STONES; k += 2) {
        if (stone_in_play(state.stones[k])) {
            out[count++] = Placed{tee_distance(state.stones[k]), state.stones[k]};
        }
    }
    std::stable_sort(out, out + count,
                     [](const Placed& a, const Placed& b) { return a.distance < b.distance; });
    return count;
}

// A network of the given sizes, every weight zero.
ValueNet shaped_net(const std::vector<int>& sizes) {
    // Layer l holds sizes[l+1] rows of sizes[l] weights, the weight of output o from input i at o
    // * sizes[l] + i, and one bias per output.
    ValueNet net;
    net.sizes = sizes;
    for (std::size_t l = 0; l + 1 < sizes.size(); ++l) {
        net.weights.emplace_back(static_cast<std::size_t>(sizes[l] * sizes[l + 1]), 0.0f);
        net.biases.emplace_back(static_cast<std::size_t>(sizes[l + 1]), 0.0f);
    }
    return net;
}

}  // namespace

ValueInputs value_inputs(const GAMESTATE& state, int thrown) {
    ValueInputs in{};
    // Clamping keeps the one-hot index below in range: a count of CURLING_STONES or more reads as
    // the last stone, a negative one as none thrown.
    thrown = std::clamp(thrown, 0, CURLING_STONES - 1);
    for (int side = 0; side < 2; ++side) {
        // The team with the hammer (odd stones) first.
        const int team = 1 - side;
        Placed placed[CURLING_STONES];
        // At most VALUE_SLOTS stones per team get a slot, so the farthest beyond that are dropped;
        // unused slots stay zero, their presence input included.
        const int count = std::min(placed_stones(state, thrown, team, placed), VALUE_SLOTS);
        for (int s = 0; s < count; ++s) {
            // The hammer team's slots come first, then the other team's; each slot spans
            // VALUE_SLOT_INPUTS floats, of which the first four are filled.
            float* slot = &in[static_cast<std::size_t>((side * VALUE_SLOTS + s) * VALUE_SLOT_INPUTS)];
            slot[0] = 1.0f;
            slot[1] = (placed[s].at.x - TEE_X) * HOUSE_UNIT;
            slot[2] = (placed[s].at.y - TEE_Y) * HOUSE_UNIT;
            slot[3] = placed[s].distance * HOUSE_UNIT;
        }
    }
    // in was value-initialized, so every input not written here, each opponent input included, is
    // zero.
    in[static_cast<std::size_t>(VALUE_STONE_INPUTS + thrown)] = 1.0f;
    const std::array<float, LEAF_FEATURES> counts = leaf_features(state, thrown);
    // Only the first VALUE_COUNT_INPUTS leaf features are copied, right after the stone and thrown
    // inputs.
    std::copy(counts.begin(), counts.begin() + VALUE_COUNT_INPUTS,
              in.begin() + VALUE_STONE_INPUTS + VALUE_THROWN_INPUTS);
    return in;
}

// Negates each input mirrored_input selects and copies the rest, so applying it twice gives the
// inputs back.
ValueInputs mirror_inputs(const ValueInputs& inputs) {
    ValueInputs mirrored = inputs;
    for (int i = 0; i < VALUE_INPUTS; ++i) {
        if (mirrored_input(i)) {
            mirrored[static_cast<std::size_t>(i)] = -mirrored[static_cast<std::size_t>(i)];
        }
    }
    return mirrored;
}

void set_opponent(ValueInputs& inputs, int opponent, bool opponent_hammer) {
    // Clearing every input past the position part first makes a call replace any opponent already
    // set; opponent 0, or one out of range, leaves them all zero.
    std::fill(inputs.begin() + VALUE_POSITION_INPUTS, inputs.end(), 0.0f);
    if (opponent > 0 && opponent < VALUE_OPPONENT_KINDS) {
        inputs[static_cast<std::size_t>(opponent_input(opponent, opponent_hammer))] = 1.0f;
    }
}

std::size_t ValueNet::parameters() const {
    std::size_t n = 0;
    for (std::size_t l = 0; l < weights.size(); ++l) {
        n += weights[l].size() + biases[l].size();
    }
    return n;
}

// sizes runs from VALUE_INPUTS through the hidden sizes to VALUE_CLASSES: hidden {64, 32} gives
// four sizes and three layers.
ValueNet zero_value_net(const std::vector<int>& hidden) {
    std::vector<int> sizes{VALUE_INPUTS};
    sizes.insert(sizes.end(), hidden.begin(), hidden.end());
    sizes.push_back(VALUE_CLASSES);
    ValueNet net = shaped_net(sizes);
    net.prepare();
    return net;
}

void ValueNet::prepare() {
    // Subnormal weights are worth nothing to the model and slow the
    // arithmetic of every evaluation down many times over.
    for (auto* parts : {&weights, &biases}) {
        for (std::vector<float>& part : *parts) {
            for (float& w : part) {
                if (std::fpclassify(w) == FP_SUBNORMAL) {
                    w = 0.0f;
                }
            }
        }
    }
    // knows_opponents turns true when any first-layer weight from an opponent input, an index from
    // VALUE_POSITION_INPUTS on, is not zero; the weights.empty() test keeps sizes[1] from being
    // read for an empty model.
    knows_opponents = false;
    for (int o = 0; !weights.empty() && o < sizes[1]; ++o) {
        for (int i = VALUE_POSITION_INPUTS; i < VALUE_INPUTS; ++i) {
            knows_opponents = knows_opponents ||
                              weights[0][static_cast<std::size_t>(o * VALUE_INPUTS + i)] != 0.0f;
        }
    }
    // Rebuilds columns as each layer's transpose: column i holds input i's weights to every
    // output, padded with zeros to column_stride(n_out). With n_in 3, the weight at 1*3 + 2 goes
    // to t[2 * stride + 1].
    columns.clear();
    for (std::size_t l = 0; l < weights.size(); ++l) {
        const int n_in = sizes[l];
        const int n_out = sizes[l + 1];
        const int stride = column_stride(n_out);
        std::vector<float> t(static_cast<std::size_t>(n_in * stride), 0.0f);
        for (int o = 0; o < n_out; ++o) {
            for (int i = 0; i < n_in; ++i) {
                t[static_cast<std::size_t>(i * stride + o)] =
                    weights[l][static_cast<std::size_t>(o * n_in + i)];
            }
        }
        columns.push_back(std::move(t));
    }
}

std::string format_value_net(const ValueNet& net) {
    std::string text;
    for (const std::string& line : net.header) {
        text += "# " + line + "\n";
    }
    // An empty model writes its header alone, which parse_value_net reads back as an empty model
    // with the same header lines.
    if (net.empty()) {
        return text;
    }
    // Per layer, weights then biases, sixteen numbers a line and a break after each part's last:
    // the order parse_value_net reads them in, though it splits on whitespace only.
    text += "curling-value-model 2\nsizes";
    for (int size : net.sizes) {
        text += " " + std::to_string(size);
    }
    text += "\n";
    char number[32];
    for (std::size_t l = 0; l < net.weights.size(); ++l) {
        for (const std::vector<float>* part : {&net.weights[l], &net.biases[l]}) {
            for (std::size_t k = 0; k < part->size(); ++k) {
                // Nine significant digits read back to the same float.
                std::snprintf(number, sizeof number, "%.9g", static_cast<double>((*part)[k]));
                text += number;
                text += (k + 1) % 16 == 0 || k + 1 == part->size() ? "\n" : " ";
            }
        }
    }
    for (const EndScoreTable& table : net.end_scores) {
        text += "end-scores " + table.opponent + "\n";
        for (const EndScoreChances* side : {&table.own_hammer, &table.other_hammer}) {
            for (std::size_t k = 0; k < side->size(); ++k) {
                // Chances are doubles, so seventeen significant digits are needed to read back the
                // same value.
                std::snprintf(number, sizeof number, "%.17g", (*side)[k]);
                text += number;
                text += k + 1 == side->size() ? "\n" : " ";
            }
        }
    }
    return text;
}

namespace {

// A model of version 1 as one whose opponent inputs weigh nothing.
ValueNet with_opponent_inputs(const ValueNet& old) {
    // Widens each first-layer row: row o moves from offset o * n_old to o * VALUE_INPUTS, and the
    // weights of the added opponent inputs stay zero, so the outputs are unchanged while those
    // inputs are zero.
    std::vector<int> sizes = old.sizes;
    sizes.front() = VALUE_INPUTS;
    ValueNet net = shaped_net(sizes);
    net.header = old.header;
    net.end_scores = old.end_scores;
    net.biases = old.biases;
    for (std::size_t l = 1; l < old.weights.size(); ++l) {
        net.weights[l] = old.weights[l];
    }
    const int n_old = old.sizes.front();
    for (int o = 0; o < sizes[1]; ++o) {
        std::copy_n(old.weights[0].begin() + static_cast<std::ptrdiff_t>(o) * n_old, n_old,
                    net.weights[0].begin() + static_cast<std::ptrdiff_t>(o) * VALUE_INPUTS);
    }
    return net;
}

// The whole word must be a number, and the number in [0, 1]: "0.5x" and "1.2" both fail.
bool read_chance(const std::string& word, double& chance) {
    char* end = nullptr;
    chance = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && chance >= 0.0 && chance <= 1.0;
}

}  // namespace

// Works on locals and assigns net only on success, so a failed parse leaves net as it was and sets
// error. Header lines are the leading lines that start with '#', kept without their first two
// characters.
bool parse_value_net(const std::string& text, ValueNet& net, std::string& error) {
    std::istringstream in(text);
    std::string line;
    ValueNet read;
    int line_number = 0;
    bool body = false;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.rfind("#", 0) != 0) {
            body = true;
            break;
        }
        // A line of just "#" or "# " gives an empty header line.
        read.header.push_back(line.size() > 2 ? line.substr(2) : "");
    }
    // Comments alone are the file of no model (the one shipped before any
    // training): a player given it plays by the counts model, and training
    // can start from it like from any other.
    if (!body) {
        net = std::move(read);
        return true;
    }
    const int version = line == "curling-value-model 1" ? 1 : line == "curling-value-model 2" ? 2 : 0;
    if (version == 0) {
        error = "line " + std::to_string(line_number) + ": not a value model of version 1 or 2";
        return false;
    }
    // Version 1 models have only the position inputs, so their first size must be
    // VALUE_POSITION_INPUTS.
    const int inputs = version == 1 ? VALUE_POSITION_INPUTS : VALUE_INPUTS;
    std::string word;
    if (!(in >> word) || word != "sizes") {
        error = "no sizes after line " + std::to_string(line_number);
        return false;
    }
    // The rest of the sizes line is read as integers up to the first word that is not one, each
    // from 1 to VALUE_MAX_UNITS.
    std::getline(in, line);
    std::istringstream sizes(line);
    for (int size = 0; sizes >> size;) {
        if (size < 1 || size > VALUE_MAX_UNITS) {
            error = "a layer of " + std::to_string(size) + " units";
            return false;
        }
        read.sizes.push_back(size);
    }
    // Needs at least an input and an output size, the first fixed by the version and the last by
    // VALUE_CLASSES.
    if (read.sizes.size() < 2 || read.sizes.front() != inputs ||
        read.sizes.back() != VALUE_CLASSES) {
        error = "sizes must run from " + std::to_string(inputs) + " inputs to " +
                std::to_string(VALUE_CLASSES) + " scores";
        return false;
    }
    ValueNet shaped = shaped_net(read.sizes);
    shaped.header = read.header;
    std::size_t parsed = 0;
    for (std::size_t l = 0; l < shaped.weights.size(); ++l) {
        for (std::vector<float>* part : {&shaped.weights[l], &shaped.biases[l]}) {
            for (float& value : *part) {
                if (!(in >> word)) {
                    error = "the model ends after " + std::to_string(parsed) + " of " +
                            std::to_string(shaped.parameters()) + " numbers";
                    return false;
                }
                char* end = nullptr;
                value = std::strtof(word.c_str(), &end);
                // A value too small for a normal float reads as what it is
                // (strtof says ERANGE for it too); one too large does not.
                if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) {
                    error = "number " + std::to_string(parsed + 1) + " is not a finite float: " +
                            word.substr(0, 40);
                    return false;
                }
                ++parsed;
            }
        }
    }
    // After the parameters only end-scores blocks may follow, each an opponent's name and then the
    // chances with and without the hammer, as many as the two tables hold.
    while (in >> word) {
        if (word != "end-scores") {
            error = "more numbers than the sizes ask for";
            return false;
        }
        EndScoreTable table;
        if (!(in >> table.opponent)) {
            error = "end-scores without an opponent's name";
            return false;
        }
        for (EndScoreChances* side : {&table.own_hammer, &table.other_hammer}) {
            for (double& chance : *side) {
                if (!(in >> word) || !read_chance(word, chance)) {
                    error = "the end-scores of " + table.opponent + " need " +
                            std::to_string(2 * side->size()) + " chances from 0 to 1";
                    return false;
                }
            }
        }
        shaped.end_scores.push_back(table);
    }
    // prepare runs last, after any widening, so that columns and knows_opponents match the final
    // weights.
    net = version == 1 ? with_opponent_inputs(shaped) : std::move(shaped);
    net.prepare();
    return true;
}

}  // namespace planner

namespace planner {

extern const char* const SHIPPED_VALUE_MODEL;
extern const char* const SHIPPED_VALUE_MODEL_FIVE_ROCK;

// Reads the whole file as bytes; a file that cannot be opened gives "cannot read the file".
bool read_value_net(const std::string& path, ValueNet& net, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        error = "cannot read the file";
        return false;
    }
    return parse_value_net(text.str(), net, error);
}

namespace {

// A model that does not parse is a build error caught by the tests; the
// player then plays as if it had none.
ValueNet parsed_or_empty(const char* text) {
    ValueNet parsed;
    std::string error;
    return parse_value_net(text, parsed, error) ? parsed : ValueNet{};
}

}  // namespace

// Each built-in model is parsed on the first call only and kept from then on. After the no-tick
// bit is removed the rule must be exactly the five-rock rule, so five-rock with no-tick picks
// five_rock, while any other bit, or an empty five_rock, gives without_rule.
const ValueNet& shipped_value_net(int rule) {
    static const ValueNet without_rule = parsed_or_empty(SHIPPED_VALUE_MODEL);
    static const ValueNet five_rock = parsed_or_empty(SHIPPED_VALUE_MODEL_FIVE_ROCK);
    // The no-tick part changes too few ends to need a model of its own.
    const bool under_five_rock = (rule & ~CURLING_RULE_NO_TICK) == CURLING_RULE_FIVE_ROCK;
    return under_five_rock && !five_rock.empty() ? five_rock : without_rule;
}

}  // namespace planner
