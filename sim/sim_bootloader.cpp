/*
 * Simulates the unit's USB HID bootloader and its NOR program flash. take_output_report decodes
 * each request and dispatches on its command byte; query and read back queue 64-byte answers
 * through answer, which the bus drains via next_input_at and pop_input_report. Flash, settings,
 * faults and counters live in a SimBootloaderState shared by every bootloader object the unit
 * becomes, while the unlock flag and erase busy time belong to one object only. Reset and replug
 * go through power_up, which picks programmer or bootloader by the flash marker.
 */
#include "sim/sim_bootloader.h"

#include <algorithm>
#include <cstring>

#include "sim/sim_firmware.h"

namespace qv {

namespace {

constexpr uint8_t Q_QUERY = 0x02;
constexpr uint8_t Q_UNLOCK = 0x03;
constexpr uint8_t Q_ERASE = 0x04;
constexpr uint8_t Q_PROGRAM = 0x05;
constexpr uint8_t Q_PROGRAM_COMPLETE = 0x06;
constexpr uint8_t Q_READ_BACK = 0x07;
constexpr uint8_t Q_RESET = 0x08;
constexpr size_t REQUEST_SIZE = 65;
constexpr size_t ANSWER_SIZE = 64;
constexpr size_t MAX_COUNT = 56;

// Writes v little-endian into r[at..at+3]; r must already be long enough.
void put_le32(std::vector<uint8_t>& r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint8_t SimFlash::read(uint32_t address) const
{
    if (address < SIM_FLASH_START || address >= SIM_FLASH_END)
        return 0xFF;
    return bytes_[address - SIM_FLASH_START];
}

void SimFlash::program(uint32_t address, uint8_t value)
{
    if (address < SIM_FLASH_START || address >= SIM_FLASH_END)
        return;
    // ANDing with the stored byte means programming 0x0F over 0xF0 leaves 0x00, and only erase
    // sets bits again.
    bytes_[address - SIM_FLASH_START] &= value;
}

bool SimFlash::app_valid() const
{
    for (size_t i = 0; i < SIM_APP_VALID_MARKER.size(); ++i)
        if (read(SIM_APP_VALID_ADDRESS + static_cast<uint32_t>(i)) != SIM_APP_VALID_MARKER[i])
            return false;
    return true;
}

void SimFlash::mark_app_valid()
{
    // Writes bytes_ directly instead of through program, so the marker lands even over bits
    // already cleared.
    for (size_t i = 0; i < SIM_APP_VALID_MARKER.size(); ++i)
        bytes_[SIM_APP_VALID_ADDRESS - SIM_FLASH_START + i] = SIM_APP_VALID_MARKER[i];
}

SimBootloader::SimBootloader(SimBus& bus, std::shared_ptr<SimBootloaderState> state,
                             uint16_t programmer_product, std::string programmer_name)
    : SimDevice(SIM_VENDOR, SIM_PRODUCT_WIDE, SIM_NAME_BOOTLOADER, 64),
      bus_(bus),
      state_(std::move(state)),
      programmer_product_(programmer_product),
      programmer_name_(std::move(programmer_name))
{
}

void SimBootloader::on_plugged()
{
    ++state_->appearances;
}

std::shared_ptr<SimDevice> SimBootloader::power_up() const
{
    // An intact marker starts the application as a programmer around the bus's shared unit;
    // otherwise a new bootloader object takes the same state, so flash and counters survive but
    // the unlock does not.
    if (state_->flash.app_valid()) {
        // A recognised image brings its own version and CAN level group.
        if (const std::optional<SimFirmwareIdentity> id = sim_firmware_identity(state_->flash)) {
            // Only an image that sim_firmware_identity recognises changes the unit; any other
            // valid image leaves its previous version and variant.
            bus_.unit().set_firmware_version(id->version);
            bus_.unit().variant = id->variant;
        }
        return std::make_shared<SimProgrammer>(bus_.shared_unit(), programmer_product_,
                                               programmer_name_);
    }
    return std::make_shared<SimBootloader>(bus_, state_, programmer_product_, programmer_name_);
}

std::shared_ptr<SimDevice> SimBootloader::replugged() const
{
    return power_up();
}

void SimBootloader::answer(std::vector<uint8_t> report)
{
    // Once INPUT_QUEUE_LIMIT answers are pending, further answers are dropped without notice.
    if (input_.size() >= INPUT_QUEUE_LIMIT)
        return;
    // Nothing comes out while the flash is being erased.
    const uint64_t at = std::max(bus_.clock().now_ms(), busy_until_);
    // Erasing at 1000 ms with erase_ms 2500 sets busy_until_ to 3500, so a query answered at 1200
    // is stamped 3500 and a read waits until then.
    input_.emplace_back(at, std::move(report));
}

void SimBootloader::answer_query()
{
    SimBootloaderState& s = *state_;
    ++s.queries;
    std::vector<uint8_t> r(ANSWER_SIZE, 0);
    r[0] = Q_QUERY;
    r[1] = static_cast<uint8_t>(MAX_COUNT);
    r[2] = 0x03;  // device family
    r[3] = 0x01;  // program memory region
    // queries is incremented first, so foreign_query_from of 1 already changes the very first
    // answer.
    if (s.foreign_query_from && s.queries >= *s.foreign_query_from)
        r[3] = 0x02;
    put_le32(r, 4, s.reported_start);
    put_le32(r, 8, s.reported_length);
    r[12] = 0xFE;
    put_le32(r, 13, s.hardware_id);
    put_le32(r, 17, s.version);
    answer(std::move(r));
}

void SimBootloader::answer_read_back(const std::array<uint8_t, 65>& request, size_t count,
                                     uint32_t address)
{
    SimBootloaderState& s = *state_;
    ++s.read_backs;
    // The answer is the request without its report ID byte, so command, address and count echo
    // back unchanged.
    std::vector<uint8_t> r(request.begin() + 1, request.end());
    // Data stays right-aligned: count 56 fills answer bytes 8..63, which line up with request
    // bytes 9..64.
    const size_t data_at = ANSWER_SIZE - count;
    for (size_t i = 0; i < count; ++i)
        r[data_at + i] = s.flash.read(address + static_cast<uint32_t>(i));
    // read_backs is incremented before this test, so corrupt_read_back_at counts from 1.
    if (s.corrupt_read_back_at && s.read_backs == *s.corrupt_read_back_at)
        r[ANSWER_SIZE - 1] ^= 0xFF;
    answer(std::move(r));
}

int SimBootloader::take_output_report(const uint8_t* data, size_t length)
{
    SimBootloaderState& s = *state_;
    // Even a rejected report returns its full length, so the writer sees the write succeed.
    if (data == nullptr || length < 2) {
        ++s.bad_requests;
        return static_cast<int>(length);
    }
    // A short report reads as zero-padded, as the USB stack pads it.
    std::array<uint8_t, REQUEST_SIZE> q{};
    std::memcpy(q.data(), data, std::min(length, REQUEST_SIZE));
    const uint8_t command = q[1];
    const uint32_t address = le32(&q[2]);
    const size_t count = q[6];
    // data_at is only used once count has passed the MAX_COUNT check, which keeps it within 9..65;
    // count 0 gives 65 and touches nothing.
    const size_t data_at = REQUEST_SIZE - count;

    switch (command) {
    case Q_QUERY: answer_query(); break;
    case Q_UNLOCK:
        ++s.unlocks;
        // The unlock lives in this object only; the object that a reset or replug brings back
        // starts locked.
        unlocked_ = true;
        break;
    case Q_ERASE:
        if (!unlocked_) {
            ++s.refused;
            break;
        }
        ++s.erases;
        s.flash.erase();
        // While busy_until_ lies ahead, answer stamps every queued answer no earlier than it.
        busy_until_ = bus_.clock().now_ms() + s.erase_ms;
        break;
    case Q_PROGRAM:
        // Count is checked before the unlock, so an oversized program on a locked bootloader
        // counts as a bad request, not as refused.
        if (count > MAX_COUNT) {
            ++s.bad_requests;
            break;
        }
        if (!unlocked_) {
            ++s.refused;
            break;
        }
        ++s.programs;
        // Programming needs no prior erase; addresses past the flash end are ignored by
        // SimFlash::program.
        for (size_t i = 0; i < count; ++i)
            s.flash.program(address + static_cast<uint32_t>(i), q[data_at + i]);
        break;
    // Program complete is only counted and never answered.
    case Q_PROGRAM_COMPLETE: ++s.program_completes; break;
    case Q_READ_BACK:
        if (count > MAX_COUNT) {
            ++s.bad_requests;
            break;
        }
        // Read back needs no unlock.
        answer_read_back(q, count, address);
        break;
    case Q_RESET: {
        ++s.resets;
        // The unit restarts: the bootloader leaves the bus and whatever
        // starts from the flash takes its place. The writing handle keeps
        // this object alive until the write returns.
        bus_.plug(power_up());
        break;
    }
    default: ++s.bad_requests; break;
    }
    // Every command, unknown ones included, reports the whole report as taken.
    return static_cast<int>(length);
}

std::optional<uint64_t> SimBootloader::next_input_at() const
{
    if (input_.empty())
        return std::nullopt;
    // The clock time of the oldest queued answer, which the handle waits for before popping it.
    return input_.front().first;
}

std::vector<uint8_t> SimBootloader::pop_input_report()
{
    if (input_.empty())
        return {};
    std::vector<uint8_t> r = std::move(input_.front().second);
    input_.pop_front();
    return r;
}

std::shared_ptr<SimBootloaderState> install_sim_bootloader(
    SimBus& bus, std::shared_ptr<SimBootloaderState> state)
{
    // A fresh state starts with the application marker set, so the first power-up after a reset
    // starts the programmer.
    if (!state)
        state = std::make_shared<SimBootloaderState>();
    SimBus* b = &bus;
    bus.bootloader_factory = [b, state]() -> std::shared_ptr<SimDevice> {
        // The programmer the unit sat behind is the one that comes back.
        uint16_t product = SIM_PRODUCT_WIDE;
        std::string name = SIM_NAME_PROGRAMMER;
        // The bus calls this factory before unplugging the programmer, so programmer() still finds
        // it and its product ID and name carry over to the bootloader.
        if (SimProgrammer* p = b->programmer()) {
            product = p->product_id();
            name = p->product_string();
        }
        return std::make_shared<SimBootloader>(*b, state, product, name);
    };
    return state;
}

}  // namespace qv
