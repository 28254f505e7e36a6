// A generated part's STL file, written once in the temporary folder, for
// benchmarks that open a part as the user does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ridgeforge::bench {

// The file `name` in the temporary folder; `bytes` makes its contents when it
// is not there yet.
inline std::filesystem::path PartFileOnce(const std::string& name,
                                          const std::function<std::vector<std::uint8_t>()>& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    if (!std::filesystem::exists(path)) {
        const std::vector<std::uint8_t> contents = bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    }
    return path;
}

}  // namespace ridgeforge::bench
