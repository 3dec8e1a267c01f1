/*
 * Compares a word with the candidates by edit distance and phrases the closest as the tail of a
 * message. The views returned point into the candidates' own text, which must outlive them.
 */
#include "text/nearest_words.h"

#include <algorithm>

namespace vorn_host {

// Keeps one row of the distance table: row[j] is the cost of turning the first i characters of a
// into the first j of b. diagonal saves the previous row's value before it is overwritten.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min(std::min(row[j], row[j - 1]) + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string_view> nearestWords(std::string_view word,
                                           const std::vector<std::string_view> &candidates) {
  std::vector<std::string_view> best;
  std::size_t bestDistance = 3;
  for (std::string_view c : candidates) {
    // The distance is at least the difference of the lengths.
    if (word.size() + 2 < c.size() || c.size() + 2 < word.size())
      continue;
    const std::size_t d = editDistance(word, c);
    // The half rule keeps short words strict: a three-letter candidate allows one edit, a
    // two-letter one none.
    if (d > bestDistance || d * 2 >= c.size())
      continue;
    // A strictly closer candidate discards those gathered so far; equals are appended, without
    // duplicates.
    if (d < bestDistance)
      best.clear();
    bestDistance = d;
    if (std::find(best.begin(), best.end(), c) == best.end())
      best.push_back(c);
  }
  return best;
}

std::string didYouMean(std::string_view word, const std::vector<std::string_view> &candidates,
                       std::size_t most) {
  const std::vector<std::string_view> best = nearestWords(word, candidates);
  std::string out;
  for (std::size_t i = 0; i < best.size() && i < most; ++i)
    out += (i == 0 ? "; did you mean \"" : " or \"") + std::string(best[i]) + "\"";
  return out.empty() ? out : out + "?";
}

} // namespace vorn_host
