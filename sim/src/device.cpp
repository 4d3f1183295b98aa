/*
 * Carries out every state change a protocol message can make to one simulated device and returns
 * what the caller should send back. Boot time, restart deadline and boot count together give the
 * run time and the listening state; advance must run before a message is handled, so that a
 * finished restart takes effect first. For modify, restart and detect, a repeat of the last
 * transaction number is answered from the stored result without acting again. A restart clears
 * detect and upgrade state. A non-ITM firmware waits in pendingWeb_ until finishRestart applies
 * it.
 */
#include "device.h"

#include <algorithm>
#include <chrono>

#include "address.h"

namespace vistrek::sim {

NetworkSettings toNetworkSettings(const wire::NetParams& params) {
    NetworkSettings net;
    net.name = params.serverName;
    net.ip = toHostOrder(params.ip);
    net.netmask = toHostOrder(params.netmask);
    net.gateway = toHostOrder(params.gateway);
    net.multicastIp = toHostOrder(params.multicastIp);
    net.dns = toHostOrder(params.dns);
    net.webPort = params.webPort;
    net.dataPort = params.dataPort;
    net.multicastPort = params.multicastPort;
    return net;
}

// config_ is declared before bootedAt_, so it is already moved in here; with runTimeAtStart of
// 3600 s, runTimeSeconds reports 3600 at once.
Device::Device(DeviceConfig config, Clock::time_point now)
    : config_(std::move(config)), bootedAt_(now - config_.runTimeAtStart) {}

void Device::advance(Clock::time_point now) {
    if (restartEndsAt_ && now >= *restartEndsAt_) {
        // The new boot time is the restart's deadline, not `now`: a restart ending at t=10 s that
        // is noticed at t=13 s reports a run time of 3 s.
        bootedAt_ = *restartEndsAt_;
        restartEndsAt_.reset();
        finishRestart();
    }
}

void Device::finishRestart() {
    // A ROM image waits for the restart before the web version changes.
    if (pendingWeb_) {
        config_.web = *pendingWeb_;
        pendingWeb_.reset();
    }
}

bool Device::isListening(Clock::time_point now) {
    // Runs advance first, so asking may itself complete a due restart.
    advance(now);
    return !restartEndsAt_ && !config_.faults.silent;
}

int32_t Device::runTimeSeconds(Clock::time_point now) const {
    // Being const, this does not finish an overdue restart; it keeps reading 0 until advance runs.
    if (restartEndsAt_) return 0;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - bootedAt_).count();
    // A `now` before the boot time would give a negative count, so it is clamped to 0..INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, INT32_MAX));
}

Acknowledgement Device::modify(uint32_t transaction, const wire::NetParams& requested) {
    // Only the latest transaction is remembered: A, B, A acts on A twice. The number is stored
    // before validation, so a repeated refused request is answered Refused again.
    if (lastModifyTransaction_ == transaction) return {lastModifyStatus_, false};
    lastModifyTransaction_ = transaction;
    if (!wire::netParamsAcceptable(requested)) {
        lastModifyStatus_ = wire::AckStatus::Refused;
        return {lastModifyStatus_, true};
    }
    config_.net = toNetworkSettings(requested);
    lastModifyStatus_ = wire::AckStatus::Done;
    return {lastModifyStatus_, true};
}

Acknowledgement Device::restart(uint32_t transaction, Clock::time_point now) {
    // A repeat does not push the restart deadline further out, while a new transaction during a
    // restart does.
    if (lastRestartTransaction_ == transaction) return {wire::AckStatus::Done, false};
    lastRestartTransaction_ = transaction;
    restartEndsAt_ = now + config_.restartTime;
    ++bootCount_;
    // Whatever ran before the restart is gone.
    detectRunning_ = false;
    detectTransaction_.reset();
    detectOutcome_.reset();
    // Clearing the ticket lets a new upgrade begin, and the old connection's endUpgrade no longer
    // matches anything.
    upgradeTicket_ = 0;
    return {wire::AckStatus::Done, true};
}

DetectStep Device::startDetect(uint32_t transaction, uint16_t minAllowed, uint16_t maxAllowed) {
    // While a measurement runs, every request is ignored, including one with a new transaction.
    if (detectRunning_) return DetectStep::Ignore;
    if (detectTransaction_ == transaction && detectOutcome_) return DetectStep::AnswerAgain;
    detectTransaction_ = transaction;
    detectRunning_ = true;
    const SensorSettings& sensor = config_.sensor;
    // Both bounds are forced into the sensor's range and then ordered; with a range of 0..255, a
    // request of 300 and 10 gives 255 and 10, which are swapped to 10..255.
    detectMin_ = std::clamp(minAllowed, sensor.rangeMin, sensor.rangeMax);
    detectMax_ = std::clamp(maxAllowed, sensor.rangeMin, sensor.rangeMax);
    if (detectMin_ > detectMax_) std::swap(detectMin_, detectMax_);
    return DetectStep::StartMeasuring;
}

DetectOutcome Device::finishDetect() {
    detectRunning_ = false;
    const SensorSettings& sensor = config_.sensor;
    DetectOutcome outcome;
    outcome.result = sensor.result;
    // The bad point count is reported only with a positive result, that is, a measurement that
    // succeeded.
    outcome.badPointCount = sensor.result > 0 ? sensor.badPixelCount : uint16_t{0};
    outcome.minimum = detectMin_;
    outcome.maximum = detectMax_;
    detectOutcome_ = outcome;
    return outcome;
}

void Device::restoreDefaults() {
    config_.net = factoryNetwork(config_.net);
    config_.user = kFactoryUser;
    config_.password = kFactoryPassword;
    config_.picture = factoryPicture();
}

wire::Status Device::setClock(const wire::Clock& clock, Clock::time_point now) {
    if (!wire::clockIsPossible(clock)) return wire::Status::Invalid;
    // Validity is checked first, so an impossible clock is still Invalid even with the ignore
    // fault.
    if (config_.syncTimeIgnored) return wire::Status::Done;
    clockSetTo_ = clock;
    clockSetAt_ = now;
    return wire::Status::Done;
}

namespace {

// Local wall time kept as sys_seconds: the fields are what counts, not the zone.
wire::Clock clockAt(std::chrono::sys_seconds current) {
    using namespace std::chrono;
    sys_days today = floor<days>(current);
    year_month_day date{today};
    hh_mm_ss time{current - today};
    wire::Clock reading;
    reading.year = static_cast<int32_t>(date.year());
    reading.month = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
    reading.day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
    // c_encoding numbers Sunday 0, so the wire weekday runs 1..7 with Sunday as 1.
    reading.weekday = static_cast<uint8_t>(weekday{today}.c_encoding() + 1);
    reading.hour = static_cast<uint8_t>(time.hours().count());
    reading.minute = static_cast<uint8_t>(time.minutes().count());
    reading.second = static_cast<uint8_t>(time.seconds().count());
    return reading;
}

}  // namespace

std::optional<wire::Clock> Device::clock(Clock::time_point now) const {
    using namespace std::chrono;
    if (!clockSetTo_) return std::nullopt;
    const wire::Clock& set = *clockSetTo_;
    // Elapsed steady time is cut to whole seconds and added to the set fields; a clock set to
    // 23:59:50 reads 00:00:05 of the next day 15 s later.
    sys_seconds base = sys_days{year{set.year} / month{set.month} / day{set.day}} +
                       hours{set.hour} + minutes{set.minute} + seconds{set.second};
    return clockAt(base + duration_cast<seconds>(now - clockSetAt_));
}

wire::Clock Device::readClock(Clock::time_point now, std::chrono::sys_seconds localNow) const {
    if (auto set = clock(now)) return *set;
    return clockAt(localNow + config_.clockSkew);
}

wire::Status Device::setPicture(const wire::RemoteSettingsValues& settings) {
    if (!wire::remoteSettingsInRange(settings)) return wire::Status::Invalid;
    config_.picture = settings;
    return wire::Status::Done;
}

std::optional<uint64_t> Device::tryBeginUpgrade() {
    // Tickets start at 1 and rise by one, so 0 stays free to mean no upgrade.
    if (upgradeTicket_ != 0) return std::nullopt;
    upgradeTicket_ = ++lastTicket_;
    return upgradeTicket_;
}

void Device::endUpgrade(uint64_t ticket) {
    // A stale ticket from an older upgrade is ignored.
    if (ticket == upgradeTicket_) upgradeTicket_ = 0;
}

void Device::applyFirmware(FirmwareKind kind, const FirmwareVersion& version) {
    // ITM replaces the program version at once; any other kind is only staged and shows up after
    // the next restart.
    if (kind == FirmwareKind::Itm) {
        config_.program = version;
    } else {
        pendingWeb_ = version;
    }
}

}  // namespace vistrek::sim
