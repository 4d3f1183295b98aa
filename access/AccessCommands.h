// Commands that read from or act on one device through the network client
// library: Version Info, Syn Time, Open WEB, the MAC tool, Check users and
// Run Time.
#pragma once

namespace vistrek {

struct CommandContext;

void ShowVersionInfo(CommandContext& context);
void SyncTime(CommandContext& context);
void OpenWeb(CommandContext& context);
void StartMacTool(CommandContext& context);
void CheckUsers(CommandContext& context);
void QueryRunTime(CommandContext& context);

}  // namespace vistrek
