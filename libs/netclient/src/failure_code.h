// How a failed step is numbered (the upgrade codes of netclient.h), and why
// the calling thread's last one-shot command failed.
#pragma once

#include <optional>

#include "client_session.h"

namespace vistrek::netclient {

int codeFor(SessionError error);
// 0 for a status-0 answer; a missing answer failed the transfer, any other
// status is the device's refusal.
int codeFor(const std::optional<Answer>& answer);

// What TELAV_ClientGetLastError reports on this thread from now on.
void setLastError(int code);

}  // namespace vistrek::netclient
