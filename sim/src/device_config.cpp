/*
 * Builds the values RESTORE_DEFAULT puts back: network defaults that keep the current name and IP,
 * and the factory picture settings.
 */
#include "device_config.h"

namespace vistrek::sim {

NetworkSettings factoryNetwork(const NetworkSettings& current) {
    NetworkSettings factory;
    factory.name = current.name;
    factory.ip = current.ip;
    return factory;
}

wire::RemoteSettingsValues factoryPicture() {
    wire::RemoteSettingsValues settings;
    settings.osdText = "CAM";
    return settings;
}

}  // namespace vistrek::sim
