/*
 * Implements the simulated HID bus and the handles it hands out. A SimHandle shares ownership of
 * the device it opened and fails once that device's plugged flag drops, while SimBus keeps the
 * current device, the last one plugged for replug, and the unit shared by every programmer. Each
 * report written or read waits for a latency slot in wait_report_slot and afterwards advances the
 * unplug countdown in report_passed. Waiting is done by sleeping on the shared clock.
 */
#include "sim/sim_bus.h"

#include <algorithm>
#include <cstring>

namespace qv {

SimHandle::SimHandle(SimBus& bus, std::shared_ptr<SimDevice> device)
    : bus_(bus), device_(std::move(device))
{
}

int SimHandle::product_string(std::wstring& out)
{
    if (gone())
        return -1;
    out.clear();
    // Each char is widened by its unsigned byte value, so byte 0xE9 becomes U+00E9.
    for (char c : device_->product_string())
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return 0;
}

int SimHandle::write(const uint8_t* data, size_t length)
{
    // One extra byte is allowed for the report ID: a device with 64-byte reports takes writes of
    // up to 65 bytes.
    if (gone() || data == nullptr || length == 0 || length > device_->report_size() + 1)
        return -1;
    bus_.wait_report_slot();
    const int taken = device_->take_output_report(data, length);
    // Only a positive result counts as a report for the counter and the unplug countdown.
    if (taken > 0) {
        ++bus_.reports_written;
        bus_.report_passed();
    }
    return taken;
}

std::optional<uint64_t> SimHandle::next_input_at() const
{
    if (gone())
        return std::nullopt;
    return device_->next_input_at();
}

int SimHandle::read_timeout(uint8_t* data, size_t length, int timeout_ms)
{
    if (gone())
        return -1;
    Clock& clock = bus_.clock_;
    const uint64_t now = clock.now_ms();
    const std::optional<uint64_t> at = device_->next_input_at();
    if (!at) {
        // With nothing announced, a positive time-out sleeps in full, while 0 and -1 return 0 at
        // once.
        if (timeout_ms > 0)
            clock.sleep_ms(static_cast<uint32_t>(timeout_ms));
        return 0;
    }
    if (*at > now) {
        const uint64_t wait = *at - now;
        // With now 1000 and a report due at 1050, a time-out of 30 sleeps 30 and returns 0,
        // whereas 100 sleeps 50 and reads; -1 never fails this test.
        if (timeout_ms >= 0 && wait > static_cast<uint64_t>(timeout_ms)) {
            clock.sleep_ms(static_cast<uint32_t>(timeout_ms));
            return 0;
        }
        clock.sleep_ms(static_cast<uint32_t>(wait));
        // The device can have been unplugged during the sleep, which fails the read with -1.
        if (gone())
            return -1;
    }
    const std::vector<uint8_t> report = device_->pop_input_report();
    bus_.wait_report_slot();
    // A report longer than the buffer is cut to length and its remainder is lost.
    const size_t n = std::min(length, report.size());
    if (n > 0 && data != nullptr)
        std::memcpy(data, report.data(), n);
    ++bus_.reports_read;
    bus_.report_passed();
    return static_cast<int>(n);
}

void SimBus::wait_report_slot()
{
    if (report_latency_ms == 0)
        return;
    const uint64_t now = clock_.now_ms();
    // An idle bus starts a new schedule; a busy one takes the next slot.
    next_slot_ms_ = (next_slot_ms_ <= now ? now : next_slot_ms_) + report_latency_ms;
    clock_.sleep_until_ms(next_slot_ms_);
}

int SimHandle::read(uint8_t* data, size_t length)
{
    return read_timeout(data, length, nonblocking_ ? 0 : -1);
}

int SimHandle::set_nonblocking(int nonblock)
{
    nonblocking_ = nonblock != 0;
    return 0;
}

SimBus::SimBus(Clock& clock) : clock_(clock), unit_(std::make_shared<SimUnit>())
{
    // The factory runs before unplug so that it can still see the plugged programmer; a factory
    // returning null leaves the bus empty.
    unit_->on_enter_bootloader = [this] {
        if (!bootloader_factory)
            return;
        std::shared_ptr<SimDevice> bootloader = bootloader_factory();
        unplug();
        if (bootloader)
            plug(std::move(bootloader));
    };
}

SimBus::~SimBus()
{
    // The unit is shared and can outlive the bus, so its callback, which captures this, is cleared
    // before the bus goes.
    unit_->on_enter_bootloader = nullptr;
    unplug();
}

std::unique_ptr<SimHandle> SimBus::open_handle(uint16_t vendor, uint16_t product)
{
    // Only the device plugged right now, with exact vendor and product IDs, can be opened.
    if (!device_ || device_->vendor_id() != vendor || device_->product_id() != product)
        return nullptr;
    ++opens;
    return std::make_unique<SimHandle>(*this, device_);
}

std::unique_ptr<HidDevice> SimBus::open(uint16_t vendor, uint16_t product)
{
    if (deny_open)
        return nullptr;
    return open_handle(vendor, product);
}

SimProgrammer& SimBus::plug_programmer(uint16_t product, std::string product_string)
{
    auto programmer = std::make_shared<SimProgrammer>(unit_, product, std::move(product_string));
    // The reference stays valid while last_ or an open handle still holds the programmer.
    SimProgrammer& ref = *programmer;
    plug(std::move(programmer));
    return ref;
}

void SimBus::plug_kind(SimKind kind, std::optional<uint16_t> product)
{
    switch (kind) {
    case SimKind::Wide:
        plug_programmer(product.value_or(SIM_PRODUCT_WIDE), SIM_NAME_PROGRAMMER);
        return;
    case SimKind::Narrow:
        plug_programmer(product.value_or(SIM_PRODUCT_NARROW[0]), SIM_NAME_PROGRAMMER);
        return;
    case SimKind::Zizud:
        plug_programmer(product.value_or(SIM_PRODUCT_WIDE), SIM_NAME_ZIZUD);
        return;
    case SimKind::Unknown: {
        const uint16_t id = product.value_or(SIM_PRODUCT_WIDE);
        plug(std::make_shared<SimSilentDevice>(id, SIM_NAME_UNKNOWN, sim_report_size_for(id)));
        return;
    }
    case SimKind::Bootloader: {
        std::shared_ptr<SimDevice> bootloader = bootloader_factory ? bootloader_factory() : nullptr;
        // Without a bootloader model the device shows its name and stays mute.
        if (!bootloader) {
            const uint16_t id = product.value_or(SIM_PRODUCT_WIDE);
            bootloader =
                std::make_shared<SimSilentDevice>(id, SIM_NAME_BOOTLOADER, sim_report_size_for(id));
        }
        plug(std::move(bootloader));
        return;
    }
    }
}

void SimBus::plug(std::shared_ptr<SimDevice> device)
{
    // Plugging always unplugs first; a null device just leaves the bus empty and keeps last_ as it
    // was.
    unplug();
    if (!device)
        return;
    device_ = std::move(device);
    // last_ remembers the device for replug even after it is unplugged.
    last_ = device_;
    device_->plugged_ = true;
    device_->on_plugged();
}

void SimBus::unplug()
{
    if (!device_)
        return;
    // device_ is emptied before on_unplugged runs, so the hook sees the bus without a device.
    std::shared_ptr<SimDevice> gone = std::move(device_);
    device_.reset();
    gone->plugged_ = false;
    gone->on_unplugged();
}

void SimBus::replug()
{
    if (!last_)
        return;
    // replugged yields a new object, so handles opened on the old one stay gone and the device
    // must be opened anew.
    std::shared_ptr<SimDevice> fresh = last_->replugged();
    plug(std::move(fresh));
}

void SimBus::unplug_after_reports(std::optional<uint64_t> n)
{
    unplug_countdown_ = n;
    // Zero unplugs at once; nullopt clears any countdown still running.
    if (n && *n == 0) {
        unplug_countdown_.reset();
        unplug();
    }
}

void SimBus::report_passed()
{
    if (!unplug_countdown_)
        return;
    // The countdown drops after each report has passed, so with n = 2 the second report still gets
    // through and unplugs the device behind it.
    if (--*unplug_countdown_ == 0) {
        unplug_countdown_.reset();
        unplug();
    }
}

}  // namespace qv
