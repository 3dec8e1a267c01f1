// strings_seeds: writes programs of string operations in fuzz_strings' input, one file each, into
// the directory given. They work on the texts a host and a component exchange: answers split at
// "=", id lists split at ",", command formats filled with "%1", numbers at int's edges.
//   strings_seeds DIR        Exit 0 when written, 2 for a bad argument or a file not written.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "provider_encoder.h"
#include "strings_input.h"

namespace {

using namespace vorn_fuzz;

// A program, step by step, as fuzz_strings reads it.
class program {
public:
  program &set(std::size_t a, const std::string &t) { return step(a, 0, 0, op_set).text(t); }
  // a = b, then c += a.
  program &assignAppend(std::size_t a, std::size_t b, std::size_t c) {
    return step(a, b, c, op_assign_append);
  }
  program &concat(std::size_t a, std::size_t b, std::size_t c) {
    step(a, b, c, op_concat).text("");
    out_.inRange(0, 2, 0); // a = b + c
    return *this;
  }
  program &number(std::size_t a, int value, char fill, unsigned width, int base) {
    step(a, 0, 0, op_number);
    out_.integral<int>(value);
    out_.integral<char>(fill);
    out_.inRange<unsigned>(0, 80, width);
    out_.inRange(-1, 40, base);
    return *this;
  }
  // a split at `separator` into b and c (b != c).
  program &split(std::size_t a, std::size_t b, std::size_t c, char separator) {
    step(a, b, c, op_split);
    character(separator, '=');
    return *this;
  }
  program &arg(std::size_t a, std::size_t b) { return step(a, b, 0, op_arg); }
  program &toInt(std::size_t a) {
    step(a, 0, 0, op_to_int);
    out_.boolean(true); // compared with the number the text holds
    return *this;
  }
  program &compare(std::size_t a, std::size_t b, const std::string &t) {
    return step(a, b, 0, op_compare).text(t);
  }
  // A list from a at `separator`, extended with b `more` times and once with c, joined with `joiner`.
  program &list(std::size_t a, std::size_t b, std::size_t c, char separator, char joiner, int more) {
    step(a, b, c, op_list);
    character(separator, ',');
    character(joiner, '\n');
    out_.inRange(0, 3, more);
    return *this;
  }
  program &move(std::size_t a, std::size_t b) { return step(a, b, 0, op_move); }
  program &prefix(std::size_t a, const std::string &t, unsigned n) {
    step(a, 0, 0, op_prefix).text(t);
    out_.inRange<unsigned>(0, static_cast<unsigned>(t.size()), n);
    return *this;
  }

  std::string bytes() const { return out_.bytes(); }

private:
  program &step(std::size_t a, std::size_t b, std::size_t c, string_operation op) {
    for (std::size_t s : {a, b, c})
      out_.inRange<std::size_t>(0, pool_size - 1, s);
    out_.inRange<int>(0, last_operation, op);
    return *this;
  }
  program &text(const std::string &t) {
    for (std::size_t i = 0; i < std::size(text_words); ++i) {
      if (t == text_words[i]) {
        out_.boolean(true);
        out_.inRange<std::size_t>(0, std::size(text_words) - 1, i);
        return *this;
      }
    }
    out_.boolean(false);
    out_.string(t, longest_spelt_text);
    out_.inRange(0, lengthened_one_in - 1, 1); // as spelt
    return *this;
  }
  // A separator the target names in one bit when it is `usual`.
  void character(char c, char usual) {
    out_.boolean(c == usual);
    if (c != usual)
      out_.integral<char>(c);
  }

  provider_encoder out_;
};

struct seed {
  const char *name;
  program steps;
};

std::vector<seed> seeds() {
  return {
      {"answer_split", program()
                           .set(0, "text=typed by the user, it's mine")
                           .split(0, 1, 2, '=')
                           .compare(1, 0, "text")
                           .set(3, "value=7")
                           .split(3, 3, 2, '=')
                           .toInt(2)},
      {"id_list", program()
                      .set(0, "alm_pump,alm_valve,alm_tank,alm_fan")
                      .set(1, "alm_1")
                      .set(2, "")
                      .list(0, 1, 2, ',', '\n', 2)
                      .list(0, 1, 2, '_', ',', 0)},
      {"command_format", program()
                             .set(0, "TP 'text=%1' '%2' '%3'")
                             .set(1, "Hello from Parent")
                             .arg(0, 1)
                             .set(1, "1")
                             .arg(0, 1)
                             .set(1, "11")
                             .arg(0, 1)
                             .set(2, "%1%2")
                             .arg(2, 2)},
      {"numbers", program()
                      .set(0, "-2147483648")
                      .toInt(0)
                      .number(1, INT32_MIN, ' ', 0, 10)
                      .number(2, 255, '0', 8, 16)
                      .number(3, -7, '*', 5, 2)
                      .set(0, "2147483648")
                      .toInt(0)
                      .set(0, "+0")
                      .toInt(0)},
      {"building", program()
                       .set(0, "myParam=")
                       .set(1, "abc")
                       .concat(2, 0, 1)
                       .assignAppend(3, 2, 2)
                       .compare(2, 3, "myParam=abcmyParam=abc")
                       .move(3, 0)
                       .prefix(1, "return=myParam", 6)},
  };
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: strings_seeds DIR\n";
    return 2;
  }
  for (const seed &s : seeds()) {
    const std::string name = std::string(argv[1]) + "/strings_" + s.name;
    std::ofstream file(name, std::ios::binary);
    if (!(file << s.steps.bytes()).flush()) {
      std::cerr << "strings_seeds: " << name << ": cannot be written\n";
      return 2;
    }
  }
  return 0;
}
