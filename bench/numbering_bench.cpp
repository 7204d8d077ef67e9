// The numbering pass over 1,000,000 lines: the window's form (PieceNumberer on the text in place,
// numbered into pieces of a megabyte) and the whole text of a file (NumberTextToSink,
// output thrown away), in every mode and under both alignments.

#include "core/StreamNumbering.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace {

constexpr int kLines = 1'000'000;

// About 20% empty lines, 5% of blanks and tabs only, the rest words of varied length.
const std::string& Text()
{
    static const std::string text = [] {
        std::mt19937 random(7);
        std::string out;
        for (int i = 0; i < kLines; ++i) {
            const unsigned kind = random() % 100;
            if (kind < 20) {
            } else if (kind < 25) {
                out += random() % 2 ? " \t " : "    ";
            } else {
                const unsigned words = 1 + random() % 14;
                for (unsigned w = 0; w < words; ++w) {
                    if (w > 0)
                        out += ' ';
                    out.append(1 + random() % 12, static_cast<char>('a' + random() % 26));
                }
            }
            out += '\n';
        }
        return out;
    }();
    return text;
}

NumberingOptions Options(const benchmark::State& state)
{
    return {"", ". ", static_cast<EmptyLineMode>(state.range(0)),
            static_cast<NumberAlignment>(state.range(1))};
}

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

void BM_PieceNumberer(benchmark::State& state)
{
    // The text read in place, as the window reads it from its editor.
    const std::string& text = Text();
    const NumberingOptions options = Options(state);
    std::string piece;
    piece.reserve(2 * kPieceBytes);
    for (auto _ : state) {
        PieceNumberer numberer(text, options);
        for (bool more = true; more;) {
            piece.clear();
            more = numberer.fill(piece, kPieceBytes);
            benchmark::DoNotOptimize(piece.data());
        }
        benchmark::DoNotOptimize(numberer.result());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_NumberTextToSink(benchmark::State& state)
{
    const std::string& text = Text();
    const NumberingOptions options = Options(state);
    class Discard : public ChunkSink
    {
    public:
        bool write(std::string_view chunk) override
        {
            benchmark::DoNotOptimize(chunk.data());
            return true;
        }
    } discard;
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberTextToSink(text, options, "\n", discard));
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Arguments: empty-line mode (0 number, 1 skip, 2 remove), alignment (0 left, 1 right).
void Modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "align"});
    for (const int mode : {0, 1, 2})
        for (const int align : {0, 1})
            b->Args({mode, align});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PieceNumberer)->Apply(Modes);
BENCHMARK(BM_NumberTextToSink)->Apply(Modes);

} // namespace
} // namespace torvane
