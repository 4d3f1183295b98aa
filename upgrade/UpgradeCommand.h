// The BatchUpgrade command: one firmware file to every checked server.
#pragma once

namespace vistrek {

struct CommandContext;
class UpgradeBatch;

void BatchUpgrade(CommandContext& context, UpgradeBatch& batch);

}  // namespace vistrek
