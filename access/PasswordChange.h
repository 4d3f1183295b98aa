// Change password (the table's menu): a new password for the login account
// of every checked server, asked for once and sent to the devices a few at a
// time off the window's thread, then a result line per device. The passwords
// go to the library only: never to a file, the report or the status line.
#pragma once

namespace vistrek {

struct CommandContext;

void ChangePasswords(CommandContext& context);

}  // namespace vistrek
