// Suggestions for a mistyped word (a step word, a control id, a panel id): the candidates close
// enough to it to be a typo of it.
#ifndef VORN_HOST_NEAREST_WORDS_H
#define VORN_HOST_NEAREST_WORDS_H

#include <string>
#include <string_view>
#include <vector>

namespace vorn_host {

// The number of single-character insertions, deletions and substitutions that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidates closest to `word`, in their order, when close enough to be a typo of it (at most
// two edits, and fewer than half their letters); empty when none is.
std::vector<std::string_view> nearestWords(std::string_view word,
                                           const std::vector<std::string_view> &candidates);

// "; did you mean "WORD"?" for the first nearest candidate; "; did you mean "A" or "B"?" for up to
// `most` of them; empty when none is near.
std::string didYouMean(std::string_view word, const std::vector<std::string_view> &candidates,
                       std::size_t most = 1);

} // namespace vorn_host

#endif
