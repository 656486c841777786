#include "corlette/cli/station_log.h"

#include "corlette/cli/run_report.h"
#include "platform/files/sha256.h"

namespace corlette::cli {

std::string BoardLine(const DeviceRecord& record, int board, std::chrono::system_clock::time_point ended)
{
    const nlohmann::json entry = DeviceEntry(record);
    nlohmann::json line{
        {"board", board},
        {"port", entry["port"]},
        {"time", IsoUtcText(ended)},
        {"identification", entry["identification"]},
        {"image_sha256", record.image ? nlohmann::json(platform::ToHex(record.image->sha256)) : nlohmann::json()},
        {"result", entry["result"]},
        {"error", entry["error"]},
        {"seconds", record.seconds},
    };
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool StationLog::Open(const std::string& path)
{
    return m_file.Open(path) == platform::FileError::None;
}

bool StationLog::Append(const DeviceRecord& record, int board, std::chrono::system_clock::time_point ended)
{
    return m_file.Append(BoardLine(record, board, ended) + "\n") == platform::FileError::None;
}

}  // namespace corlette::cli
