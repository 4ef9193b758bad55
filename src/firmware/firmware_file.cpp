#include "firmware/firmware_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

uint16_t crc16_arc_update(uint16_t crc, uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    return crc;
}

uint16_t crc16_arc(const uint8_t* data, size_t length, uint16_t crc)
{
    for (size_t i = 0; i < length; ++i)
        crc = crc16_arc_update(crc, data[i]);
    return crc;
}

bool read_firmware_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // Non-blocking open so that a FIFO or device node given as the file
    // cannot stall the program; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.resize(FIRMWARE_BUFFER_SIZE);
    size_t got = 0;
    while (got < FIRMWARE_BUFFER_SIZE) {
        const ssize_t n = ::read(fd, bytes.data() + got, FIRMWARE_BUFFER_SIZE - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return true;
}

FirmwareCheck check_firmware(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return FirmwareCheck::Empty;
    if (bytes.size() < FIRMWARE_MIN_SIZE)
        return FirmwareCheck::TooShort;
    const bool marker_ok =
        std::memcmp(bytes.data(), FIRMWARE_MODEL_MARKER, FIRMWARE_MODEL_MARKER_SIZE) == 0;
    uint16_t crc = crc16_arc(firmware_image_data(bytes), firmware_image_size(bytes));
    crc = crc16_arc_update(crc, bytes[FIRMWARE_CRC_AT]);
    crc = crc16_arc_update(crc, bytes[FIRMWARE_CRC_AT + 1]);
    if (crc != 0 || !marker_ok)
        return FirmwareCheck::Corrupted;
    return FirmwareCheck::Good;
}

std::vector<uint8_t> make_firmware_file(const std::vector<uint8_t>& image)
{
    std::vector<uint8_t> file(FIRMWARE_HEADER_SIZE + image.size(), 0);
    std::memcpy(file.data(), FIRMWARE_MODEL_MARKER, FIRMWARE_MODEL_MARKER_SIZE);
    const uint16_t crc = crc16_arc(image.data(), image.size());
    file[FIRMWARE_CRC_AT] = static_cast<uint8_t>(crc & 0xFF);
    file[FIRMWARE_CRC_AT + 1] = static_cast<uint8_t>(crc >> 8);
    if (!image.empty())
        std::memcpy(file.data() + FIRMWARE_HEADER_SIZE, image.data(), image.size());
    return file;
}

}  // namespace qv
