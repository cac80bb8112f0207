// A breadth-first search over stack-sort layouts: the shortest list of moves that sorts the boxes, or proof that
// none exists. Every move can be undone by the opposite move, so a solvable level stays solvable whatever is played.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct StackSortState {
    /// Each box's kinds, bottom first.
    std::vector<std::vector<int>> boxes;
    /// Each box's number of places.
    std::vector<int> capacity;
};

/// A place named by (box index, place index from the bottom).
using StackSortPlace = std::pair<int, int>;
/// The groups of places that must each read one kind (an empty place reads -1).
using StackSortGroups = std::vector<std::vector<StackSortPlace>>;

struct StackSortMove {
    int from = 0;
    int to = 0;
};

enum class StackSortVerdict { Solvable, Unsolvable, TooManyStates };

struct StackSortSolution {
    StackSortVerdict verdict = StackSortVerdict::Unsolvable;
    std::vector<StackSortMove> moves;
    /// Layouts looked at.
    int explored = 0;
};

/// The kind on a place, or -1 when the place is empty or does not exist.
int StackSortKindAt(const StackSortState& state, StackSortPlace place);
/// Every group reads one kind.
bool StackSortIsSorted(const StackSortState& state, const StackSortGroups& groups);
/// Shortest solution by breadth-first search; gives up with TooManyStates after `maxStates` layouts.
StackSortSolution SolveStackSort(const StackSortState& start, const StackSortGroups& groups,
                                 int maxStates = 2000000);
