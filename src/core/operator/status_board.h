#pragma once

#include "operator/kiosk_snapshot.h"

#include <mutex>

// The last snapshot the UI thread published, for the status endpoint's own thread to
// answer from: a request costs the UI thread nothing, and the UI thread never waits on a
// request.
class StatusBoard
{
public:
    void publish(KioskSnapshot snapshot)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_snapshot = std::move(snapshot);
    }
    KioskSnapshot latest() const
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_snapshot;
    }

private:
    mutable std::mutex m_lock;
    KioskSnapshot m_snapshot;
};
