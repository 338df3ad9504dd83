#pragma once
// Today's date, handed in: the real clock in the program, a fixed day in tests.
#include <QDate>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate Today() const = 0;
};

class SystemClock final : public Clock {
public:
    QDate Today() const override { return QDate::currentDate(); }
};
