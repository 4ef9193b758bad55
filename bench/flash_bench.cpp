// Flashing the largest image that fits the program flash (start 0x1D006000,
// 499,711 image bytes) into the simulated bootloader on the real clock, with
// 1 ms per HID report (full-speed USB) and a 2.5 s whole-flash erase.
//
// Prints: total time; reports sent and received; the transport bound
// (reports x 1 ms + erase time) and the ratio of the total to it; the
// flow's own fixed pauses (the first wait for the bootloader, the settle
// before opening it, the short sleeps around the progress window); CPU time
// and its share of the wall time; peak resident memory.
//
// The simulated transport costs each report one 1 ms sleep on the real
// clock, and a 1 ms sleep takes somewhat longer on a real machine. The bench
// measures what a 1 ms sleep takes here and prints the bound as this clock
// delivers it too, so the program's own share can be told from the clock's.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/largest_image.h"
#include "firmware/firmware_file.h"
#include "firmware/flasher.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_firmware_image.h"

namespace {

// Shows nothing; the run's progress is only counted.
struct SilentView final : qv::FlashView {
    std::string file;
    std::vector<std::string> messages;
    std::optional<std::string> choose_file() override { return file; }
    void show_message(const std::string& text) override { messages.push_back(text); }
    void wait_message_closed() override {}
    void close_tool_windows() override {}
    void empty_unit_labels() override {}
    void open_progress() override {}
    void set_progress_label(const std::string&) override {}
    void set_progress_text(const std::string&) override {}
    void set_progress_fraction(double) override {}
    void close_progress() override {}
};

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peak_rss_kib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main()
{
    using namespace qv;
    using Steady = std::chrono::steady_clock;
    constexpr uint32_t ERASE_MS = 2500;
    constexpr size_t IMAGE_SIZE = bench::LARGEST_IMAGE_SIZE;
    // The flow's own pauses: 500 ms before looking for the bootloader,
    // 40 ms inside the open, 10 + 10 + 20 ms around the progress window.
    constexpr double FIXED_PAUSES_MS = 500 + 40 + 10 + 10 + 20;

    // A generated image; its last bytes, where the application-valid marker
    // goes, stay erased as in a real release.
    const std::vector<uint8_t> image = bench::largest_image();
    const std::vector<uint8_t> file = make_firmware_file(image);
    char path[] = "/tmp/qv_flash_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    if (write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
        std::perror("write");
        close(fd);
        unlink(path);
        return 1;
    }
    close(fd);

    RealClock clock;
    SimBus bus(clock);
    bus.report_latency_ms = 1;
    std::shared_ptr<SimBootloaderState> bootloader = install_sim_bootloader(bus);
    bootloader->erase_ms = ERASE_MS;
    bus.plug_kind(SimKind::Bootloader);

    Link link(bus, clock);
    NoEventPump events;
    SilentView view;
    view.file = path;
    Flasher flasher(link, clock, events, view);

    // What one 1 ms sleep of this clock takes on this machine.
    constexpr int CALIBRATION_SLEEPS = 1000;
    const auto calibration_start = Steady::now();
    for (int i = 0; i < CALIBRATION_SLEEPS; ++i)
        clock.sleep_ms(1);
    const double sleep_1ms =
        std::chrono::duration<double, std::milli>(Steady::now() - calibration_start).count() /
        CALIBRATION_SLEEPS;

    const uint64_t written0 = bus.reports_written;
    const uint64_t read0 = bus.reports_read;
    const double cpu0 = cpu_seconds();
    const auto start = Steady::now();
    const FlashResult result = flasher.flash_firmware(FlashInBootloader);
    const double wall_ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    const double cpu_ms = (cpu_seconds() - cpu0) * 1000.0;
    unlink(path);

    bool image_in_flash = true;
    for (size_t i = 0; i < APP_VALID_ADDRESS - BL_FLASH_START; ++i)
        if (bootloader->flash.read(BL_FLASH_START + static_cast<uint32_t>(i)) != image[i])
            image_in_flash = false;
    const bool ok = result == FlashResult::Finished &&
                    flasher.last_outcome == FlashOutcome::Programmed && image_in_flash &&
                    bootloader->flash.app_valid() && bus.programmer() != nullptr;

    const uint64_t sent = bus.reports_written - written0;
    const uint64_t received = bus.reports_read - read0;
    const double transport_ms = double(sent + received) * bus.report_latency_ms + ERASE_MS;
    std::printf(
        "flash %zu image bytes (%llu blocks of 56), 1 ms per report, %u ms erase, real clock\n",
        IMAGE_SIZE, static_cast<unsigned long long>(flasher.blocks_programmed), ERASE_MS);
    std::printf("  result                  %s\n",
                ok ? "programmed, image and marker in flash, unit back" : "FAILED");
    std::printf("  total time              %.0f ms\n", wall_ms);
    std::printf("  reports                 %llu sent + %llu received = %llu\n",
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
                static_cast<unsigned long long>(sent + received));
    std::printf("  transport bound         %.0f ms (reports x 1 ms + erase)\n", transport_ms);
    std::printf("  ratio total / bound     %.4f\n", wall_ms / transport_ms);
    std::printf("  flow's fixed pauses     %.0f ms (ratio with them in the bound %.4f)\n",
                FIXED_PAUSES_MS, wall_ms / (transport_ms + FIXED_PAUSES_MS));
    const double clock_bound_ms =
        double(sent + received) * sleep_1ms * bus.report_latency_ms + ERASE_MS + FIXED_PAUSES_MS;
    std::printf(
        "  a 1 ms sleep here takes %.3f ms; bound as this clock delivers it %.0f ms,\n"
        "  ratio total / that      %.4f\n",
        sleep_1ms, clock_bound_ms, wall_ms / clock_bound_ms);
    std::printf("  CPU time                %.0f ms (%.2f %% of the wall time)\n", cpu_ms,
                100.0 * cpu_ms / wall_ms);
    std::printf("  peak resident memory    %.1f MB\n", peak_rss_kib() / 1024.0);
    return ok ? 0 : 1;
}
