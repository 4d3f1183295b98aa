// Commands that read from or act on one device through the network client
// library, its TCP port or the remote-settings control: Version Info, Syn
// Time, Open WEB, the MAC tool, Check users, Run Time and Remote set.
// Change password has a file of its own (PasswordChange.h).
#pragma once

namespace vistrek {

class Clock;
class RemoteParamHost;
struct CommandContext;

void ShowVersionInfo(CommandContext& context);
// Sets the servers' clocks to the PC's, then reads them back (ClockCheck.h).
void SyncTime(CommandContext& context, const Clock& pcClock);
void OpenWeb(CommandContext& context);
void StartMacTool(CommandContext& context);
void CheckUsers(CommandContext& context);
void QueryRunTime(CommandContext& context);
void RemoteSet(CommandContext& context, RemoteParamHost& control);

}  // namespace vistrek
