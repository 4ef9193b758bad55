// Firmware images the simulated unit recognises, so that flashing a change
// of version or CAN level group in the simulator comes back as that
// firmware, and the demo firmware folder that holds them.
//
// Image layout (the bytes from the start of program flash):
//   "QVSIM-FW" (8 bytes) / firmware major / firmware minor / variant letter
//   ('A', 'B' or ' ') / filler bytes up to SIM_FIRMWARE_IMAGE_SIZE
// The filler never repeats at the 56-byte block size, so a misplaced block
// shows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class SimFlash;

constexpr size_t SIM_FIRMWARE_IMAGE_SIZE = 12000;

struct SimFirmwareIdentity {
    uint16_t version = 0;  // major << 8 | minor
    uint8_t variant = 0;   // as the unit reports it: 1 'A', 2 'B', 0 none
};

std::vector<uint8_t> sim_firmware_image(uint16_t version, char variant);
// What a flash holding such an image runs; nothing for any other content.
std::optional<SimFirmwareIdentity> sim_firmware_identity(const SimFlash& flash);

// The catalogue's file name of a version's variant file (variant 'A' or
// 'B'), e.g. "RU612_v_0430_CAN_LEVEL_GRP_B.bin" for 0x041E.
std::string sim_firmware_file_name(uint16_t version, char variant);
// Writes the firmware files of `version` in both CAN level groups into
// `folder` (which must exist). False when a file could not be written.
bool write_sim_firmware_folder(const std::string& folder, uint16_t version);
// A new private folder under $TMPDIR (or /tmp) with those files, removed
// when the process exits normally; "" when it could not be made.
std::string create_sim_firmware_folder(uint16_t version);

}  // namespace qv
