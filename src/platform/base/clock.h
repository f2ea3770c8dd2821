#pragma once
#include "platform/base/localzone.h"
#include <QDateTime>

// "Now" for everything that stamps or numbers by date, so tests can fix the day.
class Clock {
public:
    virtual ~Clock() = default;
    // The wall-clock time where the machine is (see localzone.h).
    virtual QDateTime now() const { return wallClockNow(); }
    QDate today() const { return now().date(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
private:
    QDateTime m_at;
};

Clock& appClock();
void setAppClock(Clock* clock);
