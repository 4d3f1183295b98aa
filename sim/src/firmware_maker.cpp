/*
 * Makes firmware files, either from code or from the `mkfw` command. makeFirmware fills a payload
 * of the ordered size with pseudorandom bytes, wraps it with wire::makeFirmwareImage, and then
 * applies the chosen breakage. runMakeFirmware reads option/value pairs, needs a kind, version,
 * size and output, and writes the image. Bad usage exits with 2 and a failed write with 1.
 */
#include "firmware_maker.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <random>

namespace vistrek::sim {

wire::Bytes makeFirmware(const FirmwareOrder& order) {
    // Seeded by the version, so the same order gives the same file.
    std::seed_seq seed(order.version.begin(), order.version.end());
    std::mt19937 random(seed);
    wire::Bytes payload(order.size);
    for (auto& byte : payload) byte = static_cast<uint8_t>(random());
    wire::Bytes image =
        wire::makeFirmwareImage(order.kind, order.version, order.compileTime, payload);
    switch (order.breakage) {
        case FirmwareBreak::None: break;
        case FirmwareBreak::Header: image[16] ^= 0x20; break;  // a version character
        case FirmwareBreak::Crc: {
            // The header is decoded from the image's first bytes, the low bit of its payload CRC
            // is flipped, and it is encoded again over those bytes; the payload itself is left as
            // it was.
            auto header =
                wire::decodeFirmwareHeader(wire::ByteView(image.data(), wire::kFirmwareHeaderSize));
            header->payloadCrc ^= 1;
            auto bytes = wire::encodeFirmwareHeader(*header);
            std::memcpy(image.data(), bytes.data(), bytes.size());
            break;
        }
        case FirmwareBreak::Truncate:
            // The header plus half the payload is kept: a 1000-byte payload leaves the header and
            // 500 bytes.
            image.resize(wire::kFirmwareHeaderSize + order.size / 2);
            break;
    }
    return image;
}

namespace {

int usage() {
    std::cerr << "usage: vistrek-devsim mkfw --kind rom|itm --version TEXT [--compile-time TEXT]\n"
                 "                           --size N [--break header|crc|truncate] -o FILE\n";
    return 2;
}

}  // namespace

int runMakeFirmware(int argc, char** argv) {
    FirmwareOrder order;
    std::string output;
    bool hasKind = false, hasVersion = false, hasSize = false;
    // Arguments are taken in pairs. An option without a following value, an unknown option or a
    // value that fails its check prints usage. Version and compile time must be strictly shorter
    // than their header fields.
    for (int i = 0; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (option == "--kind" && (value == "rom" || value == "itm")) {
            order.kind = value == "rom" ? wire::FirmwareKind::Rom : wire::FirmwareKind::Itm;
            hasKind = true;
        } else if (option == "--version" && value.size() < wire::kFirmwareVersionSize) {
            order.version = value;
            hasVersion = true;
        } else if (option == "--compile-time" && value.size() < wire::kFirmwareCompileTimeSize) {
            order.compileTime = value;
        } else if (option == "--size") {
            unsigned long long size = std::strtoull(value.c_str(), nullptr, 10);
            // A leading minus is rejected by itself because strtoull would wrap a negative number
            // into an unsigned value.
            if (size > wire::kMaxFirmwarePayload || value.empty() || value[0] == '-')
                return usage();
            order.size = static_cast<uint32_t>(size);
            hasSize = true;
        } else if (option == "--break") {
            if (value == "header")
                order.breakage = FirmwareBreak::Header;
            else if (value == "crc")
                order.breakage = FirmwareBreak::Crc;
            else if (value == "truncate")
                order.breakage = FirmwareBreak::Truncate;
            else
                return usage();
        } else if (option == "-o" || option == "--output") {
            output = value;
        } else {
            return usage();
        }
    }
    // A repeated option keeps its last value; the compile time and breakage fall back to
    // FirmwareOrder's defaults.
    if (!hasKind || !hasVersion || !hasSize || output.empty()) return usage();
    wire::Bytes image = makeFirmware(order);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    // This single check covers both failing to open the file and failing to write, because a
    // stream that failed to open ignores the write and stays failed.
    if (!file) {
        std::cerr << "vistrek-devsim: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vistrek::sim
