// The value model's contract: a position and its mirror image are worth the
// same to the bit, the file form gives back the very floats that were
// fitted, and the fitter labels each position with the end's score for the
// team that had the hammer. Each is a fault that plays on silently: a
// lopsided model prefers one side of the sheet, a rounded file plays a model
// nobody measured, a swapped label teaches the planner to give ends away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "match/records/record_lines.h"
#include "net_training.h"
#include "random.h"
#include "sheet.h"
#include "training_data.h"
#include "value_model.h"

namespace {

using namespace planner;

ValueNet random_net(std::uint64_t seed, const std::vector<int>& hidden = {24, 12}) {
    ValueNet net = zero_value_net(hidden);
    SampleRandom random(seed);
    for (std::size_t l = 0; l < net.weights.size(); ++l) {
        for (float& w : net.weights[l]) {
            w = static_cast<float>(random.gaussian() * 0.4);
        }
        for (float& b : net.biases[l]) {
            b = static_cast<float>(random.gaussian() * 0.1);
        }
    }
    net.prepare();
    return net;
}

// Stones across the sheet at whole 1/1024 m from the centre line, so that
// the mirror image (and its distances) are exact in single precision.
GAMESTATE random_position(SampleRandom& random, int thrown) {
    GAMESTATE state{};
    for (int k = 0; k < thrown; ++k) {
        const float across = std::floor(static_cast<float>(random.uniform() - 0.5) * 3072.0f) / 1024.0f;
        state.stones[k] = StonePosition{TEE_X + across,
                                        TEE_Y + static_cast<float>(random.uniform() - 0.3) * 7.0f};
    }
    state.shot_number = thrown;
    return state;
}

TEST(ValueModel, APositionAndItsMirrorAreWorthTheSame) {
    const ValueNet net = random_net(7);
    SampleRandom random(11);
    for (int trial = 0; trial < 50; ++trial) {
        const int thrown = 1 + trial % 15;
        const GAMESTATE state = random_position(random, thrown);
        GAMESTATE mirror = state;
        for (int k = 0; k < thrown; ++k) {
            mirror.stones[k].x = 2.0f * TEE_X - state.stones[k].x;
        }
        const ValueChances a = value_chances(net, state, thrown);
        const ValueChances b = value_chances(net, mirror, thrown);
        for (int c = 0; c < VALUE_CLASSES; ++c) {
            ASSERT_EQ(a[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(c)])
                << "trial " << trial << ", score class " << c;
        }
    }
}

TEST(ValueModel, TheFileGivesBackTheFittedFloats) {
    ValueNet net = random_net(3);
    net.header = {"made by a test"};
    EndScoreTable table{"engine", {}, {}};
    table.own_hammer[9] = 0.3;
    table.other_hammer[6] = 1.0 / 3.0;
    net.end_scores = {table};
    ValueNet read;
    std::string error;
    ASSERT_TRUE(parse_value_net(format_value_net(net), read, error)) << error;
    EXPECT_EQ(read.header, net.header);
    ASSERT_EQ(read.sizes, net.sizes);
    EXPECT_EQ(read.weights, net.weights);
    EXPECT_EQ(read.biases, net.biases);
    ASSERT_EQ(read.end_scores.size(), 1u);
    EXPECT_EQ(read.end_scores[0].opponent, "engine");
    EXPECT_EQ(read.end_scores[0].own_hammer, table.own_hammer);
    EXPECT_EQ(read.end_scores[0].other_hammer, table.other_hammer);
    // A fit leaves some weights too small for a normal float: the player
    // must still read the file (they count as zero).
    net.weights[0][5] = 1e-40f;
    ASSERT_TRUE(parse_value_net(format_value_net(net), read, error)) << error;
    EXPECT_EQ(read.weights[0][5], 0.0f);
    // The file of no model (comments alone) is what a clean clone ships and
    // what its training starts from.
    ValueNet none;
    none.header = {"no model yet"};
    ASSERT_TRUE(parse_value_net(format_value_net(none), read, error)) << error;
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(read.header, none.header);
}

TEST(ValueModel, PositionsAreLabelledWithTheHammerTeamsScore) {
    // A whole game of two ends, as the runner writes it: player 2 has the
    // hammer in end 0 and scores one; player 1 has it in end 1 and scores
    // three.
    const std::string path = ::testing::TempDir() + "value_model_labels.jsonl";
    std::ofstream record(path);
    record << R"({"type":"match","games":1,"ends":2,"clock_ms":1000,)"
           << R"("players":[{"name":"planner","command":"a"},{"name":"engine","command":"b"}]})" << "\n";
    const int scores[2] = {-1, 3};
    for (int end = 0; end < 2; ++end) {
        for (int shot = 0; shot < CURLING_STONES; ++shot) {
            records::ShotLine line;
            line.end = end;
            line.shot = shot;
            line.side = (shot + end) % 2;
            line.player = line.side + 1;
            line.after[0] = StonePosition{2.3f, 5.0f};
            line.after[1] = StonePosition{2.5f, 5.2f};
            record << records::shot_json(line).dump() << "\n";
        }
        record << records::end_json(records::EndLine{0, end, scores[end], 2 - end, {end == 0 ? 0 : 3, 1}}).dump()
               << "\n";
    }
    records::GameLine game;
    game.score = {3, 1};
    game.winner = 1;
    game.first_hammer = 2;
    game.end_scores = {-1, 3};
    record << records::game_json(game).dump() << "\n";
    record.close();
    TrainingData data;
    std::string error;
    ASSERT_TRUE(read_positions(path, data, error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(data.positions.size(), 30u);  // after stones 1 to 15 of each end
    EXPECT_EQ(data.positions[0].hammer_player, 2);
    EXPECT_EQ(data.positions[0].hammer_score, 1);
    EXPECT_EQ(data.positions[15].hammer_player, 1);
    EXPECT_EQ(data.positions[15].hammer_score, 3);
    EXPECT_EQ(data.positions[15].label(), 3 - VALUE_LOW);
    EXPECT_EQ(data.positions[1].thrown, 2);
    // The planner (player 1) scored three with its hammer; the engine
    // scored one with its own.
    const std::vector<EndScoreTable> tables = end_score_tables(data, "planner");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].opponent, "engine");
    EXPECT_DOUBLE_EQ(tables[0].own_hammer[3 + END_SCORE_RANGE], 2.0 / 18.0);
    EXPECT_DOUBLE_EQ(tables[0].other_hammer[1 + END_SCORE_RANGE], 2.0 / 18.0);
    // The model learns who it played: the engine had the hammer in end 0,
    // the planner in end 1.
    const auto engine_input = [&](const Position& p, bool engine_hammer) {
        return position_inputs(data, p, "planner")[static_cast<std::size_t>(
            VALUE_POSITION_INPUTS + (engine_hammer ? 0 : 1))];
    };
    EXPECT_EQ(engine_input(data.positions[0], true), 1.0f);
    EXPECT_EQ(engine_input(data.positions[0], false), 0.0f);
    EXPECT_EQ(engine_input(data.positions[15], true), 0.0f);
    EXPECT_EQ(engine_input(data.positions[15], false), 1.0f);
}

// Positions of every stone count, each labelled with some end score.
std::vector<Example> random_examples(std::uint64_t seed) {
    SampleRandom random(seed);
    std::vector<Example> examples;
    for (int k = 0; k < 64; ++k) {
        const int thrown = 1 + k % 15;
        examples.push_back(Example{value_inputs(random_position(random, thrown), thrown), k % VALUE_CLASSES});
    }
    return examples;
}

TEST(ValueModel, AFitOfGamesThatNameNoOpponentKnowsNone) {
    // Fitted on positions without opponents, the first weights of the
    // opponent inputs must not keep their random start: the player sets
    // those inputs and would value every end by noise.
    std::vector<Example> examples = random_examples(17);
    TrainOptions options;
    options.hidden = {8};
    options.epochs = 1;
    const ValueNet net = train_value_net(examples, options, nullptr);
    EXPECT_FALSE(net.knows_opponents);
    examples[3].inputs[VALUE_POSITION_INPUTS] = 1.0f;
    EXPECT_TRUE(train_value_net(examples, options, nullptr).knows_opponents);
}

TEST(ValueModel, AFitFromAModelGoesOnFromItsWeights) {
    // A fit that ignored its start would forget every earlier game, and one
    // that silenced the opponent inputs its few games never set would value
    // the engine and the draw player alike.
    const std::vector<Example> examples = random_examples(19);
    const ValueNet start = random_net(5);
    TrainOptions options;
    options.hidden = {24, 12};
    options.epochs = 1;
    options.rate = 1e-6f;
    options.start = &start;
    const ValueNet net = train_value_net(examples, options, nullptr);
    ASSERT_EQ(net.sizes, start.sizes);
    EXPECT_TRUE(net.knows_opponents);
    for (std::size_t l = 0; l < net.weights.size(); ++l) {
        for (std::size_t k = 0; k < net.weights[l].size(); ++k) {
            ASSERT_NEAR(net.weights[l][k], start.weights[l][k], 1e-4f) << "layer " << l << ", weight " << k;
        }
    }
}

TEST(ValueModel, EachOpponentIsValuedAsItsInputsSay) {
    // The player values a position against every kind of opponent in one
    // pass; it must give what the inputs of each would, or the planner
    // plays against an opponent the model never learnt.
    const ValueNet net = random_net(5);
    ASSERT_TRUE(net.knows_opponents);
    SampleRandom random(13);
    int differing = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const int thrown = 1 + trial % 15;
        const ValueInputs plain = value_inputs(random_position(random, thrown), thrown);
        for (const bool opponent_hammer : {false, true}) {
            const ChancesByOpponent by = value_chances_by_opponent(net, plain, opponent_hammer);
            for (int kind = 0; kind < VALUE_OPPONENT_KINDS; ++kind) {
                ValueInputs inputs = plain;
                set_opponent(inputs, kind, opponent_hammer);
                EXPECT_EQ(by[static_cast<std::size_t>(kind)], value_chances(net, inputs))
                    << "trial " << trial << ", kind " << kind << ", hammer " << opponent_hammer;
            }
            differing += by[1] != by[2] ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 0) << "the opponent inputs changed nothing";
}

// The model as written down, one unit at a time: its bias, then weight
// times input for each input that is not zero, in order (the first layer's
// inputs that the mirror keeps and those it turns over summed apart).
std::vector<float> plain_layer(const ValueNet& net, std::size_t l, const std::vector<float>& in,
                               bool bias, bool (*counts)(int)) {
    const int n_in = net.sizes[l];
    std::vector<float> out(static_cast<std::size_t>(net.sizes[l + 1]));
    for (std::size_t o = 0; o < out.size(); ++o) {
        float sum = bias ? net.biases[l][o] : 0.0f;
        for (int i = 0; i < n_in; ++i) {
            const float x = in[static_cast<std::size_t>(i)];
            if (x != 0.0f && counts(i)) {
                sum += net.weights[l][o * static_cast<std::size_t>(n_in) + static_cast<std::size_t>(i)] * x;
            }
        }
        out[o] = sum;
    }
    return out;
}

ValueChances plain_chances(const ValueNet& net, const ValueInputs& inputs) {
    const std::vector<float> x(inputs.begin(), inputs.end());
    const std::vector<float> kept = plain_layer(net, 0, x, true, [](int i) { return !mirrored_input(i); });
    const std::vector<float> turned = plain_layer(net, 0, x, false, [](int i) { return mirrored_input(i); });
    std::vector<float> logits[2];
    for (int side = 0; side < 2; ++side) {
        std::vector<float> units(kept.size());
        for (std::size_t o = 0; o < units.size(); ++o) {
            units[o] = side == 0 ? kept[o] + turned[o] : kept[o] - turned[o];
        }
        for (std::size_t l = 1; l < net.weights.size(); ++l) {
            for (float& u : units) {
                u = std::max(u, 0.0f);
            }
            units = plain_layer(net, l, units, true, [](int) { return true; });
        }
        logits[side] = units;
    }
    ValueChances chances{};
    double top = -1e300;
    for (int c = 0; c < VALUE_CLASSES; ++c) {
        top = std::max(top, static_cast<double>(0.5f * (logits[0][c] + logits[1][c])));
    }
    double sum = 0.0;
    for (int c = 0; c < VALUE_CLASSES; ++c) {
        chances[static_cast<std::size_t>(c)] =
            std::exp(static_cast<double>(0.5f * (logits[0][c] + logits[1][c])) - top);
        sum += chances[static_cast<std::size_t>(c)];
    }
    for (double& p : chances) {
        p /= sum;
    }
    return chances;
}

// The player's evaluation reads the weights eight outputs at a time, skips
// the zero inputs and may use wide instructions; it must give the bits of
// the plain sums above, for layers of any width. Another order of adding,
// a fused multiply-add or a misread padding changes which of two close
// shots the planner plays, on some machines and not others, and nothing
// else notices.
TEST(ValueModel, TheEvaluationGivesTheBitsOfThePlainSums) {
    ValueNet shipped;
    std::string error;
    ASSERT_TRUE(read_value_net(PLANNER_DATA_DIR "/value_model.txt", shipped, error)) << error;
    const ValueNet nets[] = {random_net(21, {20, 13}), random_net(22, {72}), random_net(23, {9, 70, 5}),
                             shipped};
    SampleRandom random(29);
    for (std::size_t n = 0; n < std::size(nets); ++n) {
        for (int trial = 0; trial < 40; ++trial) {
            const int thrown = trial % 16;
            ValueInputs inputs = value_inputs(random_position(random, thrown), thrown);
            const bool opponent_hammer = trial % 2 == 1;
            const ChancesByOpponent by = value_chances_by_opponent(nets[n], inputs, opponent_hammer);
            for (int kind = 0; kind < VALUE_OPPONENT_KINDS; ++kind) {
                set_opponent(inputs, kind, opponent_hammer);
                const ValueChances plain = plain_chances(nets[n], inputs);
                ASSERT_EQ(value_chances(nets[n], inputs), plain) << "net " << n << ", trial " << trial;
                ASSERT_EQ(by[static_cast<std::size_t>(kind)], plain)
                    << "net " << n << ", trial " << trial << ", kind " << kind;
            }
        }
    }
}

// Each rule plays the model shipped for its game: the five-rock file's
// under the five-rock rule (no-tick or not) once it holds one, the file
// without a rule otherwise. A swapped or unembedded file would have the
// player plan one game with a model of another, and nothing else notices.
TEST(ValueModel, EachRulePlaysTheModelShippedForIt) {
    ValueNet five_rock_file;
    std::string error;
    ASSERT_TRUE(read_value_net(PLANNER_DATA_DIR "/value_model_five_rock.txt", five_rock_file, error))
        << error;
    ValueNet no_rule_file;
    ASSERT_TRUE(read_value_net(PLANNER_DATA_DIR "/value_model.txt", no_rule_file, error)) << error;
    ASSERT_FALSE(no_rule_file.empty());
    const ValueNet& five_rock_game = five_rock_file.empty() ? no_rule_file : five_rock_file;
    const struct {
        int rule;
        const ValueNet& expected;
    } cases[] = {
        {CURLING_RULE_NONE, no_rule_file},
        {CURLING_RULE_FOUR_ROCK, no_rule_file},
        {CURLING_RULE_FOUR_ROCK | CURLING_RULE_NO_TICK, no_rule_file},
        {CURLING_RULE_FIVE_ROCK, five_rock_game},
        {CURLING_RULE_FIVE_ROCK | CURLING_RULE_NO_TICK, five_rock_game},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_value_net(shipped_value_net(c.rule)), format_value_net(c.expected))
            << "rule " << c.rule;
    }
}

}  // namespace
