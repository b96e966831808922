/*
 * Ranks candidate names by how few edits separate them from an unknown name and words the best
 * ones as a question. Case is ignored in the comparison, but names are returned as the caller
 * spelled them. An empty result from nearNames becomes an empty suggestion, so callers can append
 * it without a check.
 */
#include "scansim/io/NearNames.h"

#include <algorithm>
#include <cctype>

namespace scansim {
namespace {

std::string lowered(const std::string& text)
{
    std::string result = text;
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Edits (insert, delete, replace, swap of neighbours) that turn one text into the other.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // d[i][j] holds the edits between the first i characters of a and the first j of b; the first
    // row and column are pure inserts or deletes.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Neighbouring letters swapped count as one edit: "zbe" to "zeb" costs 1 through
            // d[1][1] + 1, where two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string> nearNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                   std::size_t count)
{
    // Long user input is not a typing mistake of a short name; comparing it costs time for nothing.
    constexpr std::size_t longestCompared = 256;
    if (wanted.size() > longestCompared)
        return {};
    const std::string key = lowered(wanted);
    // Short names may differ by 2 edits, longer ones by a third of their length: 8 letters allow
    // 2, 12 allow 4.
    const std::size_t tolerated = std::max<std::size_t>(2, key.size() / 3);
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const std::string& candidate : candidates) {
        const std::string other = lowered(candidate);
        std::size_t distance = editDistance(key, other);
        // A name typed in part counts as near: "zeb" is 5 inserts from "zeb_vask" but scores 1,
        // still behind an exact match at 0. An empty key is left out because it is found in every
        // name.
        if (!key.empty() && other.find(key) != std::string::npos)
            distance = std::min<std::size_t>(distance, 1);
        if (distance <= tolerated)
            scored.emplace_back(distance, candidate);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < scored.size() && i < count; ++i)
        result.push_back(scored[i].second);
    return result;
}

std::string suggestNames(const std::vector<std::string>& near)
{
    if (near.empty())
        return "";
    std::string text = " Did you mean: ";
    for (std::size_t i = 0; i < near.size(); ++i)
        text += (i == 0 ? "" : ", ") + near[i];
    return text + "?";
}

} // namespace scansim
