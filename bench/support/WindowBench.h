#pragma once

// What the two windows' benchmarks share: the text they are given and how they read the keys
// typed after a load.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace torvane::bench {

// A seeded text of lines of exactly length bytes each, CR LF included: Latin and Cyrillic words,
// filled up with 'x' where the next word does not fit.
inline std::string MakeText(long lines, int length)
{
    std::mt19937 random(20261212);
    static const char* const kWords[] = {"alpha", "строка", "number", "текст",
                                         "line",  "of",     "the",    "Torvane",
                                         "data",  "пример", "x",      "0123456789"};
    const std::size_t content = static_cast<std::size_t>(std::max(length - 2, 0));
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * static_cast<std::size_t>(length));
    for (long i = 0; i < lines; ++i) {
        std::size_t written = 0;
        for (;;) {
            const char* word = kWords[random() % std::size(kWords)];
            const std::size_t size = std::strlen(word) + 1;
            if (written + size > content)
                break;
            text.append(word).append(" ");
            written += size;
        }
        text.append(content - written, 'x').append("\r\n");
    }
    return text;
}

struct KeyFigures
{
    double median = 0;
    double worstOfFirst = 0;
};

// 100 keys at the end right after a load (key types one and gives its seconds): their median,
// and the worst of the first 20. undo takes one key back, so that the next command sees the text
// as loaded.
inline KeyFigures KeysAfterLoad(const std::function<double()>& key,
                                const std::function<void()>& undo)
{
    std::vector<double> keys;
    for (int i = 0; i < 100; ++i)
        keys.push_back(key());
    KeyFigures figures;
    figures.worstOfFirst = *std::max_element(keys.begin(), keys.begin() + 20);
    std::nth_element(keys.begin(), keys.begin() + 50, keys.end());
    figures.median = keys[50];
    for (int i = 0; i < 100; ++i)
        undo();
    return figures;
}

} // namespace torvane::bench
