// The radio module's side of its text protocol, written apart from the
// program's so that a mistake in the line layout or in the bytes the CRC
// covers shows up as a refused exchange instead of passing on both sides.
//   request  CC argument... KK LF
//   answer   CC 'e' S fields... KK LF
// CC the command in two hex digits, S the status character ("6" refuses),
// KK the one-wire CRC-8 (sim_checksums.h) over everything before it, in
// two upper-case hex digits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// `value` in `width` upper-case hex digits (the low digits when it is
// wider).
std::string sim_hex(unsigned value, int width);
// The number in `width` hex digits of either case at `at`; nothing when
// the text is too short or holds another character there.
std::optional<unsigned> sim_read_hex(std::string_view text, size_t at, size_t width);

// The answer line the module writes.
std::string radio_answer_text(uint8_t code, char status, std::string_view fields);

// A request text as the module takes it: "CC argument" when the text ends
// in a line feed, is long enough and its CRC digits match; nothing
// otherwise.
std::optional<std::string> sim_radio_request_body(std::string_view text);

}  // namespace qv
