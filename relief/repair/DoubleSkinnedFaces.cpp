// Settling faces written in both windings. The triangles are sorted by their
// sorted corner triple, so that the copies of a face sit in one run; a run
// holding both windings is a face to decide, keep once or drop. Each edge
// where such a face meets other faces asks for the faces on it to number an
// even count, as a closed surface has them: an edge with one other face asks
// that the face stay (a body written again turned), one with two that it go
// (a wall between two bodies that touch). The asks are parities over the
// faces to decide; they are settled by propagation, group by group of faces
// that share edges, trying "keep" before "drop" where nothing forces either.
// Edges no other face uses ask nothing: a sheet's rim is open either way.
// A kept face takes the winding its neighbours agree with across the edges.
#include "relief/repair/DoubleSkinnedFaces.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace ridgeforge::mesh {

namespace {

struct SkinRecord {
    std::array<std::uint32_t, 3> key;
    bool winding = false;
    std::uint32_t triangle = 0;
};

SkinRecord MakeSkinRecord(const TriangleMesh& mesh, std::uint32_t t) {
    const std::uint32_t* c = &mesh.indices[3 * std::size_t{t}];
    // Rotate (keeping the cyclic order) until the smallest index leads; the
    // order of the other two then tells the winding.
    int first = 0;
    if (c[1] < c[first]) first = 1;
    if (c[2] < c[first]) first = 2;
    SkinRecord r;
    r.winding = c[(first + 1) % 3] < c[(first + 2) % 3];
    r.key = {c[0], c[1], c[2]};
    std::sort(r.key.begin(), r.key.end());
    r.triangle = t;
    return r;
}

constexpr std::uint32_t kNone = ~std::uint32_t{0};
enum : std::int8_t { kUnknown = -1, kDrop = 0, kKeep = 1 };

// One run of records: a face. `both` faces are the ones to decide.
struct Face {
    std::uint32_t begin = 0, end = 0;  // into the sorted records
    std::uint32_t setTriangle = kNone, clearTriangle = kNone;
    bool both = false;
};

// The faces on each edge, and per face its edges' runs.
struct EdgeUse {
    std::vector<SortedEdge> entries;                   // (edge key, face), sorted
    std::vector<std::array<std::uint32_t, 2>> runs;    // [begin, end) into entries
    std::vector<std::array<std::uint32_t, 3>> ofFace;  // run of each edge of a face
};

bool Degenerate(const std::array<std::uint32_t, 3>& key) { return key[0] == key[1] || key[1] == key[2]; }

EdgeUse CollectEdges(const std::vector<Face>& faces, const std::vector<SkinRecord>& records) {
    EdgeUse use;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const auto& k = records[faces[f].begin].key;
        if (Degenerate(k)) continue;
        for (const auto& [i, j] : {std::pair{k[0], k[1]}, std::pair{k[1], k[2]}, std::pair{k[0], k[2]}})
            use.entries.emplace_back(EdgeKey(i, j), f);
    }
    std::sort(use.entries.begin(), use.entries.end());
    use.ofFace.assign(faces.size(), {kNone, kNone, kNone});
    for (std::uint32_t b = 0; b < use.entries.size();) {
        std::uint32_t e = b + 1;
        while (e < use.entries.size() && use.entries[e].first == use.entries[b].first) ++e;
        const auto run = static_cast<std::uint32_t>(use.runs.size());
        use.runs.push_back({b, e});
        for (std::uint32_t i = b; i < e; ++i) {
            auto& slots = use.ofFace[use.entries[i].second];
            *std::find(slots.begin(), slots.end(), kNone) = run;
        }
        b = e;
    }
    return use;
}

// The parity asks: per edge that a face to decide shares with another face,
// the faces to decide on it and the parity of the single faces on it.
class Parities {
public:
    Parities(const std::vector<Face>& faces, const EdgeUse& use) : state_(faces.size(), kUnknown) {
        asksOf_.resize(faces.size());
        for (const auto& [b, e] : use.runs) {
            std::vector<std::uint32_t> open;
            std::uint32_t singles = 0;
            for (std::uint32_t i = b; i < e; ++i) {
                const std::uint32_t f = use.entries[i].second;
                if (faces[f].both)
                    open.push_back(f);
                else
                    ++singles;
            }
            if (open.empty() || (open.size() == 1 && singles == 0)) continue;
            const auto ask = static_cast<std::uint32_t>(target_.size());
            target_.push_back(static_cast<std::uint8_t>(singles % 2));
            undecided_.push_back(static_cast<std::uint32_t>(open.size()));
            sum_.push_back(0);
            for (const std::uint32_t f : open) asksOf_[f].push_back(ask);
            facesOf_.push_back(std::move(open));
        }
    }

    // Settles the faces joined to `start` through shared asks; false when
    // they cannot all be met, and then the group is left unknown.
    bool SettleGroup(std::uint32_t start, std::vector<std::uint32_t>& group) {
        group = Group(start);
        trail_.clear();
        for (const std::uint32_t f : group) {
            for (const std::uint32_t a : asksOf_[f]) {
                if (undecided_[a] == 1) queue_.push_back(a);
            }
        }
        if (!Propagate()) return Abandon();
        for (const std::uint32_t f : group) {
            if (state_[f] != kUnknown) continue;
            const std::size_t mark = trail_.size();
            if (Assign(f, kKeep) && Propagate()) continue;
            Undo(mark);
            if (Assign(f, kDrop) && Propagate()) continue;
            return Abandon();
        }
        return true;
    }

    std::int8_t State(std::uint32_t f) const { return state_[f]; }

private:
    std::vector<std::uint32_t> Group(std::uint32_t start) {
        std::vector<std::uint32_t> group{start};
        seen_.resize(state_.size(), 0);
        seen_[start] = 1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            for (const std::uint32_t a : asksOf_[group[i]]) {
                for (const std::uint32_t g : facesOf_[a]) {
                    if (!seen_[g]) seen_[g] = 1, group.push_back(g);
                }
            }
        }
        std::sort(group.begin(), group.end());
        return group;
    }

    bool Assign(std::uint32_t f, std::int8_t value) {
        state_[f] = value;
        trail_.push_back(f);
        bool met = true;
        for (const std::uint32_t a : asksOf_[f]) {
            --undecided_[a];
            sum_[a] += static_cast<std::uint32_t>(value);
            if (undecided_[a] == 1) queue_.push_back(a);
            if (undecided_[a] == 0 && (sum_[a] + target_[a]) % 2 != 0) met = false;
        }
        return met;
    }

    bool Propagate() {
        while (!queue_.empty()) {
            const std::uint32_t a = queue_.back();
            queue_.pop_back();
            if (undecided_[a] != 1) continue;
            const std::uint32_t f = *std::find_if(facesOf_[a].begin(), facesOf_[a].end(),
                                                  [&](std::uint32_t g) { return state_[g] == kUnknown; });
            if (!Assign(f, static_cast<std::int8_t>((sum_[a] + target_[a]) % 2))) {
                queue_.clear();
                return false;
            }
        }
        return true;
    }

    // The group's asks cannot all be met: every face of it back to unknown.
    bool Abandon() {
        Undo(0);
        return false;
    }

    void Undo(std::size_t mark) {
        queue_.clear();
        while (trail_.size() > mark) {
            const std::uint32_t f = trail_.back();
            trail_.pop_back();
            for (const std::uint32_t a : asksOf_[f]) {
                ++undecided_[a];
                sum_[a] -= static_cast<std::uint32_t>(state_[f]);
            }
            state_[f] = kUnknown;
        }
    }

    std::vector<std::int8_t> state_;
    std::vector<std::vector<std::uint32_t>> asksOf_, facesOf_;
    std::vector<std::uint8_t> target_, seen_;
    std::vector<std::uint32_t> undecided_, sum_, trail_, queue_;
};

bool HasDirectedEdge(const TriangleMesh& mesh, std::uint32_t t, std::uint32_t from, std::uint32_t to) {
    const std::uint32_t* c = &mesh.indices[3 * std::size_t{t}];
    for (int k = 0; k < 3; ++k) {
        if (c[k] == from && c[(k + 1) % 3] == to) return true;
    }
    return false;
}

// Chooses, for every kept face, the triangle whose winding its settled
// neighbours agree with across their shared edges; a group that no
// neighbour settles keeps the winding of its first face's first triangle.
class Windings {
public:
    Windings(const TriangleMesh& mesh, const std::vector<Face>& faces, const EdgeUse& use,
             const std::vector<SkinRecord>& records, const Parities& parities)
        : mesh_(mesh), faces_(faces), use_(use), parities_(parities), chosen_(faces.size(), kNone) {
        for (std::uint32_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].both) chosen_[f] = records[faces[f].begin].triangle;
        }
    }

    std::vector<std::uint32_t> Choose() {
        std::vector<std::uint32_t> queue;
        for (std::uint32_t f = 0; f < faces_.size(); ++f) {
            if (Kept(f)) queue.push_back(f);
        }
        std::reverse(queue.begin(), queue.end());
        std::size_t nextSeed = 0;
        for (;;) {
            while (!queue.empty()) {
                const std::uint32_t f = queue.back();
                queue.pop_back();
                if (chosen_[f] != kNone) continue;
                const int vote = Vote(f);
                if (vote != 0) Decide(f, vote > 0 ? faces_[f].setTriangle : faces_[f].clearTriangle, queue);
            }
            while (nextSeed < faces_.size() && (!Kept(nextSeed) || chosen_[nextSeed] != kNone)) ++nextSeed;
            if (nextSeed == faces_.size()) return chosen_;
            const Face& seed = faces_[nextSeed];
            Decide(static_cast<std::uint32_t>(nextSeed), std::min(seed.setTriangle, seed.clearTriangle), queue);
        }
    }

private:
    bool Kept(std::size_t f) const { return faces_[f].both && parities_.State(static_cast<std::uint32_t>(f)) == kKeep; }

    // Above 0 when the settled neighbours agree with the face's set winding.
    int Vote(std::uint32_t f) const {
        const std::uint32_t t = faces_[f].setTriangle;
        const std::uint32_t* c = &mesh_.indices[3 * std::size_t{t}];
        int vote = 0;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = c[k], to = c[(k + 1) % 3];
            const std::uint32_t run = RunOf(f, from, to);
            if (run == kNone) continue;
            for (std::uint32_t i = use_.runs[run][0]; i < use_.runs[run][1]; ++i) {
                const std::uint32_t g = use_.entries[i].second;
                if (g == f || chosen_[g] == kNone || (faces_[g].both && !Kept(g))) continue;
                if (HasDirectedEdge(mesh_, chosen_[g], to, from)) ++vote;
                if (HasDirectedEdge(mesh_, chosen_[g], from, to)) --vote;
            }
        }
        return vote;
    }

    std::uint32_t RunOf(std::uint32_t f, std::uint32_t i, std::uint32_t j) const {
        for (const std::uint32_t run : use_.ofFace[f]) {
            if (run != kNone && use_.entries[use_.runs[run][0]].first == EdgeKey(i, j)) return run;
        }
        return kNone;
    }

    void Decide(std::uint32_t f, std::uint32_t triangle, std::vector<std::uint32_t>& queue) {
        chosen_[f] = triangle;
        for (const std::uint32_t run : use_.ofFace[f]) {
            if (run == kNone) continue;
            for (std::uint32_t i = use_.runs[run][0]; i < use_.runs[run][1]; ++i) {
                const std::uint32_t g = use_.entries[i].second;
                if (Kept(g) && chosen_[g] == kNone) queue.push_back(g);
            }
        }
    }

    const TriangleMesh& mesh_;
    const std::vector<Face>& faces_;
    const EdgeUse& use_;
    const Parities& parities_;
    std::vector<std::uint32_t> chosen_;
};

std::vector<Face> FacesOf(const std::vector<SkinRecord>& records) {
    std::vector<Face> faces;
    for (std::uint32_t b = 0; b < records.size();) {
        Face face;
        face.begin = b;
        std::uint32_t e = b;
        for (; e < records.size() && records[e].key == records[b].key; ++e) {
            std::uint32_t& first = records[e].winding ? face.setTriangle : face.clearTriangle;
            first = std::min(first, records[e].triangle);
        }
        face.end = e;
        face.both = face.setTriangle != kNone && face.clearTriangle != kNone && !Degenerate(records[b].key);
        faces.push_back(face);
        b = e;
    }
    return faces;
}

}  // namespace

DoubleSkinReport RemoveDoubleSkinnedPairs(TriangleMesh& mesh) {
    DoubleSkinReport report;
    if (!IsValidMesh(mesh) || mesh.indices.empty()) return report;
    const std::size_t count = mesh.TriangleCount();
    std::vector<SkinRecord> records(count);
    for (std::size_t t = 0; t < count; ++t) records[t] = MakeSkinRecord(mesh, static_cast<std::uint32_t>(t));
    std::sort(records.begin(), records.end(), [](const SkinRecord& x, const SkinRecord& y) {
        return x.key != y.key ? x.key < y.key : x.triangle < y.triangle;
    });
    const std::vector<Face> faces = FacesOf(records);
    if (std::none_of(faces.begin(), faces.end(), [](const Face& f) { return f.both; })) return report;

    const EdgeUse use = CollectEdges(faces, records);
    Parities parities(faces, use);
    std::vector<std::uint8_t> undecided(faces.size(), 0);
    std::vector<std::uint32_t> group;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].both || parities.State(f) != kUnknown || undecided[f]) continue;
        if (!parities.SettleGroup(f, group)) {
            for (const std::uint32_t g : group) undecided[g] = 1;
        }
    }
    const std::vector<std::uint32_t> chosen = Windings(mesh, faces, use, records, parities).Choose();

    std::vector<std::uint8_t> removed(count, 0);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (!face.both) continue;
        if (undecided[f]) {
            ++report.facesUndecided;
            continue;
        }
        const std::uint32_t size = face.end - face.begin;
        std::uint32_t set = 0;
        for (std::uint32_t i = face.begin; i < face.end; ++i) {
            set += records[i].winding ? 1u : 0u;
            removed[records[i].triangle] = records[i].triangle != chosen[f];
        }
        if (parities.State(f) == kKeep) {
            ++report.facesKeptOnce;
            report.copiesRemoved += size - 1;
        } else {
            const std::uint32_t pairs = std::min(set, size - set);
            report.pairsRemoved += pairs;
            report.copiesRemoved += size - 2 * pairs;
        }
    }
    if (report.TrianglesRemoved() == 0) return report;
    std::vector<std::uint32_t> kept;
    kept.reserve(mesh.indices.size() - 3 * report.TrianglesRemoved());
    for (std::size_t t = 0; t < count; ++t) {
        if (!removed[t]) kept.insert(kept.end(), mesh.indices.begin() + 3 * t, mesh.indices.begin() + 3 * t + 3);
    }
    mesh.indices = std::move(kept);
    return report;
}

}  // namespace ridgeforge::mesh
