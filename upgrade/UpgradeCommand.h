// The BatchUpgrade command (one firmware file to every checked server) and
// its retry.
#pragma once

namespace vistrek {

struct CommandContext;
class UpgradeBatch;

void BatchUpgrade(CommandContext& context, UpgradeBatch& batch);
// The table menu's retry: the last batch again, for its devices that failed
// or stayed unknown.
void RetryFailedUpgrades(CommandContext& context, UpgradeBatch& batch);

}  // namespace vistrek
