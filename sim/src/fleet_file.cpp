/*
 * Turns fleet text into a list of DeviceConfig. parseFleet walks the text line by line, splitWords
 * breaks each line into key=value words or bare flags, and applyWord hands each word to its setter
 * from a fixed table, which checks and converts the value or throws FleetError. A "defaults" line
 * updates a running DeviceConfig that every later device line starts from, so the order of lines
 * matters. Errors get the line number in front, and loadFleetFile adds the path before that.
 * generateFleetText writes the same format for a numbered, varied fleet, which parseFleet then
 * reads back.
 */
#include "fleet_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "address.h"

namespace vistrek::sim {

namespace {

// One word of a line: hasValue tells "key=" with an empty value apart from a bare flag "key",
// since both leave value empty.
struct Word {
    std::string key;
    std::string value;
    bool hasValue = false;
};

// Splits a line into key=value words; a value may be "quoted" to hold spaces.
std::vector<Word> splitWords(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A '#' ends the line only where a word would start; inside a word, as in "a#b", it is
        // kept as text.
        if (i >= line.size() || line[i] == '#') break;
        Word word;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') {
            word.key += line[i++];
        }
        // Without '=' the word stays a bare flag, and applyWord decides whether that key may stand
        // alone.
        if (i < line.size() && line[i] == '=') {
            word.hasValue = true;
            ++i;
            if (i < line.size() && line[i] == '"') {
                // There are no escapes: the value runs to the next quote, so name="a b" gives a b,
                // and a value cannot hold a quote itself.
                size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) throw FleetError("unterminated quote");
                word.value = std::string(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                    word.value += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Parses base-ten digits into long long and rejects an empty string, trailing text or a value
// outside low..high before narrowing to Number. The range check keeps the cast lossless:
// number<uint8_t>("30", 1, 30) gives 30, but "31" throws.
template <typename Number>
Number number(const std::string& text, long long low, long long high) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw FleetError("'" + text + "' is not a number in " + std::to_string(low) + ".." +
                         std::to_string(high));
    }
    return static_cast<Number>(value);
}

// stod throws on text with no number or out of range; both are caught and reported as the same
// FleetError. Trailing text such as "0.5x" fails the used check, and a NaN fails both comparisons.
double probability(const std::string& text) {
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        if (used == text.size() && value >= 0.0 && value <= 1.0) return value;
    } catch (const std::exception&) {}
    throw FleetError("'" + text + "' is not a probability in 0..1");
}

uint32_t address(const std::string& text) {
    auto ip = parseAddress(text);
    if (!ip) throw FleetError("'" + text + "' is not a dotted IPv4 address");
    return *ip;
}

// room counts the NUL, so text(v, 40) accepts at most 39 characters, and a 40-character name
// throws.
std::string text(const std::string& value, size_t room) {
    // Fields are NUL-terminated on the wire, so one byte of each is spoken for.
    if (value.size() >= room) {
        throw FleetError("'" + value + "' is longer than " + std::to_string(room - 1));
    }
    return value;
}

// "1:a,b;3:c" -> channel 1 has clients a and b, channel 3 has c.
std::vector<std::vector<std::string>> clientLists(const std::string& value) {
    std::vector<std::vector<std::string>> channels;
    std::stringstream groups(value);
    std::string group;
    while (std::getline(groups, group, ';')) {
        if (group.empty()) continue;
        size_t colon = group.find(':');
        if (colon == std::string::npos) throw FleetError("client group '" + group + "' lacks N:");
        auto channel = number<size_t>(group.substr(0, colon), 1, 64);
        if (channels.size() < channel) channels.resize(channel);
        std::stringstream names(group.substr(colon + 1));
        std::string name;
        while (std::getline(names, name, ',')) {
            if (!name.empty()) channels[channel - 1].push_back(text(name, 48));
        }
    }
    return channels;
}

// Passing low as the lower bound for high makes "100-50" fail, while "50-50" gives low equal to
// high.
std::pair<uint16_t, uint16_t> range(const std::string& value) {
    size_t dash = value.find('-');
    if (dash == std::string::npos) throw FleetError("range '" + value + "' is not MIN-MAX");
    auto low = number<uint16_t>(value.substr(0, dash), 0, 65535);
    auto high = number<uint16_t>(value.substr(dash + 1), low, 65535);
    return {low, high};
}

using Setter = std::function<void(DeviceConfig&, const std::string&)>;

// Built once, on first use. Each setter checks its value and throws FleetError. A key given twice
// on a line keeps its last value, because the words are applied in order.
const std::map<std::string, Setter, std::less<>>& setters() {
    using std::chrono::milliseconds;
    static const std::map<std::string, Setter, std::less<>> table = {
        {"mac",
         [](auto& d, auto& v) {
             auto mac = wire::parseMac(v);
             if (!mac) throw FleetError("'" + v + "' is not a MAC address");
             d.mac = *mac;
         }},
        {"ip", [](auto& d, auto& v) { d.net.ip = address(v); }},
        {"name", [](auto& d, auto& v) { d.net.name = text(v, 40); }},
        {"mask", [](auto& d, auto& v) { d.net.netmask = address(v); }},
        {"gw", [](auto& d, auto& v) { d.net.gateway = address(v); }},
        {"mcast", [](auto& d, auto& v) { d.net.multicastIp = address(v); }},
        {"dns", [](auto& d, auto& v) { d.net.dns = address(v); }},
        {"web", [](auto& d, auto& v) { d.net.webPort = number<uint16_t>(v, 1, 65535); }},
        {"data", [](auto& d, auto& v) { d.net.dataPort = number<uint16_t>(v, 1, 65535); }},
        {"mport", [](auto& d, auto& v) { d.net.multicastPort = number<uint16_t>(v, 0, 65535); }},
        {"type",
         [](auto& d, auto& v) {
             // "server" and "decoder" stand for 1 and 2; any other text must be a plain int32.
             d.deviceType = v == "server"    ? 1
                            : v == "decoder" ? 2
                                             : number<int32_t>(v, INT32_MIN, INT32_MAX);
         }},
        {"channels", [](auto& d, auto& v) { d.channelCount = number<int32_t>(v, 0, 255); }},
        {"dialect",
         [](auto& d, auto& v) {
             if (v == "current")
                 d.dialects = Dialects::Current;
             else if (v == "old")
                 d.dialects = Dialects::Old;
             else if (v == "both")
                 d.dialects = Dialects::Both;
             else
                 throw FleetError("dialect must be current, old or both");
         }},
        {"user", [](auto& d, auto& v) { d.user = text(v, 20); }},
        {"password", [](auto& d, auto& v) { d.password = v; }},
        {"bsp", [](auto& d, auto& v) { d.bsp.version = text(v, 50); }},
        {"bsp_time", [](auto& d, auto& v) { d.bsp.compileTime = text(v, 50); }},
        {"program", [](auto& d, auto& v) { d.program.version = text(v, 50); }},
        {"program_time", [](auto& d, auto& v) { d.program.compileTime = text(v, 50); }},
        {"web_version",
         [](auto& d, auto& v) {
             // Order on a line matters: web_version=none followed by web_time=x leaves a web entry
             // with an empty version, because web_time creates it again.
             if (v == "none") {
                 d.web.reset();
                 return;
             }
             if (!d.web) d.web = FirmwareVersion{};
             d.web->version = text(v, 50);
         }},
        {"web_time",
         [](auto& d, auto& v) {
             if (!d.web) d.web = FirmwareVersion{};
             d.web->compileTime = text(v, 50);
         }},
        {"runtime",
         [](auto& d, auto& v) {
             d.runTimeAtStart = std::chrono::seconds(number<int32_t>(v, 0, INT32_MAX));
         }},
        {"clients", [](auto& d, auto& v) { d.clients = clientLists(v); }},
        {"client_list",
         [](auto& d, auto& v) {
             if (v != "old" && v != "both") throw FleetError("client_list must be old or both");
             // Only "old" sets the flag. "both" clears it, which is how a device line undoes an
             // "old" set by a defaults line.
             d.oldClientListOnly = v == "old";
         }},
        {"badpixels",
         [](auto& d, auto& v) { d.sensor.badPixelCount = number<uint16_t>(v, 0, 65535); }},
        {"measure",
         [](auto& d, auto& v) { d.sensor.measureTime = milliseconds(number<int>(v, 0, 600000)); }},
        {"sensor",
         [](auto& d, auto& v) { std::tie(d.sensor.rangeMin, d.sensor.rangeMax) = range(v); }},
        {"detect_result",
         [](auto& d, auto& v) { d.sensor.result = number<int32_t>(v, INT32_MIN, INT32_MAX); }},
        {"restart",
         [](auto& d, auto& v) { d.restartTime = milliseconds(number<int>(v, 0, 600000)); }},
        {"flash", [](auto& d, auto& v) { d.flashTime = milliseconds(number<int>(v, 0, 600000)); }},
        {"clock_skew",
         [](auto& d, auto& v) {
             // Ten years either way is more than any real device drifts.
             d.clockSkew = std::chrono::seconds(number<int32_t>(v, -315'360'000, 315'360'000));
         }},
        {"sync_time",
         [](auto& d, auto& v) {
             if (v != "ok" && v != "ignore") throw FleetError("sync_time must be ok or ignore");
             d.syncTimeIgnored = v == "ignore";
         }},
        {"osd", [](auto& d, auto& v) { d.picture.osdText = text(v, 32); }},
        {"bitrate",
         [](auto& d, auto& v) { d.picture.bitrateKbps = number<uint32_t>(v, 64, 16384); }},
        {"fps", [](auto& d, auto& v) { d.picture.frameRate = number<uint8_t>(v, 1, 30); }},
        {"brightness", [](auto& d, auto& v) { d.picture.brightness = number<uint8_t>(v, 0, 100); }},
        {"contrast", [](auto& d, auto& v) { d.picture.contrast = number<uint8_t>(v, 0, 100); }},
        {"saturation", [](auto& d, auto& v) { d.picture.saturation = number<uint8_t>(v, 0, 100); }},
        {"hue", [](auto& d, auto& v) { d.picture.hue = number<uint8_t>(v, 0, 100); }},
        {"resolution", [](auto& d, auto& v) { d.picture.resolution = number<uint8_t>(v, 0, 2); }},
        {"loss", [](auto& d, auto& v) { d.faults.loss = probability(v); }},
        {"answer_loss", [](auto& d, auto& v) { d.faults.answerLoss = probability(v); }},
        {"delay",
         [](auto& d, auto& v) { d.faults.delay = milliseconds(number<int>(v, 0, 600000)); }},
        {"upgrade",
         [](auto& d, auto& v) {
             if (v == "reject")
                 d.faults.upgrade = UpgradeFault::Reject;
             else if (v == "stall")
                 d.faults.upgrade = UpgradeFault::Stall;
             else if (v == "break")
                 d.faults.upgrade = UpgradeFault::Break;
             else if (v == "ok")
                 d.faults.upgrade = UpgradeFault::None;
             else
                 throw FleetError("upgrade must be ok, reject, stall or break");
         }},
    };
    return table;
}

// A bare word is accepted only for the two fault flags. Every other key needs "=", and even key=
// with an empty value goes to its setter.
void applyWord(DeviceConfig& device, const Word& word) {
    if (!word.hasValue) {
        // Flags: faults that need no value.
        if (word.key == "garbage")
            device.faults.garbage = true;
        else if (word.key == "silent")
            device.faults.silent = true;
        else
            throw FleetError("'" + word.key + "' needs a value");
        return;
    }
    auto setter = setters().find(word.key);
    if (setter == setters().end()) throw FleetError("unknown key '" + word.key + "'");
    setter->second(device, word.value);
}

// Looks at the line's own words, not at the config, so a mac and ip carried over from a defaults
// line do not count: every device line must name its own mac= and ip=. A name may come from
// defaults, but an explicit empty name= fails.
void checkComplete(const DeviceConfig& device, const std::vector<Word>& words) {
    bool hasMac = false, hasIp = false;
    for (const Word& word : words) {
        hasMac |= word.key == "mac";
        hasIp |= word.key == "ip";
    }
    if (!hasMac || !hasIp) throw FleetError("a device needs mac= and ip=");
    if (device.net.name.empty()) throw FleetError("a device needs a non-empty name");
}

// Takes the last three MAC bytes, so aa:bb:cc:12:34:56 gives device-123456. The buffer fits those
// 13 characters plus the NUL.
std::string defaultName(const wire::Mac& mac) {
    char name[24];
    std::snprintf(name, sizeof name, "device-%02x%02x%02x", mac[3], mac[4], mac[5]);
    return name;
}

}  // namespace

std::vector<DeviceConfig> parseFleet(std::string_view text) {
    std::vector<DeviceConfig> devices;
    DeviceConfig defaults;
    std::set<uint64_t> macs;
    size_t lineNumber = 0;
    size_t start = 0;
    // The <= lets the text after the last newline count as a line. For "a\n" the loop sees "a",
    // then an empty line that is skipped, and stops with start at 3.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        try {
            std::vector<Word> words = splitWords(line);
            if (words.empty()) continue;
            // "defaults ..." changes the starting point of every later device.
            bool isDefaults = words.front().key == "defaults" && !words.front().hasValue;
            // The words are applied to a copy, so a line that throws part-way changes neither
            // defaults nor the device list.
            DeviceConfig device = defaults;
            for (size_t i = isDefaults ? 1 : 0; i < words.size(); ++i) applyWord(device, words[i]);
            if (isDefaults) {
                defaults = device;
                continue;
            }
            bool named = false;
            for (const Word& word : words) named |= word.key == "name";
            // A name set by a defaults line is kept by every device that names none. Only when
            // neither the line nor the defaults give a name is it made from the MAC.
            if (!named && defaults.net.name.empty()) device.net.name = defaultName(device.mac);
            checkComplete(device, words);
            // macs holds the keys of the devices accepted so far from this text; a second line
            // with the same MAC throws.
            if (!macs.insert(macKey(device.mac)).second) throw FleetError("MAC appears twice");
            devices.push_back(std::move(device));
        } catch (const FleetError& error) {
            throw FleetError("line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    return devices;
}

// Reads the whole file into memory before parsing, so line numbers count from the top of the file.
std::vector<DeviceConfig> loadFleetFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw FleetError("cannot open fleet file " + path);
    std::stringstream content;
    content << file.rdbuf();
    try {
        return parseFleet(content.str());
    } catch (const FleetError& error) {
        throw FleetError(path + ": " + error.what());
    }
}

std::string generateFleetText(int count) {
    // Zero or a negative count is not refused here; it just yields the two header lines and no
    // devices.
    if (count > kMaxGeneratedDevices) {
        throw FleetError("cannot generate " + std::to_string(count) +
                         " devices: the benchmark block " + "10.78.0.0/15 holds at most " +
                         std::to_string(kMaxGeneratedDevices));
    }
    std::string fleet = "# generated: " + std::to_string(count) +
                        " devices\n"
                        "defaults mask=255.255.0.0 web=80 data=8000 restart=5000\n";
    static const int channelChoices[] = {1, 4, 8, 16};
    char line[256];
    for (int i = 0; i < count; ++i) {
        // 250 hosts per /24 block of 10.78.0.0/15 keeps .0 and .255 out of use.
        int block = i / 250, host = i % 250 + 1;
        // Every fifth device (i = 4, 9, 14, ...) is a decoder, and every tenth (i = 9, 19, ...)
        // speaks both dialects.
        bool decoder = i % 5 == 4;
        const char* dialect = i % 10 == 9 ? "both" : "current";
        // The MAC's last three bytes spell i, which keeps them distinct for every i below 2^24.
        // Channels cycle through 1, 4, 8, 16, and runtime is (i * 7919) mod 864000, for example
        // 7919 for i = 1.
        std::snprintf(line, sizeof line,
                      "mac=02:56:54:%02x:%02x:%02x ip=10.%d.%d.%d name=gen-%05d type=%s "
                      "channels=%d dialect=%s runtime=%d\n",
                      (i >> 16) & 255, (i >> 8) & 255, i & 255, 78 + block / 256, block % 256, host,
                      i, decoder ? "decoder" : "server", channelChoices[i % 4], dialect,
                      (i * 7919) % 864000);
        fleet += line;
    }
    return fleet;
}

}  // namespace vistrek::sim
