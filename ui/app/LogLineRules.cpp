// Keyword classification and labelled counts for log lines.
//
// Every line the program logs is classified, so the phrases are not searched
// one by one: a single pass over the lower-cased line notes where each phrase
// first occurs (phrases are bucketed by their first letter), and the ordered
// rules are then answered from those positions.
#include "ui/app/LogLineRules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ridgeforge {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// How a rule's phrase must occur: StartsWith needs it at the start of the trimmed line, Contains
// anywhere, and CountNonZero needs the number after it to have a non-zero digit.
enum class Test { StartsWith, Contains, CountNonZero };

struct Rule {
    Test test;
    std::wstring_view words;
    LogKind kind;
    std::wstring_view unless = {};  // the rule fails when the line contains this
};

// In order: the first rule that matches decides.
constexpr std::array kRules{
    Rule{Test::StartsWith, L"error", LogKind::Error},
    Rule{Test::StartsWith, L"refused", LogKind::Error},
    Rule{Test::Contains, L"remesh refused", LogKind::Error},
    Rule{Test::Contains, L"failed", LogKind::Error},
    Rule{Test::Contains, L"could not", LogKind::Error},
    Rule{Test::Contains, L"cannot be", LogKind::Error},
    Rule{Test::Contains, L"was not written", LogKind::Error},
    Rule{Test::Contains, L"over the limit", LogKind::Error},
    Rule{Test::Contains, L"guarantee did not hold", LogKind::Error},
    Rule{Test::Contains, L"problem found", LogKind::Warning, L"no problems found"},
    Rule{Test::Contains, L"problems found", LogKind::Warning, L"no problems found"},
    Rule{Test::Contains, L"warning", LogKind::Warning, L"short of the warning"},
    Rule{Test::StartsWith, L"stopped", LogKind::Warning},
    Rule{Test::Contains, L"search stopped", LogKind::Warning},
    Rule{Test::Contains, L"stopped early", LogKind::Warning},
    Rule{Test::Contains, L"in the air", LogKind::Warning},
    Rule{Test::Contains, L"is being lost", LogKind::Warning},
    Rule{Test::Contains, L"not checked", LogKind::Warning},
    Rule{Test::Contains, L"needs a texture", LogKind::Warning},
    Rule{Test::Contains, L"not converted", LogKind::Warning},
    Rule{Test::Contains, L"kept no clearance", LogKind::Warning},
    Rule{Test::Contains, L"nothing beneath them", LogKind::Warning},
    Rule{Test::Contains, L"nothing beneath it", LogKind::Warning},
    Rule{Test::Contains, L"support recommended", LogKind::Warning},
    Rule{Test::Contains, L"worth a look", LogKind::Warning},
    Rule{Test::Contains, L"thinned a wall", LogKind::Warning},
    Rule{Test::Contains, L"support needed", LogKind::Warning},
    Rule{Test::CountNonZero, L"self-intersecting triangles:", LogKind::Warning},
    Rule{Test::CountNonZero, L"non-manifold edges:", LogKind::Warning},
    Rule{Test::CountNonZero, L"open edges:", LogKind::Warning},
    Rule{Test::CountNonZero, L"boundary edges:", LogKind::Warning},
    Rule{Test::CountNonZero, L"degenerate triangles:", LogKind::Warning},
    Rule{Test::Contains, L"no problems found", LogKind::Good},
    Rule{Test::Contains, L"prints without support", LogKind::Good},
    Rule{Test::StartsWith, L"saved", LogKind::Good},
    Rule{Test::StartsWith, L"exported", LogKind::Good},
    Rule{Test::Contains, L"checks passed", LogKind::Good},
};

constexpr std::size_t kNone = std::wstring_view::npos;

// The distinct phrases of the rules, and for each rule where its phrases sit.
struct PhraseTable {
    std::vector<std::wstring_view> phrases;
    // Phrase indices keyed by the phrase's first character, so each phrase must be non-empty and
    // begin with an ASCII character; every phrase in kRules begins with a lower-case letter.
    std::array<std::vector<std::size_t>, 128> byFirstLetter;
    // For rule r, words[r] and unless[r] are indices into phrases; unless[r] is kNone when the
    // rule has no exception.
    std::array<std::size_t, kRules.size()> words{};
    std::array<std::size_t, kRules.size()> unless{};

    // A phrase shared by several rules is stored once. For example, "no problems found" is the
    // exception of two rules and the phrase of a Good rule. Each rule adds at most two phrases,
    // which bounds the table that ClassifyLogLine sizes as kRules.size() * 2.
    PhraseTable() {
        for (std::size_t r = 0; r < kRules.size(); ++r) {
            words[r] = Add(kRules[r].words);
            unless[r] = kRules[r].unless.empty() ? kNone : Add(kRules[r].unless);
        }
        for (std::size_t p = 0; p < phrases.size(); ++p)
            byFirstLetter[static_cast<std::size_t>(phrases[p][0])].push_back(p);
    }
    // A linear search on a duplicate returns the earlier index; it runs only while the table is
    // built.
    std::size_t Add(std::wstring_view phrase) {
        const auto at = std::find(phrases.begin(), phrases.end(), phrase);
        if (at != phrases.end()) return static_cast<std::size_t>(at - phrases.begin());
        phrases.push_back(phrase);
        return phrases.size() - 1;
    }
};

// Compared by hand: most candidates differ in their second letter, and a
// library call per candidate would cost more than the comparison.
bool StartsAt(std::wstring_view line, std::size_t at, std::wstring_view phrase) {
    // The caller passes at < line.size(), so the subtraction cannot wrap. Comparison starts at k =
    // 1 because the caller chose this phrase by the first character it already matched at `at`.
    if (line.size() - at < phrase.size()) return false;
    for (std::size_t k = 1; k < phrase.size(); ++k) {
        if (line[at + k] != phrase[k]) return false;
    }
    return true;
}

const PhraseTable& Phrases() {
    // A function-local static, so the table is built once, on the first classification.
    static const PhraseTable table;
    return table;
}

}  // namespace

LogKind ClassifyLogLine(std::wstring_view text) {
    // An all-space line makes find_first_not_of return npos; the min turns that into the text's
    // size, so the length is 0 and the line is Plain.
    const std::size_t start = std::min(text.find_first_not_of(L' '), text.size());
    const std::size_t length = text.size() - start;
    if (length == 0) return LogKind::Plain;
    std::wstring line(length, L' ');
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[start + i];
        // Only ASCII A-Z is lowered; all the phrases are lower-case ASCII, so matching ignores
        // case just for those letters.
        line[i] = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }

    const PhraseTable& table = Phrases();
    // Earliest position of each phrase in the lowered line, indexed like table.phrases.
    std::array<std::size_t, kRules.size() * 2> first;
    first.fill(kNone);
    const std::wstring_view view = line;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = line[i];
        // wchar_t may be signed; a character outside ASCII cannot begin any phrase, so its
        // position is skipped.
        if (c < 0 || c >= 128) continue;
        for (const std::size_t p : table.byFirstLetter[static_cast<std::size_t>(c)]) {
            // The kNone check keeps only the first occurrence, so later matches of a phrase are
            // not compared again.
            if (first[p] == kNone && StartsAt(view, i, table.phrases[p])) first[p] = i;
        }
    }

    for (std::size_t r = 0; r < kRules.size(); ++r) {
        const std::size_t at = first[table.words[r]];
        if (at == kNone) continue;
        // For "Check: no problems found", "problems found" is present but so is its exception, so
        // both problem rules fail and the Good rule for "no problems found" decides.
        if (table.unless[r] != kNone && first[table.unless[r]] != kNone) continue;
        const Rule& rule = kRules[r];
        // The first occurrence is the earliest, so a phrase at position 0 is always the one
        // recorded here.
        if (rule.test == Test::StartsWith && at != 0) continue;
        // Only the count after the phrase's first occurrence is tested.
        if (rule.test == Test::CountNonZero && !CountAfterLabelIsNonZero(view.substr(at), rule.words)) continue;
        return rule.kind;
    }
    return LogKind::Plain;
}

// After the label and any spaces, digits and commas are read until a non-zero digit appears. "open
// edges: 1,204" gives true at '1', "open edges: 0" ends the text and gives false, and "open edges:
// 0.5" stops at '.' and gives false. The search for the label is case-sensitive.
bool CountAfterLabelIsNonZero(std::wstring_view text, std::wstring_view label) {
    const std::size_t at = text.find(label);
    if (at == std::wstring_view::npos) return false;
    std::size_t i = at + label.size();
    while (i < text.size() && text[i] == L' ') ++i;
    if (i >= text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsDigit(c)) {
            if (c != L'0') return true;
        } else if (c != L',') {
            return false;
        }
    }
    return false;
}

}  // namespace ridgeforge
