/*
 * Searches stack-sort layouts breadth first, moving one top item at a time to a box with room.
 * Each layout is reduced to a text key, which serves both to recognise repeats and to link a
 * layout to its parent, so the moves can be read back from the goal.
 */
#include "levels/stack_sort/stack_sort_solver.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace {

// Stacks {0, 1} and {2} become "AB|C|". The separator keeps {0, 1}, {} ("AB||") apart from {0},
// {1} ("A|B|"). Kinds must lie in 0 to 58 to stay below the separator's character code.
std::string Key(const StackSortState& s) {
    std::string k;
    for (const auto& b : s.boxes) {
        for (int kind : b) k.push_back(static_cast<char>('A' + kind));
        k.push_back('|');
    }
    return k;
}

}  // namespace

int StackSortKindAt(const StackSortState& state, StackSortPlace place) {
    const auto [box, index] = place;
    if (box < 0 || box >= static_cast<int>(state.boxes.size())) return -1;
    const auto& b = state.boxes[box];
    return index >= 0 && index < static_cast<int>(b.size()) ? b[index] : -1;
}

bool StackSortIsSorted(const StackSortState& state, const StackSortGroups& groups) {
    for (const auto& g : groups) {
        if (g.size() < 2) continue;
        const int first = StackSortKindAt(state, g[0]);
        for (const auto& p : g)
            if (StackSortKindAt(state, p) != first) return false;
    }
    return true;
}

StackSortSolution SolveStackSort(const StackSortState& start, const StackSortGroups& groups, int maxStates) {
    StackSortSolution out;
    struct Seen {
        std::string parent;
        StackSortMove move;
    };
    std::unordered_map<std::string, Seen> seen;
    std::deque<StackSortState> open;
    const std::string startKey = Key(start);
    seen[startKey] = {};
    open.push_back(start);
    const int n = static_cast<int>(start.boxes.size());
    while (!open.empty()) {
        StackSortState s = std::move(open.front());
        open.pop_front();
        ++out.explored;
        std::string key = Key(s);
        if (StackSortIsSorted(s, groups)) {
            out.verdict = StackSortVerdict::Solvable;
            // Walks from the goal to the start, so the moves come out last first and are reversed
            // afterwards. A start that is already sorted gives Solvable with no moves.
            while (key != startKey) {
                const Seen& at = seen[key];
                out.moves.push_back(at.move);
                key = at.parent;
            }
            std::reverse(out.moves.begin(), out.moves.end());
            return out;
        }
        // Checked after the goal test, so the last layout within the limit can still be the
        // solution.
        if (out.explored >= maxStates) {
            out.verdict = StackSortVerdict::TooManyStates;
            return out;
        }
        for (int from = 0; from < n; ++from) {
            if (s.boxes[from].empty()) continue;
            for (int to = 0; to < n; ++to) {
                // A box without a capacity entry counts as having no room.
                const int cap = to < static_cast<int>(s.capacity.size()) ? s.capacity[to] : 0;
                if (to == from || static_cast<int>(s.boxes[to].size()) >= cap) continue;
                StackSortState next = s;
                next.boxes[to].push_back(next.boxes[from].back());
                next.boxes[from].pop_back();
                std::string nk = Key(next);
                if (seen.count(nk)) continue;
                // Marked when queued rather than when taken out, so a layout enters the queue
                // once, with a shortest route to it.
                seen[nk] = {key, {from, to}};
                open.push_back(std::move(next));
            }
        }
    }
    out.verdict = StackSortVerdict::Unsolvable;
    return out;
}
