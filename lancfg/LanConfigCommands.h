// Commands that change a device's network configuration: Modify, BatchRestart
// and BatchReset.
#pragma once

namespace vistrek {

struct CommandContext;

void ModifyDevice(CommandContext& context);
void BatchRestart(CommandContext& context);
void BatchReset(CommandContext& context);

}  // namespace vistrek
