// One simulated device's state and every change the protocol can make to it.
// No sockets here: the network services decide what reached the device and
// send what these functions return, so all of it is testable without a LAN.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "device_config.h"
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::sim {

using Clock = std::chrono::steady_clock;

struct Acknowledgement {
    wire::AckStatus status = wire::AckStatus::Done;
    bool acted = false;  // false for a repeat of an already handled transaction
};

enum class DetectStep { Ignore, StartMeasuring, AnswerAgain };

using wire::DetectOutcome;

class Device {
public:
    Device(DeviceConfig config, Clock::time_point now);

    const DeviceConfig& config() const { return config_; }
    const NetworkSettings& net() const { return config_.net; }
    const Faults& faults() const { return config_.faults; }

    // Finishes a restart whose time is over. Call before acting on a message.
    void advance(Clock::time_point now);
    // False while restarting or when configured silent.
    bool isListening(Clock::time_point now);
    int32_t runTimeSeconds(Clock::time_point now) const;
    // Changes whenever the device restarts; open connections compare it to
    // notice that the device they talk to went away.
    uint64_t bootCount() const { return bootCount_; }

    Acknowledgement modify(uint32_t transaction, const wire::NetParams& requested);
    Acknowledgement restart(uint32_t transaction, Clock::time_point now);

    DetectStep startDetect(uint32_t transaction, uint16_t minAllowed, uint16_t maxAllowed);
    // Ends the measurement begun by startDetect and keeps the outcome for repeats.
    DetectOutcome finishDetect();
    const std::optional<DetectOutcome>& lastDetect() const { return detectOutcome_; }

    bool checkCredentials(const std::string& user) const { return user == config_.user; }
    const std::string& password() const { return config_.password; }
    // For the rest of the run, or until RESTORE_DEFAULT.
    void setPassword(std::string password) { config_.password = std::move(password); }

    void restoreDefaults();
    wire::Status setClock(const wire::Clock& clock, Clock::time_point now);
    // The clock last set, moved on by the time since; nothing before a set.
    std::optional<wire::Clock> clock(Clock::time_point now) const;
    // What GET_TIME answers: the clock last set, or before any set the host's
    // local time `localNow` moved by the device's skew.
    wire::Clock readClock(Clock::time_point now, std::chrono::sys_seconds localNow) const;
    wire::Status setPicture(const wire::RemoteSettingsValues& settings);

    // Upgrades: the transfer itself lives in the connection; the device
    // accepts one at a time and applies the result. The ticket names the
    // upgrade, so a connection that outlived a restart cannot end the upgrade
    // a newer connection began since.
    std::optional<uint64_t> tryBeginUpgrade();
    void endUpgrade(uint64_t ticket);
    void applyFirmware(FirmwareKind kind, const FirmwareVersion& version);
    const std::optional<FirmwareVersion>& pendingWebVersion() const { return pendingWeb_; }

private:
    void finishRestart();

    DeviceConfig config_;
    Clock::time_point bootedAt_;
    std::optional<Clock::time_point> restartEndsAt_;
    uint64_t bootCount_ = 0;
    std::optional<uint32_t> lastModifyTransaction_;
    wire::AckStatus lastModifyStatus_ = wire::AckStatus::Done;
    std::optional<uint32_t> lastRestartTransaction_;
    std::optional<uint32_t> detectTransaction_;
    bool detectRunning_ = false;
    uint16_t detectMin_ = 0;
    uint16_t detectMax_ = 0;
    std::optional<DetectOutcome> detectOutcome_;
    std::optional<wire::Clock> clockSetTo_;
    Clock::time_point clockSetAt_{};
    uint64_t upgradeTicket_ = 0;  // of the running upgrade; 0 = none
    uint64_t lastTicket_ = 0;
    std::optional<FirmwareVersion> pendingWeb_;
};

NetworkSettings toNetworkSettings(const wire::NetParams& params);

}  // namespace vistrek::sim
