// What the main frame asks of a child window before the program closes.
#pragma once

// A child frame whose window may still hold measurement elements that were
// not added to the project (a drawing window). Closing the main frame asks
// the user once, at the first such window, whether to close anyway.
class CPendingMeasurementHolder {
public:
    virtual bool HoldsPendingMeasurement() const = 0;

protected:
    ~CPendingMeasurementHolder() = default;
};
