// Normal map to heights by a Poisson solve in the frequency domain: the
// divergence of the slope field is transformed, divided by the eigenvalues of
// the periodic five-point Laplacian and transformed back. Periodic boundaries
// suit textures, which tile; the mean height is undetermined and set to 0
// before the result is scaled to 0..1.
#include "textures/NormalMap.h"

#include <algorithm>
#include <cmath>
#include <execution>
#include <numeric>
#include <new>
#include <string>

#include "textures/WrapFold.h"

namespace ridgeforge::mesh {

namespace {

// No grid side goes below 8 or above 4096 cells, whatever the image's size.
constexpr std::int32_t kMinGrid = 8;
constexpr std::int32_t kMaxGrid = 4096;

}  // namespace

// Walks p up the powers of two from 16 to the largest not above size, then picks p or 2p by
// distance, the smaller on a tie. For 100, p ends at 64; 36 exceeds 128 - 100 = 28, so 128. For 96
// both distances are 32, so 64. Sizes up to 12 give 8 and 13 to 15 give 16.
std::int32_t NormalMapGridSize(std::int32_t size) {
    if (size <= 12) {
        return kMinGrid;
    }
    if (size < 16) {
        return 16;
    }
    if (size >= kMaxGrid) {
        return kMaxGrid;
    }
    std::int32_t p = 16;
    while (p * 2 <= size) {
        p *= 2;
    }
    return size - p > 2 * p - size ? 2 * p : p;
}

// Any bad argument, including an rgb of the wrong length or a coordinate not finite or beyond 1e9,
// reads as 0.
float SampleChannelWrapped(const std::vector<float>& rgb, std::int32_t width, std::int32_t height, int channel, float x,
                           float y) {
    if (width < 1 || height < 1 || channel < 0 || channel > 2 ||
        rgb.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3u ||
        !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) {
        return 0.0f;
    }
    // Receives pixel coordinates from SampleBilinearFolded in Repeat mode; the index is computed
    // in 64 bits, so width x height x 3 cannot overflow.
    return SampleBilinearFolded(x, y, width, height, WrapMode::Repeat, [&](std::int64_t px, std::int64_t py) {
        return rgb[static_cast<std::size_t>((py * width + px) * 3 + channel)];
    });
}

namespace {

NormalMapHeights Stopped() {
    NormalMapHeights result;
    result.stopped = true;
    result.message = "stopped";
    return result;
}

NormalMapHeights Integrate(const std::vector<float>& rgb, std::int32_t width, std::int32_t height, bool greenUp,
                           const NormalMapStop& stopAsked) {
    NormalMapHeights result;
    if (width < 1 || height < 1 ||
        rgb.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3u) {
        result.message = "the image has no three-channel pixels to read normals from";
        return result;
    }
    // Each axis is sized on its own: a 100 x 40 map becomes a 128 x 32 grid, and the heights come
    // out on that grid.
    const std::int32_t n = NormalMapGridSize(width);
    const std::int32_t m = NormalMapGridSize(height);
    // sx and sy are image pixels per grid cell. Below, cell i samples image x = (i + 0.5) sx -
    // 0.5, so cell and pixel centres line up. With width 100 and n 128, cell 0 samples x = -0.109,
    // which wraps towards the last column.
    const float sx = static_cast<float>(width) / static_cast<float>(n);
    const float sy = static_cast<float>(height) / static_cast<float>(m);
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    // Each step goes over the grid a stretch of rows at a time, the stop
    // asked between: about a million cells.
    const std::size_t rowsPerStretch = (std::size_t{1} << 20) / static_cast<std::size_t>(n);
    auto overRows = [&](const std::function<void(std::int32_t)>& row) {
        return InStretchesAsking(static_cast<std::size_t>(m), rowsPerStretch, stopAsked,
                                 [&](std::size_t begin, std::size_t end) {
                                     for (std::size_t j = begin; j < end; ++j) row(static_cast<std::int32_t>(j));
                                 });
    };

    std::vector<float> slopeX(cells), slopeY(cells);
    // Rows within a stretch run in parallel; each row writes only its own cells k = j n + i and
    // rgb is only read. The stop is asked only between stretches, on the calling thread.
    const bool sampled = InStretchesAsking(
        static_cast<std::size_t>(m), rowsPerStretch, stopAsked, [&](std::size_t begin, std::size_t end) {
            std::vector<std::int32_t> rows(end - begin);
            std::iota(rows.begin(), rows.end(), static_cast<std::int32_t>(begin));
            std::for_each(std::execution::par, rows.begin(), rows.end(), [&](std::int32_t j) {
                const float y = (static_cast<float>(j) + 0.5f) * sy - 0.5f;
                for (std::int32_t i = 0; i < n; ++i) {
                    const float x = (static_cast<float>(i) + 0.5f) * sx - 0.5f;
                    float nx = 2.0f * SampleChannelWrapped(rgb, width, height, 0, x, y) - 1.0f;
                    float ny = 2.0f * SampleChannelWrapped(rgb, width, height, 1, x, y) - 1.0f;
                    float nz = 2.0f * SampleChannelWrapped(rgb, width, height, 2, x, y) - 1.0f;
                    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                    // A zero-length vector (0.5 in every channel) is left as it is, so z becomes
                    // 0.05 and both slopes are 0.
                    if (length > 1e-6f) {
                        nx /= length, ny /= length, nz /= length;
                    }
                    // Normals lying flat or facing backwards would give unbounded slopes.
                    const float z = std::max(0.05f, nz);
                    const std::size_t k = static_cast<std::size_t>(j) * n + i;
                    // With the vector of unit length and z at least 0.05, each slope stays within
                    // -20..20. greenUp flips the sign of the y slope.
                    slopeX[k] = -nx / z;
                    slopeY[k] = greenUp ? ny / z : -ny / z;
                }
            });
        });
    if (!sampled) return Stopped();

    std::vector<std::complex<double>> grid(cells);
    // Backward differences that wrap around (row 0 looks up to row m - 1, column 0 left to column
    // n - 1), so the divergence matches the periodic five-point Laplacian whose eigenvalues are
    // used below.
    const bool diverged = overRows([&](std::int32_t j) {
        const std::int32_t up = j == 0 ? m - 1 : j - 1;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t left = i == 0 ? n - 1 : i - 1;
            const std::size_t k = static_cast<std::size_t>(j) * n + i;
            const float divergence = slopeX[k] - slopeX[static_cast<std::size_t>(j) * n + left] + slopeY[k] -
                                     slopeY[static_cast<std::size_t>(up) * n + i];
            grid[k] = std::complex<double>(divergence, 0.0);
        }
    });
    if (!diverged) return Stopped();
    // The slope grids are freed before the transforms, so they do not add to the peak held by the
    // complex grid.
    std::vector<float>().swap(slopeX);
    std::vector<float>().swap(slopeY);

    constexpr double kTwoPi = 6.283185307179586476925286766559;
    if (!Fft2D(grid.data(), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m), false, stopAsked)) {
        return Stopped();
    }
    // Each frequency is divided by the Laplacian eigenvalue 2cos(2 pi ky / m) + 2cos(2 pi kx / n)
    // - 4, which is negative everywhere but (0, 0). For n = 8, kx = 1, ky = 0 it is 1.414 + 2 - 4
    // = -0.586.
    const bool solved = overRows([&](std::int32_t ky) {
        const double cy = 2.0 * std::cos(kTwoPi * ky / m);
        for (std::int32_t kx = 0; kx < n; ++kx) {
            std::complex<double>& value = grid[static_cast<std::size_t>(ky) * n + kx];
            // The zero frequency has eigenvalue 0 and carries the mean height, which slopes cannot
            // fix; setting it to 0 avoids dividing by zero.
            if (kx == 0 && ky == 0) {
                value = 0.0;
                continue;
            }
            const double eigenvalue = cy + 2.0 * std::cos(kTwoPi * kx / n) - 4.0;
            value = std::complex<double>(value.real() / eigenvalue, value.imag() / eigenvalue);
        }
    });
    if (!solved ||
        !Fft2D(grid.data(), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m), true, stopAsked)) {
        return Stopped();
    }

    double lo = grid[0].real(), hi = grid[0].real();
    for (const std::complex<double>& value : grid) {
        lo = std::min(lo, value.real());
        hi = std::max(hi, value.real());
    }
    result.heights.resize(cells);
    // The negated comparison also counts a NaN range as flat; a flat result is 0.5 everywhere
    // rather than a division by a near-zero range.
    const bool flat = !(hi - lo > 1e-12);
    const bool scaled = overRows([&](std::int32_t j) {
        for (std::size_t k = static_cast<std::size_t>(j) * n; k < static_cast<std::size_t>(j + 1) * n; ++k) {
            result.heights[k] = flat ? 0.5f : static_cast<float>((grid[k].real() - lo) / (hi - lo));
        }
    });
    if (!scaled) return Stopped();
    result.ok = true;
    result.width = n;
    result.height = m;
    result.message = "height integrated from the normals (" + std::to_string(width) + " x " + std::to_string(height) +
                     " -> " + std::to_string(n) + " x " + std::to_string(m) + ", green pointing " +
                     (greenUp ? "up" : "down") + "); the depth is the strength setting's, the map only says the shape";
    return result;
}

}  // namespace

// Only bad_alloc becomes a failed result here, with stopped left false.
NormalMapHeights IntegrateNormalMap(const std::vector<float>& rgb, std::int32_t width, std::int32_t height,
                                    bool greenUp, const NormalMapStop& stopAsked) {
    // The working grids of a 4096 x 4096 map take about 384 MiB; without
    // that memory the conversion fails instead of ending the program.
    try {
        return Integrate(rgb, width, height, greenUp, stopAsked);
    } catch (const std::bad_alloc&) {
        NormalMapHeights result;
        result.message = "there is not enough memory to integrate the normals";
        return result;
    }
}

}  // namespace ridgeforge::mesh
