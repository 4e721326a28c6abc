#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

/// One AudioSource.Play, as recorded by AudioModule (with or without a device).
struct AudioPlayEvent {
    std::string source;   ///< name of the source's object
    std::string clip;     ///< the clip's path as named in data; "" when the source had none
    float volume = 1.0f;  ///< the source's volume when it started (0..1)
    bool muted = false;
    bool loop = false;
    double time = 0.0;  ///< game time, seconds
    std::uint64_t frame = 0;

    nlohmann::json ToJson() const {
        return {{"source", source}, {"clip", clip}, {"volume", volume}, {"muted", muted},
                {"loop", loop},     {"time", time}, {"frame", frame}};
    }
};

}  // namespace Engine
