// The windows told of a change of a record they show: each listens with a
// function and gets a number to forget it by; Tell calls every listener that
// is still there when its turn comes, so a listener may forget itself or
// another while it is told.
//
//   Listeners<SharedRecord> told;
//   const int id = told.Listen([this](SharedRecord what) { ReadAgain(what); });
//   told.Tell(SharedRecord::ValueList);
//   told.Forget(id);
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

template <class... Args>
class Listeners {
public:
    int Listen(std::function<void(Args...)> listener)
    {
        const int id = m_next++;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }

    void Forget(int id) { m_listeners.erase(id); }

    void Tell(Args... args)
    {
        std::vector<int> ids;
        for (const auto& entry : m_listeners)
            ids.push_back(entry.first);
        for (const int id : ids)
            if (const auto found = m_listeners.find(id); found != m_listeners.end()) {
                const std::function<void(Args...)> listener = found->second;
                listener(args...);
            }
    }

private:
    std::map<int, std::function<void(Args...)>> m_listeners;
    int m_next = 1;
};
