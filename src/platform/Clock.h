#pragma once
// The clock port: "today" and "now" as day numbers, so tests can pin the date.

#include <QDateTime>

namespace orvisto {

class TClock {
public:
    virtual ~TClock() = default;
    virtual QDateTime Now() const = 0;
    QDate Today() const { return Now().date(); }
};

class TSystemClock final : public TClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

class TFixedClock final : public TClock {
public:
    explicit TFixedClock(QDateTime at) : at(std::move(at)) {}
    explicit TFixedClock(QDate day) : at(day, QTime(12, 0)) {}
    QDateTime Now() const override { return at; }
    void Set(QDateTime when) { at = std::move(when); }
    void AddDays(int days) { at = at.addDays(days); }

private:
    QDateTime at;
};

// The program-wide system clock, for code that is not handed another one.
const TClock& SystemClock();

} // namespace orvisto
