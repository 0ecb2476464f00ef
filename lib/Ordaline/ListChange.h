// What a user changed in a list the project's windows share (a value list,
// the added items): the values taken out, the values put in and the order
// the user left, never the list as one window last saw it. Applied to the
// list as it is stored at the moment of the save, so that what another
// window saved meanwhile stays: its additions are kept after the user's
// values and its removals stay removed.
//
//   const auto change = ListChangeBetween(loaded, grid);   // nothing when the user changed nothing
//   if (!change.Empty()) store(ApplyListChange(stored, change));
#pragma once

#include <algorithm>
#include <vector>

template <class T>
struct ListChange {
    std::vector<T> removed;   // one stored value each
    std::vector<T> added;
    std::vector<T> order;     // the user's list as left; empty when the user changed nothing

    bool Empty() const { return removed.empty() && added.empty() && order.empty(); }
};

namespace list_change_detail {

// Takes one value equal to `value` out of `values`; false when there is none.
template <class T>
bool TakeOne(std::vector<T>& values, const T& value)
{
    const auto found = std::find(values.begin(), values.end(), value);
    if (found == values.end())
        return false;
    values.erase(found);
    return true;
}

}  // namespace list_change_detail

// The change that makes `after` of `before`, each value counted as often as
// it stands in the list.
template <class T>
ListChange<T> ListChangeBetween(const std::vector<T>& before, const std::vector<T>& after)
{
    ListChange<T> change;
    if (before == after)
        return change;
    std::vector<T> unmatched = after;
    for (const T& value : before)
        if (!list_change_detail::TakeOne(unmatched, value))
            change.removed.push_back(value);
    change.added = std::move(unmatched);
    change.order = after;
    return change;
}

// `stored` with the change made: the removed values taken out, the user's
// values (those still stored and those the user added) in the user's order,
// then the stored values the user never saw, in their stored order. A value
// the user left as it was but another window removed stays removed.
template <class T>
std::vector<T> ApplyListChange(std::vector<T> stored, const ListChange<T>& change)
{
    if (change.Empty())
        return stored;
    for (const T& value : change.removed)
        list_change_detail::TakeOne(stored, value);
    std::vector<T> added = change.added;
    std::vector<T> result;
    result.reserve(stored.size() + added.size());
    for (const T& value : change.order) {
        if (list_change_detail::TakeOne(added, value)) {
            list_change_detail::TakeOne(stored, value);   // another window added it too: once
            result.push_back(value);
        } else if (list_change_detail::TakeOne(stored, value)) {
            result.push_back(value);
        }
    }
    result.insert(result.end(), stored.begin(), stored.end());
    result.insert(result.end(), added.begin(), added.end());
    return result;
}
