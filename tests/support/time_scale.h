#pragma once
// Time bounds that stand for a promise of the product ("a stopped job ends within a
// second"). They must stay in the tests, but sanitized builds run everything several times
// slower, so their runs stretch them with KALO_TEST_TIME_SCALE (a whole factor, 1 when
// unset; tools/sanitize.sh sets it). A wait for something that will happen anyway does not
// come here: it gets a limit of its own so generous that only a hang reaches it.
#include <chrono>

namespace kalo::test {

// `limit` times KALO_TEST_TIME_SCALE.
std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit);

}  // namespace kalo::test
