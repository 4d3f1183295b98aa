/*
 * Owns the fleet's devices and indexes them by MAC and by IP. There is one device per MAC, while
 * several devices may share an IP. The owned Device objects never move, so the raw pointers in
 * both indexes stay valid. After a device's IP changes, moved must be called with the old IP to
 * keep the IP index right. tcpPorts and anyDialect scan all devices.
 */
#include "fleet.h"

#include "address.h"
#include "vistrek/wire/client_messages.h"

namespace vistrek::sim {

Fleet::Fleet(std::vector<DeviceConfig> configs, Clock::time_point now) {
    devices_.reserve(configs.size());
    for (DeviceConfig& config : configs) {
        auto device = std::make_unique<Device>(std::move(config), now);
        // If two configs share a MAC, the later one takes the key; the earlier device is still
        // owned but cannot be found by MAC.
        byMac_[macKey(device->config().mac)] = device.get();
        // A multimap, so devices that share an IP are all kept and at returns every one.
        byIp_.emplace(device->net().ip, device.get());
        devices_.push_back(std::move(device));
    }
}

Device* Fleet::byMac(const wire::Mac& mac) {
    auto found = byMac_.find(macKey(mac));
    return found == byMac_.end() ? nullptr : found->second;
}

std::vector<Device*> Fleet::at(uint32_t ip) {
    std::vector<Device*> found;
    auto [first, last] = byIp_.equal_range(ip);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
}

void Fleet::moved(Device& device, uint32_t oldIp) {
    auto [first, last] = byIp_.equal_range(oldIp);
    // Only this device's entry under the old IP is removed; other devices still at that IP stay
    // listed.
    for (auto it = first; it != last; ++it) {
        if (it->second == &device) {
            byIp_.erase(it);
            break;
        }
    }
    byIp_.emplace(device.net().ip, &device);
}

std::set<uint16_t> Fleet::tcpPorts() const {
    // The run-time port is always included, and the set folds ports that devices share.
    std::set<uint16_t> ports{wire::kRunTimePort};
    for (const auto& device : devices_) {
        ports.insert(device->net().dataPort);
        ports.insert(device->net().webPort);
    }
    return ports;
}

bool Fleet::anyDialect(Dialects wanted) const {
    for (const auto& device : devices_) {
        Dialects has = device->config().dialects;
        // A device speaking Both counts as having either dialect.
        if (has == wanted || has == Dialects::Both) return true;
    }
    return false;
}

}  // namespace vistrek::sim
