// All simulated devices, found by MAC or by the address they hold now.
#pragma once

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "device.h"

namespace vistrek::sim {

class Fleet {
public:
    Fleet(std::vector<DeviceConfig> configs, Clock::time_point now);

    std::vector<std::unique_ptr<Device>>& devices() { return devices_; }
    Device* byMac(const wire::Mac& mac);
    // Several devices may share an address (two deep restores do that).
    std::vector<Device*> at(uint32_t ip);
    // Call after a device's network settings changed.
    void moved(Device& device, uint32_t oldIp);
    // Every TCP port some device serves now (run time, data and web ports).
    std::set<uint16_t> tcpPorts() const;
    bool anyDialect(Dialects wanted) const;

private:
    std::vector<std::unique_ptr<Device>> devices_;
    std::unordered_map<uint64_t, Device*> byMac_;
    std::unordered_multimap<uint32_t, Device*> byIp_;
};

}  // namespace vistrek::sim
