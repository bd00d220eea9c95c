// The value model's arithmetic, evaluated at every leaf of the look-ahead.
//
// Every sum runs over its inputs in the order of the weights, one product
// at a time and without fused multiply-adds, whatever the instruction set:
// the planner plays the same shots on any machine, and a reordered sum
// would change which of two close shots it plays.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "value_model.h"

namespace planner {

namespace {

// The resolver that picks a clone runs while the program is being loaded,
// before ThreadSanitizer's runtime is up, and crashes under it: there, one
// plain version (the same bits).
#if defined(__SANITIZE_THREAD__)
#define WIDE_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WIDE_CLONES
#endif
#endif
#ifndef WIDE_CLONES
#define WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// The position and its mirror against each kind of opponent.
constexpr int MAX_PASSES = 2 * VALUE_OPPONENT_KINDS;
using Units = float[VALUE_MAX_UNITS];
using Logits = float[VALUE_CLASSES];

// Eight outputs at once: each element is multiplied and added on its own,
// as the plain loop over outputs would.
using Lane = float __attribute__((vector_size(VALUE_LANE * sizeof(float))));
// The lanes of outputs held in registers while the inputs go by.
constexpr int GROUP = 8;

// 1 when x is not zero, 0 when it is. Read as bits, so that the test is an
// integer one without branches: a float is zero when all but its sign bit
// are.
inline __attribute__((always_inline)) int nonzero(float x) {
    std::uint32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7fffffffU) != 0 ? 1 : 0;
}

// The inputs that are not zero, in order: those are all a sum adds (the
// rectifier leaves about half of them zero).
inline __attribute__((always_inline)) int nonzero_inputs(const float* in, int n, int* listed) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        listed[count] = i;
        count += nonzero(in[i]);
    }
    return count;
}

// out[o] += column_i[o] * in[i] for the listed inputs i in order, for the
// LANES lanes of outputs from `out`.
template <int LANES>
inline __attribute__((always_inline)) void add_columns(float* out, const float* columns,
                                                       int stride, const float* in,
                                                       const int* listed, int count) {
    Lane sum[LANES];
#pragma GCC unroll 8
    for (int j = 0; j < LANES; ++j) {
        __builtin_memcpy(&sum[j], out + j * VALUE_LANE, sizeof(Lane));
    }
    for (int k = 0; k < count; ++k) {
        const int i = listed[k];
        const float x = in[i];
        const Lane scale = {x, x, x, x, x, x, x, x};
        const float* column = columns + static_cast<std::ptrdiff_t>(i) * stride;
#pragma GCC unroll 8
        for (int j = 0; j < LANES; ++j) {
            Lane weight;
            __builtin_memcpy(&weight, column + j * VALUE_LANE, sizeof(Lane));
            sum[j] = sum[j] + weight * scale;
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < LANES; ++j) {
        __builtin_memcpy(out + j * VALUE_LANE, &sum[j], sizeof(Lane));
    }
}

// One layer's sums: out (column_stride(n_out) floats, starting from the
// biases or zero) plus the weighted listed inputs.
inline __attribute__((always_inline)) void add_layer(float* out, const float* columns, int n_out,
                                                     const float* in, const int* listed,
                                                     int count) {
    const int stride = column_stride(n_out);
    for (int lane = 0; lane < stride / VALUE_LANE; lane += GROUP) {
        float* part = out + lane * VALUE_LANE;
        const float* part_columns = columns + lane * VALUE_LANE;
        switch (std::min(stride / VALUE_LANE - lane, GROUP)) {
            case 1: add_columns<1>(part, part_columns, stride, in, listed, count); break;
            case 2: add_columns<2>(part, part_columns, stride, in, listed, count); break;
            case 3: add_columns<3>(part, part_columns, stride, in, listed, count); break;
            case 4: add_columns<4>(part, part_columns, stride, in, listed, count); break;
            case 5: add_columns<5>(part, part_columns, stride, in, listed, count); break;
            case 6: add_columns<6>(part, part_columns, stride, in, listed, count); break;
            case 7: add_columns<7>(part, part_columns, stride, in, listed, count); break;
            default: add_columns<GROUP>(part, part_columns, stride, in, listed, count); break;
        }
    }
}

// The biases of a layer, then zeros to the column stride.
inline __attribute__((always_inline)) void start_sums(float* out, const std::vector<float>& biases) {
    const int n = static_cast<int>(biases.size());
    std::copy(biases.begin(), biases.end(), out);
    std::fill(out + n, out + column_stride(n), 0.0f);
}

inline __attribute__((always_inline)) void rectify(float* values, int n) {
    for (int o = 0; o < n; ++o) {
        values[o] = std::max(values[o], 0.0f);
    }
}

// The first layer, split into the inputs the mirror keeps and those it
// turns over: the position is kept + turned, its mirror kept - turned, so
// both cost one pass over the inputs.
WIDE_CLONES void first_layer(const ValueNet& net, const float* inputs, float* kept,
                             float* turned) {
    int kept_inputs[VALUE_INPUTS];
    int turned_inputs[VALUE_INPUTS];
    int n_kept = 0;
    int n_turned = 0;
    for (int i = 0; i < VALUE_INPUTS; ++i) {
        const int used = nonzero(inputs[i]);
        const int turns = mirrored_input(i) ? 1 : 0;
        kept_inputs[n_kept] = i;
        turned_inputs[n_turned] = i;
        n_kept += used & (1 - turns);
        n_turned += used & turns;
    }
    const int n_hidden = net.sizes[1];
    start_sums(kept, net.biases[0]);
    std::fill(turned, turned + column_stride(n_hidden), 0.0f);
    const float* columns = net.columns[0].data();
    add_layer(kept, columns, n_hidden, inputs, kept_inputs, n_kept);
    add_layer(turned, columns, n_hidden, inputs, turned_inputs, n_turned);
}

// From the first layer's sums to the logits, for the position and its
// mirror against each of `kinds` first-layer sums `kept` (one per kind of
// opponent; `turned` is the same for all).
WIDE_CLONES void logits_of(const ValueNet& net, const Units* kept, int kinds, const float* turned,
                           Logits* logits) {
    const int n_hidden = net.sizes[1];
    const std::size_t layers = net.weights.size();
    for (int p = 0; p < 2 * kinds; ++p) {
        Units sums[2];
        const float* k = kept[p / 2];
        if (p % 2 == 0) {
            for (int o = 0; o < n_hidden; ++o) {
                sums[0][o] = k[o] + turned[o];
            }
        } else {
            for (int o = 0; o < n_hidden; ++o) {
                sums[0][o] = k[o] - turned[o];
            }
        }
        float* in = sums[0];
        for (std::size_t l = 1; l < layers; ++l) {
            const int n_in = net.sizes[l];
            rectify(in, n_in);
            int listed[VALUE_MAX_UNITS];
            const int count = nonzero_inputs(in, n_in, listed);
            float* out = in == sums[0] ? sums[1] : sums[0];
            start_sums(out, net.biases[l]);
            add_layer(out, net.columns[l].data(), net.sizes[l + 1], in, listed, count);
            in = out;
        }
        std::copy(in, in + VALUE_CLASSES, logits[p]);
    }
}

// The softmax of the mean of a position's logits and its mirror's.
ValueChances chances_of(const float* direct, const float* mirrored) {
    float mean[VALUE_CLASSES];
    for (int c = 0; c < VALUE_CLASSES; ++c) {
        mean[c] = 0.5f * (direct[c] + mirrored[c]);
    }
    double top = mean[0];
    for (int c = 1; c < VALUE_CLASSES; ++c) {
        top = std::max(top, static_cast<double>(mean[c]));
    }
    ValueChances chances{};
    double sum = 0.0;
    for (int c = 0; c < VALUE_CLASSES; ++c) {
        chances[static_cast<std::size_t>(c)] = std::exp(static_cast<double>(mean[c]) - top);
        sum += chances[static_cast<std::size_t>(c)];
    }
    for (double& p : chances) {
        p /= sum;
    }
    return chances;
}

}  // namespace

ValueChances value_chances(const ValueNet& net, const ValueInputs& inputs) {
    Units kept;
    Units turned;
    first_layer(net, inputs.data(), kept, turned);
    Logits logits[2];
    logits_of(net, &kept, 1, turned, logits);
    return chances_of(logits[0], logits[1]);
}

ChancesByOpponent value_chances_by_opponent(const ValueNet& net, const ValueInputs& inputs,
                                            bool opponent_hammer) {
    Units kept[VALUE_OPPONENT_KINDS];
    Units turned;
    first_layer(net, inputs.data(), kept[0], turned);
    const int n_hidden = net.sizes[1];
    for (int kind = 1; kind < VALUE_OPPONENT_KINDS; ++kind) {
        // The one input set against this opponent comes last among the
        // inputs, so adding its weight to the position's sums is what
        // first_layer would give with it set (its value is 1: the product
        // is the weight itself).
        const float* column = net.columns[0].data() +
                              static_cast<std::ptrdiff_t>(opponent_input(kind, opponent_hammer)) *
                                  column_stride(n_hidden);
        for (int o = 0; o < n_hidden; ++o) {
            kept[kind][o] = kept[0][o] + column[o];
        }
    }
    Logits logits[MAX_PASSES];
    logits_of(net, kept, VALUE_OPPONENT_KINDS, turned, logits);
    ChancesByOpponent chances{};
    for (int kind = 0; kind < VALUE_OPPONENT_KINDS; ++kind) {
        chances[static_cast<std::size_t>(kind)] = chances_of(logits[2 * kind], logits[2 * kind + 1]);
    }
    return chances;
}

ValueChances value_chances(const ValueNet& net, const GAMESTATE& state, int thrown) {
    return value_chances(net, value_inputs(state, thrown));
}

}  // namespace planner
