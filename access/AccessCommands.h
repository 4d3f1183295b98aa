// Commands that read from or act on one device through the network client
// library, its TCP port or the remote-settings control: Version Info, Syn
// Time, Open WEB, the MAC tool, Check users, Run Time and Remote set.
#pragma once

namespace vistrek {

class RemoteParamHost;
struct CommandContext;

void ShowVersionInfo(CommandContext& context);
void SyncTime(CommandContext& context);
void OpenWeb(CommandContext& context);
void StartMacTool(CommandContext& context);
void CheckUsers(CommandContext& context);
void QueryRunTime(CommandContext& context);
void RemoteSet(CommandContext& context, RemoteParamHost& control);

}  // namespace vistrek
