// Each triangle's area, and its signed cone volume from the box's centre
// (the divergence theorem), summed with Kahan's compensation.
#include "mesh/MeshMeasures.h"

#include <cmath>

namespace ridgeforge::mesh {
namespace {

// Kahan summation: the flat-area check compares sums of a million terms to
// 1e-7, which plain double accumulation in a different order cannot promise.
class CompensatedSum {
public:
    void Add(double value) {
        const double y = value - carry_;
        const double t = sum_ + y;
        carry_ = (t - sum_) - y;
        sum_ = t;
    }
    double Value() const { return sum_; }

private:
    double sum_ = 0.0;
    double carry_ = 0.0;
};

Vec3d Corner(const TriangleMesh& mesh, std::size_t t, int k) {
    return ToDouble(mesh.vertices[mesh.indices[3 * t + k]].position);
}

}  // namespace

double MeshArea(const TriangleMesh& mesh) {
    if (!IsValidMesh(mesh)) return 0.0;
    CompensatedSum sum;
    for (std::size_t t = 0; t < mesh.indices.size() / 3; ++t) {
        const Vec3d a = Corner(mesh, t, 0);
        sum.Add(0.5 * Length(Cross(Corner(mesh, t, 1) - a, Corner(mesh, t, 2) - a)));
    }
    return sum.Value();
}

double MeshVolume(const TriangleMesh& mesh) {
    return MeshVolume(mesh, mesh.boundsValid ? (ToDouble(mesh.boundsMin) + ToDouble(mesh.boundsMax)) * 0.5 : Vec3d{});
}

double MeshVolume(const TriangleMesh& mesh, const Vec3d& o) {
    if (!IsValidMesh(mesh)) return 0.0;
    CompensatedSum sum;
    for (std::size_t t = 0; t < mesh.indices.size() / 3; ++t) {
        const Vec3d a = Corner(mesh, t, 0) - o, b = Corner(mesh, t, 1) - o, c = Corner(mesh, t, 2) - o;
        sum.Add(Dot(a, Cross(b, c)) / 6.0);
    }
    return sum.Value();
}

}  // namespace ridgeforge::mesh
