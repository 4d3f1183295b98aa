/*
 * Builds the fixed-size UpgradeJob a worker is handed, copying the record's name, IP, port and MAC
 * and the given path and credentials into the job's own arrays.
 */
#include "UpgradeJob.h"

#include <cstring>

#include "DeviceRecordText.h"

namespace vistrek {
namespace {

template <std::size_t N>
void CopyCut(char (&field)[N], const QByteArray& text)
{
    // Keeps at most N - 1 bytes of text, 19 for a 20-byte field, leaving the last byte for the
    // terminator.
    CopyText(field, CutUtf8(text, int(N) - 1).constData());
}

}  // namespace

bool PathFitsJob(const QByteArray& filePath)
{
    return filePath.size() <= kJobPathRoom;
}

UpgradeJob MakeUpgradeJob(const DeviceRecord& record, const QByteArray& filePath,
                          const QByteArray& userName, const QByteArray& password)
{
    UpgradeJob job;
    std::memset(&job, 0, sizeof job);
    CopyCut(job.serverName, QByteArray(record.serverName,
                                       int(strnlen(record.serverName, sizeof record.serverName))));
    CopyCut(job.ip, QByteArray(record.ip, int(strnlen(record.ip, sizeof record.ip))));
    // The path is never cut here; it must already fit, as PathFitsJob checks.
    CopyText(job.filePath, filePath.constData());
    CopyCut(job.userName, userName);
    CopyCut(job.password, password);
    job.dataPort = record.dataPort;
    std::memcpy(job.mac, record.mac, sizeof job.mac);
    return job;
}

}  // namespace vistrek
