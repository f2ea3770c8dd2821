#pragma once
#include "platform/base/clock.h"

// The program's clock fixed at a time for as long as this lives; the real
// clock again afterwards.
class ScopedClock : public FixedClock {
public:
    explicit ScopedClock(const QDateTime& at) : FixedClock(at) { setAppClock(this); }
    ~ScopedClock() override { setAppClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
