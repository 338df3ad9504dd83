/*
 * A source of today's date behind an interface; SystemClock answers from the system date.
 */
#pragma once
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
