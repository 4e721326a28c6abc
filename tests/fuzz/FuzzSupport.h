#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log/Debug.h"

// Shared by the fuzz targets: inputs as text, and a quiet log (the parsers
// log every refusal; printing them would be most of the run's time).
namespace FuzzSupport {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void QuietLog() { Engine::Debug::SetLevel(Engine::LogLevel::Off); }

}  // namespace FuzzSupport
