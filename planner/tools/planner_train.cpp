// Fits the planner's value model (value_model.h) to match records and says
// how well it predicts games it was not fitted on, beside the model it would
// replace. The same records, options and seed give the same file.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "leaf_model.h"
#include "net_training.h"
#include "training_data.h"

namespace planner {

namespace {

// The command line's settings, filled in by run_command_line and read by run; train carries the
// fitting settings on to train_value_net, and its seed is also what held_out is given to pick the
// held-out games.
struct Options {
    std::vector<std::string> records;
    std::string out;
    std::string previous;
    std::string start;
    std::string report;
    std::string counts_player;
    std::vector<std::string> header;
    std::string planner = "planner";
    int held_out_every = 10;
    // When set, each example's inputs come from position_inputs, which also takes the record data
    // and the planner's name; otherwise from value_inputs of the stones and the count of stones
    // thrown alone.
    bool opponent_inputs = false;
    TrainOptions train;
};

// Reads the whole file into text; the result is the input stream's state after the read, which is
// false when the file could not be opened.
bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

// Truncates and writes the file; closing before the test makes a failed final flush show in the
// result too.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// held and held_positions run in step: held_positions[i] is the position held[i] was made from, so
// the report lines can find its record, stones thrown and hammer. The pointers point into the
// TrainingData the split was made from, which has to outlive the Split and must not grow
// meanwhile.
struct Split {
    std::vector<Example> train;
    std::vector<Example> held;
    std::vector<const Position*> held_positions;
};

// Turns each position into one example, in the order of data.positions, and sends it to the
// held-out or the training part as held_out decides from that position, the seed and
// held_out_every.
Split split(const TrainingData& data, const Options& options) {
    Split split;
    for (const Position& position : data.positions) {
        Example example{options.opponent_inputs
                            ? position_inputs(data, position, options.planner)
                            : value_inputs(position.state, position.thrown),
                        position.label()};
        if (held_out(position, options.train.seed, options.held_out_every)) {
            split.held.push_back(example);
            split.held_positions.push_back(&position);
        } else {
            split.train.push_back(example);
        }
    }
    return split;
}

// Today's counts model, on the held-out positions of games in which
// `player` took part, seen from that player.
std::string counts_model_line(const TrainingData& data, const Split& split,
                              const ValueNet& fitted, const std::string& player) {
    // counts and model sum the negative log chance each model gave the true score over the very
    // same positions, so their two means compare like with like.
    double counts = 0.0;
    double model = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < split.held.size(); ++i) {
        const Position& p = *split.held_positions[i];
        const Record& record = data.records[static_cast<std::size_t>(p.record)];
        // 1 when the player is the record's first name, 2 when the second, 0 otherwise; positions
        // of games without the player are skipped.
        const int number = record.names[0] == player ? 1 : (record.names[1] == player ? 2 : 0);
        if (number == 0) {
            continue;
        }
        // The hammer score is clamped to [LEAF_LOW, LEAF_HIGH] and shifted to a zero-based index:
        // a score of LEAF_LOW reads index 0, and any score above LEAF_HIGH counts as LEAF_HIGH.
        const int label = std::clamp(p.hammer_score, LEAF_LOW, LEAF_HIGH) - LEAF_LOW;
        // The last argument says whether this player is the one with the hammer, so the counts
        // model's chances are taken from that player's side.
        const auto chances = leaf_distribution(p.state, p.thrown, p.hammer_player == number);
        // The floor of 1e-300 keeps the logarithm finite when a model gives the true score a
        // chance of zero; such a position then adds about 690 to the sum.
        counts -= std::log(std::max(chances[static_cast<std::size_t>(label)], 1e-300));
        const ValueChances mine = value_chances(fitted, split.held[i].inputs);
        model -= std::log(std::max(mine[static_cast<std::size_t>(split.held[i].label)], 1e-300));
        ++n;
    }
    std::ostringstream line;
    line << "held-out positions of games with " << player << ": " << n;
    // With no held-out position of the player, the line gives only the count, and nothing is
    // divided by zero.
    if (n > 0) {
        line << ", log loss " << model / static_cast<double>(n) << " (the counts model "
             << counts / static_cast<double>(n) << ")";
    }
    return line.str();
}

// One report line: the fitted model's held-out log loss on `part`, and the
// previous model's beside it when there is one.
std::string held_out_line(const std::string& what, const std::vector<Example>& part,
                          const ValueNet& fitted, const ValueNet& previous) {
    std::ostringstream line;
    line << "held-out positions " << what << ": " << part.size() << ", log loss "
         << mean_log_loss(fitted, part);
    // previous is empty when --previous was not given or named a file of comments alone, and then
    // its loss is left out.
    if (!previous.empty()) {
        line << " (the previous model " << mean_log_loss(previous, part) << ")";
    }
    return line.str();
}

// The fitted and the previous model on the held-out positions of the
// planner's games against each kind of opponent: what knowing the opponent
// is worth shows here, not in the mean over every game.
std::vector<std::string> opponent_lines(const TrainingData& data, const Split& split,
                                        const ValueNet& fitted, const ValueNet& previous,
                                        const std::string& planner) {
    std::vector<std::string> lines;
    // Only games whose first name is the planner and whose second is one of these three names
    // count; a kind with no such held-out position gives no line at all.
    for (const char* opponent : {"self", "engine", "draw"}) {
        std::vector<Example> against;
        for (std::size_t i = 0; i < split.held.size(); ++i) {
            const Record& record =
                data.records[static_cast<std::size_t>(split.held_positions[i]->record)];
            if (record.names[0] == planner && record.names[1] == opponent) {
                against.push_back(split.held[i]);
            }
        }
        if (against.empty()) {
            continue;
        }
        lines.push_back(held_out_line(std::string("of games against ") + opponent, against, fitted,
                                      previous));
    }
    return lines;
}

// The held-out loss before and from the fifth stone: a free guard zone
// shapes the first part of an end only, and a model for it is judged there.
std::vector<std::string> stone_lines(const Split& split, const ValueNet& fitted,
                                     const ValueNet& previous) {
    std::vector<std::string> lines;
    const struct {
        int first;
        int last;
    } ranges[] = {{1, 4}, {5, CURLING_STONES - 1}};
    for (const auto& range : ranges) {
        std::vector<Example> part;
        for (std::size_t i = 0; i < split.held.size(); ++i) {
            const int thrown = split.held_positions[i]->thrown;
            if (thrown >= range.first && thrown <= range.last) {
                part.push_back(split.held[i]);
            }
        }
        if (part.empty()) {
            continue;
        }
        lines.push_back(held_out_line("after stones " + std::to_string(range.first) + " to " +
                                          std::to_string(range.last),
                                      part, fitted, previous));
    }
    return lines;
}

bool read_model(const std::string& path, ValueNet& net) {
    std::string text;
    std::string error;
    // read_text sets no error, so an unreadable file reports "cannot read", while a parse failure
    // reports the parser's own message.
    if (!read_text(path, text) || !parse_value_net(text, net, error)) {
        std::cerr << "planner-train: " << path << ": " << (error.empty() ? "cannot read" : error)
                  << "\n";
        return false;
    }
    return true;
}

// The layers a fit with these options makes: a start of other layers would
// be read as if it had them.
bool fits_layers(const ValueNet& start, const TrainOptions& train, const std::string& path) {
    // Compares the start model's layer sizes with those of a zero model built from --hidden: with
    // --hidden 64,32 they must be exactly VALUE_INPUTS, 64, 32, VALUE_CLASSES.
    if (start.sizes == zero_value_net(train.hidden).sizes) {
        return true;
    }
    std::cerr << "planner-train: --start " << path
              << ": its layers are not the ones --hidden asks for\n";
    return false;
}

// Reads the records, then the optional previous and start models, splits, fits, prints the report
// and then writes the model and the optional report file; a failing read, an empty training part
// or a failed write prints a message and returns 2.
int run(Options options) {
    TrainingData data;
    // Every --record file adds to the same TrainingData, and the first one that cannot be read
    // stops the run.
    for (const std::string& path : options.records) {
        std::string error;
        if (!read_positions(path, data, error)) {
            std::cerr << "planner-train: " << error << "\n";
            return 2;
        }
    }
    ValueNet previous;
    if (!options.previous.empty() && !read_model(options.previous, previous)) {
        return 2;
    }
    ValueNet start;
    if (!options.start.empty()) {
        if (!read_model(options.start, start) || !fits_layers(start, options.train, options.start)) {
            return 2;
        }
        // train.start points at the local start, which lives until run returns and so outlasts the
        // fit.
        options.train.start = &start;
    }
    const Split parts = split(data, options);
    // A fit needs at least one training example; records with no positions, or a split that holds
    // every position out, stop here.
    if (parts.train.empty()) {
        std::cerr << "planner-train: no positions to fit in the records given\n";
        return 2;
    }
    // Sums the games count each record carries, which can differ from the number of records.
    int games = 0;
    for (const Record& record : data.records) {
        games += record.games;
    }
    std::cerr << "planner-train: " << data.positions.size() << " positions of " << games
              << " games; fitting on " << parts.train.size() << ", holding out "
              << parts.held.size() << "\n";
    // The callback gets each epoch's number and training log loss and only prints them to standard
    // error.
    ValueNet net = train_value_net(parts.train, options.train, [](int epoch, double loss) {
        std::cerr << "planner-train: epoch " << epoch << ", training log loss " << loss << "\n";
    });
    std::vector<std::string> report;
    std::ostringstream line;
    // The first report line gives the sizes of both parts and the held-out loss of the fitted
    // model, and of the previous model on the same positions when one was read.
    line << "fitted on " << parts.train.size() << " positions; held out " << parts.held.size()
         << " (one game pair in " << options.held_out_every << "): log loss "
         << mean_log_loss(net, parts.held);
    if (!previous.empty()) {
        line << " (the previous model " << mean_log_loss(previous, parts.held) << ")";
    }
    report.push_back(line.str());
    if (!options.counts_player.empty()) {
        report.push_back(counts_model_line(data, parts, net, options.counts_player));
    }
    for (const std::string& text : opponent_lines(data, parts, net, previous, options.planner)) {
        report.push_back(text);
    }
    // The end-score tables come from end_score_tables over the whole data with the planner's name,
    // not from the training part alone.
    net.end_scores = end_score_tables(data, options.planner);
    net.header = options.header;
    // The header becomes the --header lines in their order, then the report lines, so the model
    // file carries how it scored.
    net.header.insert(net.header.end(), report.begin(), report.end());
    for (const std::string& text : report) {
        std::cout << text << "\n";
    }
    // Not in the header: the shipped files' headers stay what their
    // commands wrote.
    for (const std::string& text : stone_lines(parts, net, previous)) {
        std::cout << text << "\n";
    }
    // The model is written only after the report has been printed, so a failed write still leaves
    // the report on standard output.
    if (!write_text(options.out, format_value_net(net))) {
        std::cerr << "planner-train: cannot write " << options.out << "\n";
        return 2;
    }
    // The report file gets the same lines as the header's report part, one per line, without the
    // stone lines.
    if (!options.report.empty()) {
        std::string text;
        for (const std::string& r : report) {
            text += r + "\n";
        }
        if (!write_text(options.report, text)) {
            std::cerr << "planner-train: cannot write " << options.report << "\n";
            return 2;
        }
    }
    return 0;
}

// Declares every option with its checked range and hands the filled Options to run; CLI11_PARSE
// returns from this function itself on --help or a bad argument, with CLI11's exit code.
int run_command_line(int argc, char** argv) {
    Options options;
    CLI::App app{"planner-train: fits the planner's value model to match records"};
    app.add_option("--record", options.records, "curling-match records to learn from")
        ->required();
    app.add_option("--out", options.out, "The model file to write")->required();
    app.add_option("--previous", options.previous,
                   "A model file to judge beside the new one on the held-out games");
    app.add_option("--start", options.start,
                   "Go on from this model's weights instead of random ones (the same layers)");
    app.add_option("--report", options.report, "Also write the report lines to this file");
    app.add_option("--counts-model", options.counts_player,
                   "Also judge the counts model on the held-out games of this player");
    app.add_option("--planner", options.planner,
                   "The planner's name in the records: its games against an opponent named "
                   "self, engine or draw give the model's tables of end scores")
        ->capture_default_str();
    app.add_option("--opponent-inputs", options.opponent_inputs,
                   "Tell the model who the planner played (engine, draw player, itself) in its "
                   "games against them (0 or 1; off: one model of every game, the better choice "
                   "while the records hold too few games against an opponent to learn it from)")
        ->capture_default_str();
    app.add_option("--header", options.header,
                   "A line for the model file's header (what made it), repeatable");
    app.add_option("--held-out-every", options.held_out_every,
                   "Hold out one game pair in this many (0: none)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000000));
    app.add_option("--hidden", options.train.hidden, "Units of each hidden layer")
        ->capture_default_str()
        ->delimiter(',')
        ->check(CLI::Range(1, 1024));
    app.add_option("--epochs", options.train.epochs)->capture_default_str()->check(CLI::Range(1, 10000));
    app.add_option("--batch", options.train.batch)->capture_default_str()->check(CLI::Range(1, 1 << 20));
    app.add_option("--rate", options.train.rate)->capture_default_str()->check(CLI::Range(1e-7f, 1.0f));
    app.add_option("--l2", options.train.l2)->capture_default_str()->check(CLI::Range(0.0f, 1.0f));
    app.add_option("--seed", options.train.seed, "Seed of the first weights, the order and the held-out games")
        ->capture_default_str();
    app.add_option("--threads", options.train.threads, "Threads (the result does not depend on them)")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    CLI11_PARSE(app, argc, argv);
    return run(options);
}

}  // namespace

}  // namespace planner

// Passes on run_command_line's code: 0 on success, 2 when run stops on an error, or CLI11's code
// for bad arguments.
int main(int argc, char** argv) {
    return planner::run_command_line(argc, argv);
}
