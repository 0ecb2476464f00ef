// What a long task reports while it runs on a worker: a total, a position
// and a caption, which the progress dialog (ui/DialogJindu.h) shows. Workers
// take a JinduState& and never know the dialog.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

// What a task reports and the dialog shows. Counters are atomics and the
// caption is guarded, because the worker writes what the UI thread reads.
class JinduState {
public:
    virtual ~JinduState() = default;

    virtual std::atomic<int>& Max() = 0;
    virtual std::atomic<int>& Pos() = 0;
    virtual std::string Caption() const = 0;          // UTF-8
    virtual void SetCaption(const std::string& utf8) = 0;

    void SetTotal(int total) { Max().store(total); }
    void Step(int steps = 1) { Pos().fetch_add(steps); }

    // A task that can stop early says so before it starts; its dialog then
    // offers 取消 (button and Escape), which only asks: the work looks at
    // CancelRequested() and ends itself, and the dialog stays until it has.
    void AllowCancel() { m_cancellable.store(true); }
    bool Cancellable() const { return m_cancellable.load(); }
    void RequestCancel() { m_cancel.store(true); }
    bool CancelRequested() const { return m_cancel.load(); }
    // RunWithJindu starts each task with no request.
    void ResetCancel() { m_cancel.store(false); }

private:
    std::atomic<bool> m_cancellable{false};
    std::atomic<bool> m_cancel{false};
};

// A state of its own, for work shown apart from the application's counters.
class OwnJinduState final : public JinduState {
public:
    std::atomic<int>& Max() override { return m_max; }
    std::atomic<int>& Pos() override { return m_pos; }
    std::string Caption() const override
    {
        std::lock_guard lock(m_mutex);
        return m_caption;
    }
    void SetCaption(const std::string& utf8) override
    {
        std::lock_guard lock(m_mutex);
        m_caption = utf8;
    }

private:
    std::atomic<int> m_max{0};
    std::atomic<int> m_pos{0};
    mutable std::mutex m_mutex;
    std::string m_caption;
};
