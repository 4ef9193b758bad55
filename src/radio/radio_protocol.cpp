/*
 * Builds and checks the radio module's text protocol without doing any I/O. A request is the
 * command's two hex digits, the argument, a CRC-8 over both and a line feed, wrapped in a write
 * payload for the text-in channel. An answer is cut to its last complete line, and its CRC, echo
 * and status are checked. The parsers then read fixed-offset hex fields through hex_field, and the
 * row helpers turn device and event records into icon counts, level and signal steps, icon images
 * and a status-line effect for the window.
 */
#include "radio/radio_protocol.h"

#include <cctype>

#include "i18n/text_format.h"

#include "platform/crc.h"
#include "platform/hex.h"

namespace qv {

namespace {

// Width of each field of the event record, in order.
constexpr size_t EVENT_FIELD_WIDTHS[] = {2, 2, 2, 2, 4, 4, 2, 2, 2, 2};

}  // namespace

// Only the low byte is kept, so hex2(0x1AB) gives "AB" and a slot or code above 255 wraps.
std::string hex2(unsigned value)
{
    std::string s;
    append_hex(s, static_cast<uint8_t>(value & 0xFF));
    return s;
}

// Eight digits at most, so the value fits 32 bits; hex_field("01e0A3..", 4, 2) reads "A3" as 163.
std::optional<unsigned> hex_field(std::string_view text, size_t at, size_t width)
{
    // at is tested before text.size() - at is taken, so that unsigned subtraction never wraps.
    if (at > text.size() || text.size() - at < width || width == 0 || width > 8)
        return std::nullopt;
    unsigned value = 0;
    for (size_t i = 0; i < width; ++i) {
        const int d = hex_value(text[at + i], HexCase::Any);
        if (d < 0)
            return std::nullopt;
        // Each digit shifts in four bits: "A3" gives 0xA, then 0xA3.
        value = value << 4 | static_cast<unsigned>(d);
    }
    return value;
}

std::string radio_request_text(uint8_t code, std::string_view argument)
{
    std::string text = hex2(code);
    text.append(argument);
    // The CRC is computed over the code and argument before the CRC itself and the line feed are
    // appended.
    text += hex2(crc8(text));
    text += '\n';
    return text;
}

std::vector<uint8_t> radio_write_payload(uint8_t tag, std::string_view text)
{
    // The third byte is the text's length, which the acknowledge must echo back.
    std::vector<uint8_t> p{tag, RADIO_CHANNEL_TEXT_IN, static_cast<uint8_t>(text.size()), 0xFF};
    p.insert(p.end(), text.begin(), text.end());
    return p;
}

std::optional<std::string> radio_answer_line(std::string_view received, uint8_t code)
{
    // The last complete line: the text before the last line feed, back to
    // the line feed before it.
    const size_t end = received.rfind('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    // With received "abc\nline\n", end is 8 and before is 3, so the line is "line". When the only
    // line feed is at 0, rfind finds that same feed, start stays 0 and the empty line fails the
    // length check.
    const size_t before = received.rfind('\n', end == 0 ? 0 : end - 1);
    const size_t start = (before == std::string_view::npos || before >= end) ? 0 : before + 1;
    std::string_view line = received.substr(start, end - start);
    // Echo (2), "e", status, CRC (2).
    if (line.size() < 6)
        return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 2);
    const std::optional<unsigned> crc = hex_field(line, line.size() - 2, 2);
    if (!crc || *crc != crc8(body))
        return std::nullopt;
    // body[3] is the status character; '6' means the module refused the command.
    if (body.substr(0, 2) != hex2(code) || body[2] != 'e' || body[3] == '6')
        return std::nullopt;
    return std::string(body);
}

bool is_radio_busy_reply(const RxFrame& frame)
{
    return frame.payload_len() >= 2 && frame.payload()[0] == RADIO_BUSY_0 &&
           frame.payload()[1] == RADIO_BUSY_1;
}

int32_t radio_version_value(std::string_view text)
{
    // As a scan of "%d.%d.%d": each number may follow blanks and carry a
    // sign; the scan stops at the first thing that does not fit, and the
    // numbers it did not reach stay 0.
    int32_t parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (at >= text.size() || text[at] != '.')
                break;
            ++at;
        }
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negative = text[at++] == '-';
        const size_t first = at;
        int32_t v = 0;
        // Nine digits at most: a longer number has no meaning as a version.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits past the ninth are still consumed but ignored, so v stays below 10^9 and fits
            // int32_t.
            if (at - first < 9)
                v = v * 10 + (text[at] - '0');
            ++at;
        }
        if (at == first)
            break;
        parts[k] = negative ? -v : v;
    }
    // Major, minor and patch go into the third, second and lowest byte.
    const uint32_t value = static_cast<uint32_t>(parts[0]) << 16 |
                           static_cast<uint32_t>(parts[1]) << 8 | static_cast<uint32_t>(parts[2]);
    return static_cast<int32_t>(value);
}

std::optional<RadioIdWords> parse_id_words(std::string_view answer)
{
    const std::optional<unsigned> low = hex_field(answer, RADIO_FIELDS_AT, 8);
    if (!low)
        return std::nullopt;
    RadioIdWords id;
    id.low = *low;
    // The high word is read only when the answer runs past the low word by more than two
    // characters; a 12-character answer leaves high at 0, but an unreadable high word fails the
    // whole parse.
    if (answer.size() > RADIO_FIELDS_AT + 10) {
        const std::optional<unsigned> high = hex_field(answer, RADIO_FIELDS_AT + 8, 8);
        if (!high)
            return std::nullopt;
        id.high = *high;
    }
    return id;
}

std::string radio_display_id(const RadioIdWords& id)
{
    // The low word is zero-padded to ten digits behind the fixed "22".
    return format_text("22%010u", {id.low});
}

std::string radio_full_id(const RadioIdWords& id)
{
    std::string text;
    // High word first, so the text is 16 hex digits.
    append_hex32(text, id.high);
    append_hex32(text, id.low);
    return text;
}

OnewireVersion parse_onewire_version(const std::array<uint8_t, 16>& block)
{
    OnewireVersion v;
    // Byte 15 is an ASCII digit, so '3' gives 3; a zero byte leaves hardware_digit at 0.
    if (block[15] != 0)
        v.hardware_digit = block[15] - '0';
    // The text stops at the first zero byte or after 15 bytes.
    for (size_t i = 0; i < 15 && block[i] != 0; ++i)
        v.text += static_cast<char>(block[i]);
    return v;
}

std::string trim_radio_name(std::string_view entry)
{
    size_t start = 0;
    while (start < entry.size() && entry[start] == ' ')
        ++start;
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    size_t end = start;
    for (size_t kept = 0; end < entry.size(); ++end) {
        // Only lead bytes, not 10xxxxxx continuation bytes, are counted. The cut happens at the
        // 50th lead byte, so the 49th character keeps all its continuation bytes.
        if ((static_cast<unsigned char>(entry[end]) & 0xC0) != 0x80 && kept++ == RADIO_NAME_KEPT)
            break;
    }
    // Only ' ' counts as a space here, both leading and trailing; tabs are kept.
    return drop_trailing_spaces(entry.substr(start, end - start));
}

std::string drop_trailing_spaces(std::string_view text)
{
    size_t end = text.size();
    // An all-space text ends at 0 and gives an empty string.
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(0, end));
}

std::optional<PairingStatus> parse_pairing_status(std::string_view answer)
{
    // The state is two digits at the field start and the device count the next two.
    const std::optional<unsigned> state = hex_field(answer, RADIO_FIELDS_AT, 2);
    const std::optional<unsigned> count = hex_field(answer, RADIO_FIELDS_AT + 2, 2);
    if (!state || !count)
        return std::nullopt;
    return PairingStatus{*state, static_cast<int>(*count)};
}

PairingEnd pairing_end(std::string_view answer)
{
    // Read as characters, as the module writes them: "E8", "E9", "EA".
    if (answer.size() < RADIO_FIELDS_AT + 2 || answer[RADIO_FIELDS_AT] != 'E')
        return PairingEnd::None;
    const char c = answer[RADIO_FIELDS_AT + 1];
    if (c < '8' || c > 'A')
        return PairingEnd::None;
    // 'A' gives Full, while '8' and '9' give Ended; "E7", which means pairing still runs, and
    // lower-case letters give None.
    return c == 'A' ? PairingEnd::Full : PairingEnd::Ended;
}

std::array<bool, RADIO_ROWS> parse_active_devices(std::string_view answer)
{
    std::array<bool, RADIO_ROWS> active{};
    for (size_t g = 0; g < 8; ++g) {
        // Each group is four hex digits; "0003" marks row 3. Unreadable groups and indices of 12
        // or more are skipped, and a repeated index just sets the same flag.
        const std::optional<unsigned> index = hex_field(answer, RADIO_FIELDS_AT + 4 * g, 4);
        if (index && *index < RADIO_ROWS)
            active[*index] = true;
    }
    return active;
}

std::optional<DeviceRecord> parse_device_record(std::string_view answer)
{
    // These offsets count from the start of the answer: subtype at 6..7 and type at 8..9.
    const std::optional<unsigned> subtype = hex_field(answer, 6, 2);
    const std::optional<unsigned> type = hex_field(answer, 8, 2);
    if (!subtype || !type)
        return std::nullopt;
    DeviceRecord r;
    r.subtype = static_cast<int>(*subtype);
    r.type = static_cast<int>(*type);
    // The name is everything from character 18; shorter answers leave it empty.
    if (answer.size() > 18)
        r.name = std::string(answer.substr(18));
    return r;
}

DeviceKind device_kind(int type, int subtype)
{
    // Type 2 with subtype 4 gets no icons at all, and any type outside 1..6 gets five default
    // icons.
    switch (type) {
    case 1:
        if (subtype == 2)
            return {2, TypeIcon::Type1Variant2};
        if (subtype == 3)
            return {2, TypeIcon::Type1Variant3};
        return {2, TypeIcon::Default};
    case 2:
        if (subtype == 4)
            return {0, TypeIcon::Type2Variant4};
        return {1, TypeIcon::Type2};
    case 3: return {2, TypeIcon::Type3};
    case 4: return {3, TypeIcon::Type4};
    case 5: return {3, TypeIcon::Type5};
    case 6: return {3, TypeIcon::Type6};
    default: return {5, TypeIcon::Default};
    }
}

bool is_state_device(int type)
{
    return type >= 4 && type <= 6;
}

std::optional<EventRecord> parse_event_record(std::string_view answer)
{
    if (answer.size() < EVENT_SHORT_LENGTH)
        return std::nullopt;
    // Exactly 22 characters is the short form; any longer answer is read as the long form.
    const bool long_form = answer.size() != EVENT_SHORT_LENGTH;
    unsigned values[std::size(EVENT_FIELD_WIDTHS)] = {};
    size_t at = RADIO_FIELDS_AT;
    // The short form's seven fields end at character 22. In a 26-character answer, fw_major and
    // fw_minor are read, fw_patch's field runs past the end, the loop breaks and fw_patch stays 0.
    const size_t fields = long_form ? std::size(EVENT_FIELD_WIDTHS) : 7;
    for (size_t k = 0; k < fields; ++k) {
        const std::optional<unsigned> v = hex_field(answer, at, EVENT_FIELD_WIDTHS[k]);
        if (!v) {
            // The short fields are required; missing firmware fields read 0.
            if (k < 7)
                return std::nullopt;
            break;
        }
        values[k] = *v;
        at += EVENT_FIELD_WIDTHS[k];
    }
    EventRecord e;
    e.buttons = values[0];
    e.alternate = values[1];
    e.index = values[2];
    e.level_a = values[4];
    e.level_b = values[5];
    e.rssi = values[6];
    e.fw_major = values[7];
    e.fw_minor = values[8];
    e.fw_patch = values[9];
    e.long_form = long_form;
    return e;
}

bool is_configuration_request(const EventRecord& e)
{
    return e.index == 0xFF && e.buttons == 0x3F;
}

std::optional<ConfigRequest> parse_config_request(std::string_view answer)
{
    const std::optional<unsigned> slot = hex_field(answer, RADIO_FIELDS_AT, 2);
    const std::optional<unsigned> kind = hex_field(answer, RADIO_FIELDS_AT + 2, 4);
    if (!slot || !kind)
        return std::nullopt;
    return ConfigRequest{*slot, *kind};
}

std::string config_slot_argument(unsigned slot)
{
    return hex2(slot) + std::string(36, 'F');
}

int level_step(unsigned level_a, unsigned level_b)
{
    // With bit 15 set, the low 15 bits are graded directly: 0x80C8 is 200, which is below 250 and
    // gives step 2.
    if (level_a & 0x8000) {
        const unsigned v = level_a & 0x7FFF;
        static constexpr unsigned LIMITS[] = {50, 150, 250, 350, 450};
        for (int k = 0; k < 5; ++k)
            if (v < LIMITS[k])
                return k;
        return 5;
    }
    // Otherwise 0xFE and 0xFF are markers, and level_b is graded instead: 1500 is below 1533 and
    // gives step 2. Values of 1590 or more give 5.
    if (level_a == 0x00FE)
        return LEVEL_SPECIAL;
    if (level_a == 0x00FF)
        return LEVEL_NONE;
    static constexpr unsigned LIMITS[] = {1425, 1487, 1533, 1567, 1590};
    for (int k = 0; k < 5; ++k)
        if (level_b < LIMITS[k])
            return k;
    return 5;
}

int signal_step(unsigned rssi)
{
    // Each step covers about 14 units above 50; an rssi of 60 gives 1, and anything above 92 gives
    // 4.
    if (rssi < 51)
        return 0;
    if (rssi <= 64)
        return 1;
    if (rssi <= 78)
        return 2;
    if (rssi <= 92)
        return 3;
    return 4;
}

RowIcons row_icons(int type, int icon_count, unsigned buttons, unsigned alternate)
{
    RowIcons out;
    // The buttons as received are kept, so a later check can tell a real bit 0 from one forced by
    // 0x80.
    const unsigned received = buttons;
    if (buttons & 0x80)
        buttons |= 0x01;
    const bool state_device = is_state_device(type);
    for (int k = 0; k < icon_count; ++k) {
        IconImage image = IconImage::Idle;
        if (state_device && k == 0) {
            static constexpr IconImage STATES[] = {IconImage::State0, IconImage::State1,
                                                   IconImage::State2, IconImage::State3};
            // The low two bits pick one of the four state images.
            image = STATES[buttons & 3];
        } else if (state_device && k == 1) {
            if (type == 4)
                image = IconImage::Empty;
            else
                image = (buttons != 0 && (buttons & 0x04)) ? IconImage::State2 : IconImage::State0;
        } else if (state_device) {
            // On state devices, positions from 2 on read the button bit one higher, k + 1.
            image = (buttons >> (k + 1)) & 1 ? IconImage::Active : IconImage::Idle;
        } else if ((buttons >> k) & 1) {
            // For other devices a set bit k lights position k. Each lit position overwrites the
            // status, so the last one decides: buttons 0x03 with alternate 0 light two icons and
            // end on CentralLockClosing.
            image = alternate ? IconImage::Alternate : IconImage::Active;
            if (alternate)
                out.status = StatusEffect::Clear;
            else if (k == 0)
                out.status = (received & 0x80) ? out.status : StatusEffect::CentralLockOpening;
            else if (k == 1)
                out.status = StatusEffect::CentralLockClosing;
            else
                out.status = StatusEffect::Clear;
        }
        out.images.push_back(image);
    }
    return out;
}

}  // namespace qv
