// Feeds arbitrary answer text of the radio module to the answer check and
// to every record parser that reads an answer line. Byte 0 chooses the
// command the answer is checked against; the rest is the received text.
// A line the check accepts must rebuild to the same text with the module's
// own encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "radio/radio_protocol.h"
#include "sim/sim_radio_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qv;
    if (size < 1)
        return 0;
    const uint8_t code = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (std::optional<std::string> line = radio_answer_line(text, code)) {
        if (line->size() < 4 ||
            radio_answer_text(code, (*line)[3], line->substr(4)).find(*line) != 0)
            std::abort();
    }
    // The parsers take any line, accepted or not.
    (void)parse_id_words(text);
    (void)radio_version_value(text);
    (void)parse_pairing_status(text);
    (void)pairing_end(text);
    (void)parse_active_devices(text);
    if (auto record = parse_device_record(text))
        (void)device_kind(record->type, record->subtype);
    if (auto e = parse_event_record(text)) {
        (void)level_step(e->level_a, e->level_b);
        (void)signal_step(e->rssi);
        (void)row_icons(static_cast<int>(e->index & 7), 5, e->buttons, e->alternate);
    }
    (void)parse_config_request(text);
    (void)trim_radio_name(text);
    return 0;
}
