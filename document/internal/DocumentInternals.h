// Small helpers the document's source files share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/DocumentHost.h"
#include "mesh/StlImport.h"
#include "mesh/TriangleMesh.h"
#include "mesh/remesh/KnownCounts.h"
#include "relief/mapping/Projection.h"
#include "relief/displacement/DisplacementSettings.h"
#include "relief/validation/ValidationReport.h"

namespace ridgeforge::document_internal {

// Shows the wait cursor for its lifetime; nothing without a host.
class WaitCursor {
public:
    explicit WaitCursor(DocumentHost* host) : host_(host) {
        if (host_ != nullptr) host_->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (host_ != nullptr) host_->EndWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DocumentHost* host_;
};

// The texture layers the mapping uses: box and sphere, the enabled sides;
// plane, layer 4; cylinder, 0 (wall), 4 (top cap), 5 (bottom cap) as they are on.
std::vector<int> LayersInUse(const mesh::Projection& projection);

// A new part stands on the bed with its bottom protected: base protection on,
// along Z, at the part's lowest z.
inline void ProtectBaseAt(mesh::DisplacementBase& base, float lowestZ) {
    base.enabled = true;
    base.axis = 2;
    base.protectBelow = true;
    base.planeMillimetres = lowestZ;
}

// The binary STL header of a part written beside a project. A Save STL
// writes the file's own name instead.
inline constexpr char kBesideProjectHeader[] = "Ruvolta";

// How every part file is read: welded, without empty triangles, with
// duplicates kept for Repair to judge.
mesh::StlImportOptions PartImportOptions();

// The import report the part gives when it is opened again from the file a
// project save writes beside itself, under that file's name; none when the
// part cannot be written.
std::optional<mesh::StlImportReport> ReportAsSaved(const mesh::TriangleMesh& part, const std::string& fileName);

// What the part's check counted of its index list, for the Process stages
// to read rather than count again: the edges of a part in which no triangle
// encloses no area (so none names a vertex twice), one piece when the
// check found a single piece and every vertex used, and one closed shell
// when that piece is closed (IsOneClosedShell).
mesh::KnownCounts CountsFromCheck(const mesh::ValidationReport& check);

}  // namespace ridgeforge::document_internal
