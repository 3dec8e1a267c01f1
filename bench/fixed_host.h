// The least host a benchmark can run a component against: it answers each command from a fixed
// table and records nothing, so that what is measured is the component's own work.
#ifndef VORN_BENCH_FIXED_HOST_H
#define VORN_BENCH_FIXED_HOST_H

#include "vorn_client_callback.h"

namespace vorn_bench {

class fixed_host : public vorn_client_callback {
public:
  // The answer to the "TG" the component sends for its child's "text".
  static const char child_text_answer[]; // "text=abc"

  // Type 0: the table's answer for the command ("TG '1' '11' 'text'" gets child_text_answer, every
  // other command the text "ok"). Type 5: the table's texts are static, nothing to free. Null else.
  void *callback(void *data, int type) override;

  long commands = 0;  // type-0 calls seen
  long handBacks = 0; // type-5 calls seen
};

} // namespace vorn_bench

#endif
